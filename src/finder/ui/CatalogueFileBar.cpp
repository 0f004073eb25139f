#include "finder/ui/CatalogueFileBar.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "files/CatalogueFile.h"
#include "files/CatalogueFileImport.h"
#include "files/CatalogueFileTexts.h"
#include "files/WorkbookExport.h"
#include "finder/ui/ProductGrid.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Units.h"

namespace finder {

namespace {
using platform::MessageBox;
const QString kImportCaption = QStringLiteral("导入表格");
const QString kExportCaption = QStringLiteral("导出表格");
const QString kCsvFilter = QStringLiteral("CSV 表格文件 (*.csv)");
const QString kWorkbookFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");

bool isWorkbookName(const QString& path) {
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

// The folder the last file was chosen in, for as long as the program runs: the next dialog opens
// there, the user's home before any.
QString& lastFolder() {
    static QString folder;
    return folder;
}
QString startFolder() {
    const QString last = lastFolder();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}
}  // namespace

CatalogueFileBar::CatalogueFileBar(QString databasePath, ProductGridModel* rows, QWidget* parent)
    : QWidget(parent), databasePath_(std::move(databasePath)), rows_(rows) {
    qRegisterMetaType<files::FileImportResult>();
    import_ = new files::CatalogueFileImport(databasePath_, this);
    按钮导出表格 = platform::unit<QPushButton>(u"按钮导出表格", this, kExportCaption);
    按钮导出表格->setToolTip(
        files::CanWriteWorkbooks()
            ? QStringLiteral("把列表中的商品保存为表格文件（CSV 或 Excel 工作簿）")
            : QStringLiteral("把列表中的商品保存为表格文件（CSV）"));
    按钮导入表格 = platform::unit<QPushButton>(u"按钮导入表格", this, kImportCaption);
    按钮导入表格->setToolTip(
        QStringLiteral("从表格文件（CSV、Excel 工作簿、制表符分隔或文本文件）添加商品，"
                       "已有的网址不重复添加"));
    进度条导入表格 = platform::unit<QProgressBar>(u"进度条导入表格", this);
    进度条导入表格->setRange(0, 1000);
    进度条导入表格->setFormat(QStringLiteral("正在导入 %p%"));
    进度条导入表格->setMinimumWidth(120);
    按钮停止导入表格 =
        platform::unit<QPushButton>(u"按钮停止导入表格", this, QStringLiteral("停止导入"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(按钮导出表格);
    layout->addWidget(按钮导入表格);
    layout->addWidget(进度条导入表格);
    layout->addWidget(按钮停止导入表格);
    showRunning(false);

    connect(按钮导出表格, &QPushButton::clicked, this, &CatalogueFileBar::ExportCatalogue);
    connect(按钮导入表格, &QPushButton::clicked, this, &CatalogueFileBar::ImportCatalogue);
    connect(按钮停止导入表格, &QPushButton::clicked, this, [this] {
        按钮停止导入表格->setEnabled(false);
        进度条导入表格->setFormat(QStringLiteral("正在停止…"));
        import_->stop();
    });
    connect(import_, &files::CatalogueFileImport::progressChanged, this,
            &CatalogueFileBar::onProgress);
    connect(import_, &files::CatalogueFileImport::finished, this, &CatalogueFileBar::onFinished);
}

// The import object goes with its parent, this bar: a run still going is stopped and stores
// nothing.
CatalogueFileBar::~CatalogueFileBar() = default;

bool CatalogueFileBar::importRunning() const { return import_->isRunning(); }

QFileDialog* CatalogueFileBar::fileDialog(const char16_t* name, bool save) {
    if (dialog_) dialog_->close();
    auto* dialog = new QFileDialog(this, save ? kExportCaption : kImportCaption);
    dialog->setObjectName(QString::fromUtf16(name));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setDirectory(startFolder());
    platform::ShowFileDetailsInChinese(dialog);
    connect(dialog, &QFileDialog::fileSelected, this,
            [](const QString& path) { lastFolder() = QFileInfo(path).absolutePath(); });
    if (save) {
        // CSV first: every spreadsheet program and text editor reads it.
        dialog->setNameFilters(files::CanWriteWorkbooks() ? QStringList{kCsvFilter, kWorkbookFilter}
                                                          : QStringList{kCsvFilter});
        dialog->setDefaultSuffix(QStringLiteral("csv"));
        connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
            dialog->setDefaultSuffix(filter == kWorkbookFilter ? QStringLiteral("xlsx")
                                                               : QStringLiteral("csv"));
        });
        dialog->selectFile(QStringLiteral("商品列表_") +
                           QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                           QStringLiteral(".csv"));
    } else {
        // .xls is offered too: choosing one says how to save it as a file that can be read.
        dialog->setNameFilters({QStringLiteral("表格文件 (*.csv *.xlsx *.xls *.txt *.tsv)"),
                                QStringLiteral("所有文件 (*)")});
    }
    dialog_ = dialog;
    return dialog;
}

void CatalogueFileBar::ExportCatalogue() {
    if (rows_->rowCount() == 0) {
        MessageBox::show(QStringLiteral("列表中没有商品，没有可导出的内容。"), kExportCaption,
                         platform::Icon::Information);
        return;
    }
    QFileDialog* dialog = fileDialog(u"导出表格对话框", true);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // The dialog names the file while it is still on screen; the file is written and the
        // message shown once it has gone, so Enter on the message never reaches the dialog.
        QTimer::singleShot(0, this, [this, path] { ExportTo(path); });
    });
    dialog->open();
}

void CatalogueFileBar::ExportTo(const QString& path) {
    const int count = rows_->rowCount();
    const auto row = [this](int r) { return rows_->rowAt(r); };
    QString error;
    std::optional<QByteArray> contents = isWorkbookName(path)
                                             ? files::CatalogueWorkbook(count, row, &error)
                                             : files::CatalogueCsv(count, row);
    if (!contents || !files::WriteCatalogueFile(path, *contents, &error)) {
        MessageBox::show(QStringLiteral("导出失败，无法写入文件“%1”：%2")
                             .arg(QDir::toNativeSeparators(path), error),
                         kExportCaption, platform::Icon::Warning);
        return;
    }
    MessageBox::show(QStringLiteral("导出完成！已导出商品数量：%1\r\n\r\n文件：%2")
                         .arg(count)
                         .arg(QDir::toNativeSeparators(path)),
                     kExportCaption, platform::Icon::Information);
}

void CatalogueFileBar::ImportCatalogue() {
    if (import_->isRunning()) return;
    QFileDialog* dialog = fileDialog(u"导入表格对话框", false);
    // The import's message comes from its worker through the event loop, after the dialog.
    connect(dialog, &QFileDialog::fileSelected, this, &CatalogueFileBar::ImportFrom);
    dialog->open();
}

void CatalogueFileBar::ImportFrom(const QString& path) {
    if (!import_->start(path)) return;
    进度条导入表格->setValue(0);
    进度条导入表格->setFormat(QStringLiteral("正在导入 %p%"));
    showRunning(true);
    Q_EMIT importStarted();
}

void CatalogueFileBar::onProgress(int permille) { 进度条导入表格->setValue(permille); }

void CatalogueFileBar::onFinished(const files::FileImportResult& result) {
    showRunning(false);
    Q_EMIT importFinished(result);
    // Lines left out are worth a second look.
    const bool calm = (result.status == files::FileImportResult::Status::Imported &&
                       result.unreadableLines.empty()) ||
                      result.status == files::FileImportResult::Status::Stopped;
    MessageBox::show(files::FileImportText(result), kImportCaption,
                     calm ? platform::Icon::Information : platform::Icon::Warning);
}

void CatalogueFileBar::showRunning(bool running) {
    按钮导出表格->setVisible(!running);
    按钮导入表格->setVisible(!running);
    进度条导入表格->setVisible(running);
    按钮停止导入表格->setVisible(running);
    按钮停止导入表格->setEnabled(running);
}

}  // namespace finder
