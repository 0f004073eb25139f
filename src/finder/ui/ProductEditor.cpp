/*
 * Builds the batch-edit window and carries each change from the grid to the database over the
 * window's own connection. A fill puts rows into the model, and the model's signals keep the count
 * label in step. A cell edit takes two steps that depend on each other: the row's texts are
 * remembered when its editor opens, and compared and written when the edit is committed. Deletions
 * ask first, write second and touch the grid last, so a failed write leaves the rows in view.
 * While a file import runs, the grid and the writing buttons are disabled, and a stored import
 * ends in a refill under the current filter.
 */
#include "finder/ui/ProductEditor.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "db/Catalogue.h"
#include "files/CatalogueFile.h"
#include "finder/CatalogueEdits.h"
#include "finder/ui/AddProductWindow.h"
#include "finder/ui/CatalogueFileBar.h"
#include "finder/ui/ProductGrid.h"
#include "platform/ui/MessageBox.h"
#include "search/CatalogueSearch.h"

namespace finder {

namespace {

const QString kHint = QStringLiteral("这里把商品名称修改成容易记住的名称，方便查找。");
const QString kAgain = QStringLiteral("再次提醒");
const QString kDeleteFailed = QStringLiteral("商品删除失败！");

// The status line names the product it speaks of, whose name may be long: shown whole when it
// fits, cut in its middle when it does not, and never widening the window (QLabel's text stays
// whole, and is the tip).
class StatusLine : public QLabel {
public:
    using QLabel::QLabel;
    // The layout may shrink the label down to the width of two ellipsis characters. QLabel's own
    // minimum for unwrapped text is the full text width, which would push the window wider with a
    // long product name; its height is still used.
    QSize minimumSizeHint() const override {
        return {fontMetrics().horizontalAdvance(QStringLiteral("……")), QLabel::minimumSizeHint().height()};
    }

protected:
    // The cut is worked out again at each paint from the whole text(), so widening the window
    // brings back more of the name. Cutting in the middle keeps both the start of the message and
    // its end.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
    }
};

// Deleting is never the answer Enter gives.
bool askOkCancel(const QString& question) {
    // Just an explicit Ok counts as consent; whatever else the box returns is a no.
    return platform::MessageBox::ask(question, kAgain, platform::Buttons::OkCancel,
                                     platform::Answer::Cancel) == platform::Answer::Ok;
}

}  // namespace

// Qt::Window makes this a separate window even with a parent, which still owns it. The model is
// created before the view, the file bar and the connections that use it, and the first fill comes
// last, when the signals are already wired.
ProductEditor::ProductEditor(const QString& databasePath, search::CatalogueSearch* search,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), databasePath_(databasePath), search_(search) {
    setWindowTitle(QStringLiteral("商品批量修改（仅修改本地数据库，不会修改网店数据）"));
    resize(742, 550);

    透明标签2 = new QLabel(QStringLiteral("模糊查找："), this);
    透明标签2->setObjectName(QStringLiteral("透明标签2"));
    模糊查找编辑框修改 = new QLineEdit(this);
    模糊查找编辑框修改->setObjectName(QStringLiteral("模糊查找编辑框修改"));
    透明标签3 = new QLabel(QStringLiteral("商品总数量："), this);
    透明标签3->setObjectName(QStringLiteral("透明标签3"));
    透明标签总数量 = new QLabel(this);
    透明标签总数量->setObjectName(QStringLiteral("透明标签总数量"));
    透明标签总数量->setMinimumWidth(60);
    选择框是否修改网址 = new QCheckBox(QStringLiteral("是否可以修改网址（慎用）"), this);
    选择框是否修改网址->setObjectName(QStringLiteral("选择框是否修改网址"));

    model_ = new ProductGridModel(this);
    auto* delegate = new ProductGridDelegate(this);
    高级表格 = new QTableView(this);
    高级表格->setObjectName(QStringLiteral("高级表格"));
    高级表格->setModel(model_);
    高级表格->setItemDelegate(delegate);
    高级表格->setSelectionBehavior(QAbstractItemView::SelectRows);
    高级表格->setSelectionMode(QAbstractItemView::SingleSelection);
    高级表格->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    高级表格->setWordWrap(false);
    高级表格->setAlternatingRowColors(true);
    // Fixed row heights and column widths: measuring contents would walk every row of a large
    // catalogue on each refill.
    高级表格->verticalHeader()->hide();
    高级表格->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Follows the window's font: one 16 pixels high gives rows of 24.
    高级表格->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    QHeaderView* columns = 高级表格->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    columns->resizeSection(ProductGridModel::NumberColumn, 60);
    columns->resizeSection(ProductGridModel::NameColumn, 340);

    透明标签1 = new StatusLine(kHint, this);
    透明标签1->setObjectName(QStringLiteral("透明标签1"));
    按钮添加商品 = new QPushButton(QStringLiteral("添加商品"), this);
    按钮添加商品->setObjectName(QStringLiteral("按钮添加商品"));
    按钮删除商品 = new QPushButton(QStringLiteral("删除单个商品"), this);
    按钮删除商品->setObjectName(QStringLiteral("按钮删除商品"));
    按钮删除全部 = new QPushButton(QStringLiteral("删除全部商品"), this);
    按钮删除全部->setObjectName(QStringLiteral("按钮删除全部"));
    fileBar_ = new CatalogueFileBar(databasePath_, model_, this);

    auto* top = new QHBoxLayout;
    top->addWidget(透明标签2);
    top->addWidget(模糊查找编辑框修改, 1);
    top->addSpacing(16);
    top->addWidget(透明标签3);
    top->addWidget(透明标签总数量);
    top->addWidget(选择框是否修改网址);
    auto* bottom = new QHBoxLayout;
    // The stretch gives the status line the width the file bar and buttons leave over.
    bottom->addWidget(透明标签1, 1);
    bottom->addWidget(fileBar_);
    bottom->addWidget(按钮添加商品);
    bottom->addWidget(按钮删除商品);
    bottom->addWidget(按钮删除全部);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(高级表格, 1);
    layout->addLayout(bottom);

    // Adding or deleting one product does not refresh the count itself: it relies on the model
    // announcing inserted and removed rows through these connections.
    connect(model_, &QAbstractItemModel::modelReset, this, &ProductEditor::ShowProductCount);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &ProductEditor::ShowProductCount);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &ProductEditor::ShowProductCount);
    connect(model_, &ProductGridModel::rowEdited, this, &ProductEditor::SaveEditedRow);
    // Must reach EditingStarted before rowEdited reaches SaveEditedRow, which compares against the
    // texts remembered there.
    connect(delegate, &ProductGridDelegate::editingStarted, this, &ProductEditor::EditingStarted);
    // toggled fires on a change only, so the model's own initial setting holds until the box is
    // first clicked.
    connect(选择框是否修改网址, &QCheckBox::toggled, model_, &ProductGridModel::setLinkEditable);
    connect(模糊查找编辑框修改, &QLineEdit::textChanged, this, &ProductEditor::FillProductGrid);
    connect(按钮添加商品, &QPushButton::clicked, this, &ProductEditor::OpenAddProductWindow);
    connect(按钮删除商品, &QPushButton::clicked, this, &ProductEditor::DeleteOneProduct);
    connect(按钮删除全部, &QPushButton::clicked, this, &ProductEditor::DeleteAllProducts);
    connect(fileBar_, &CatalogueFileBar::importStarted, this, [this] { setEditingEnabled(false); });
    connect(fileBar_, &CatalogueFileBar::importFinished, this, &ProductEditor::FileImportFinished);

    模糊查找编辑框修改->setFocus();
    // A failed open does not end the construction: the window is still built, with its controls
    // disabled, and Escape still closes it.
    if (!外部数据库.OpenDatabase(databasePath_)) {
        platform::MessageBox::show(QStringLiteral("数据库连接失败，请将程序和数据库放在同一目录！"),
                                   platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        // Nothing here can work without the file; the window stays only to be closed.
        for (QWidget* w :
             {static_cast<QWidget*>(高级表格), static_cast<QWidget*>(模糊查找编辑框修改),
              static_cast<QWidget*>(选择框是否修改网址), static_cast<QWidget*>(按钮添加商品),
              static_cast<QWidget*>(按钮删除商品), static_cast<QWidget*>(按钮删除全部),
              static_cast<QWidget*>(fileBar_)})
            w->setEnabled(false);
    }
    // Runs after a failed open too; the closed connection then leads to an empty result.
    FillProductGrid(QString());
}

// The connection closes with 外部数据库, before the child widgets go.
ProductEditor::~ProductEditor() = default;

// Runs at each change of the filter text and replaces the whole result. An empty filter means
// every product by name, not a search for nothing. search_ is tested on each call because it turns
// null when its owner destroys the search; later fills then query this window's connection.
void ProductEditor::FillProductGrid(const QString& filter) {
    search::SearchResult rows;
    if (!外部数据库.isOpen()) {
        // Without its own connection the window cannot save anything: it shows nothing to edit.
    } else if (search_) {
        rows = filter.isEmpty() ? search_->allByName() : search_->RunSearch(filter);
    } else {
        rows = search::SearchResult(filter.isEmpty() ? search::allProductsByName(外部数据库)
                                                     : search::searchWithSql(外部数据库, filter));
    }
    model_->setResult(std::move(rows));
    ShowProductCount();
}

// Counts the rows in the grid, so under a filter it shows the number of matches.
void ProductEditor::ShowProductCount() {
    透明标签总数量->setText(QString::number(model_->rowCount()));
}

// The tip carries the same text because the label may paint it shortened; an empty text clears
// both.
void ProductEditor::setStatus(const QString& text) {
    透明标签1->setText(text);
    透明标签1->setToolTip(text);
}

int ProductEditor::selectedRow() const {
    // Only a row the owner can see highlighted counts: a current index without a selection
    // would delete a product nobody pointed at.
    const QModelIndexList rows = 高级表格->selectionModel()->selectedRows();
    // Returns -1 when nothing is selected. selectedRows() reports fully selected rows only, so
    // this depends on the SelectRows behaviour set in the constructor; single selection makes the
    // first entry the sole one.
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Remembers both texts whichever cell was opened, since the row is saved as a whole. The old
// status is cleared so that it is not taken for the outcome of the new edit.
void ProductEditor::EditingStarted(const QModelIndex& index) {
    setStatus(QString());
    const search::ProductRow row = model_->rowAt(index.row());
    EditStartName = row.name;
    EditStartLink = row.link;
}

// The model already holds the new text here, so the old one comes from EditingStarted. Changing
// “A” to “B” differs from the remembered name and is written; opening “A” and committing “A”
// returns with no write, status or signal.
void ProductEditor::SaveEditedRow(int row) {
    const search::ProductRow edited = model_->rowAt(row);
    if (edited.name == EditStartName && edited.link == EditStartLink) return;

    const EditOutcome updated = UpdateProduct(外部数据库, edited.id, edited.name, edited.link);
    if (!updated.stored()) {
        // The grid shows what the database holds, not a change that was lost.
        model_->setRowTexts(row, EditStartName, edited.key, EditStartLink);
        setStatus(QStringLiteral("商品修改失败！"));
        // Why, once the cell's editor has gone: the edit is still being committed here.
        if (updated.status == EditOutcome::Status::Refused)
            QTimer::singleShot(0, this, [reason = updated.reason] {
                // The lambda owns a copy of the reason, because the outcome is gone by the time
                // the timer fires. With this window as context, the call is dropped if the window
                // is destroyed first.
                platform::MessageBox::show(reason, platform::MessageBox::defaultCaption(),
                                           platform::Icon::Warning);
            });
        return;
    }
    // The grid and the status take the texts the update reports back, not those typed, so they
    // match what was stored.
    const search::ProductRow& stored = updated.product;
    model_->setRowTexts(row, stored.name, stored.key, stored.link);
    setStatus(QStringLiteral("商品修改成功！“") + stored.name + QStringLiteral("”"));
    Q_EMIT catalogueChanged();
}

void ProductEditor::DeleteOneProduct() {
    // Nothing to ask about before a product is chosen.
    const int row = selectedRow();
    if (row < 0) {
        setStatus(QStringLiteral("请先选择需要删除的商品！"));
        return;
    }
    // A copy, since the name is still needed for the status after the row has left the model.
    const search::ProductRow product = model_->rowAt(row);
    if (!askOkCancel(QStringLiteral("确定删除此商品吗?\r\n\r\n“") + product.name +
                     QStringLiteral("”")))
        return;
    if (!DeleteProduct(外部数据库, product)) {
        setStatus(kDeleteFailed);
        return;
    }
    model_->removeRowAt(row);
    setStatus(QStringLiteral("商品删除成功！“") + product.name + QStringLiteral("”"));
    Q_EMIT catalogueChanged();
}

void ProductEditor::DeleteAllProducts() {
    if (!askOkCancel(QStringLiteral("确定删除数据库全部数据吗?\r\n\r\n"
                                    "全部商品和复制记录都将被删除。删除之前会先自动备份数据库，"
                                    "需要时可以在“软件设置”页面点“恢复备份…”恢复。")))
        return;
    // Catalogue and history go together or not at all, and only once they have a copy.
    const db::EmptyResult emptied = db::EmptyCatalogue(外部数据库);
    // A failed backup gets its own box with the reason, as nothing was deleted; other failures
    // show in the status line alone.
    if (emptied.status == db::EmptyResult::Status::BackupFailed) {
        setStatus(kDeleteFailed);
        platform::MessageBox::show(
            QStringLiteral("备份数据库失败，没有删除任何商品！\r\n\r\n") + emptied.error,
            platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        return;
    }
    if (!emptied.ok()) {
        setStatus(kDeleteFailed);
        return;
    }
    model_->clear();
    const QString done = QStringLiteral("所有数据已被删除！");
    setStatus(done);
    ShowProductCount();
    // Listeners are told before the closing message box, so their update does not depend on the
    // owner dismissing it.
    Q_EMIT catalogueChanged();
    // Where the copy went and how it comes back; an empty catalogue needed none.
    const QString kept =
        emptied.backupPath.isEmpty()
            ? QString()
            : QStringLiteral("\r\n\r\n删除之前的数据已备份到：\r\n") +
                  QDir::toNativeSeparators(emptied.backupPath) +
                  QStringLiteral("\r\n需要时可以在“软件设置”页面点“恢复备份…”恢复。");
    platform::MessageBox::show(done + kept, platform::MessageBox::defaultCaption(),
                               platform::Icon::Information);
}

void ProductEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The filter box stays enabled, so the list can still be searched during an import. An open
// add-product window is closed because it is another way to write; enabling again does not reopen
// it.
void ProductEditor::setEditingEnabled(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(高级表格), static_cast<QWidget*>(按钮添加商品),
                       static_cast<QWidget*>(按钮删除商品), static_cast<QWidget*>(按钮删除全部)})
        w->setEnabled(enabled);
    if (!enabled && addWindow_) addWindow_->close();
}

void ProductEditor::FileImportFinished(const files::FileImportResult& result) {
    // Comes before the result is looked at, so that an import that stored nothing also gives the
    // grid and buttons back.
    setEditingEnabled(true);
    if (!result.stored()) return;
    // The rows came through the import's own connection: the grid shows them from a fresh read.
    FillProductGrid(模糊查找编辑框修改->text());
    // Set after the refill. The number is what the import added, which may be more than the
    // current filter shows.
    setStatus(QStringLiteral("表格导入完成，新增商品数量：%1").arg(result.added));
    Q_EMIT catalogueChanged();
}

AddProductWindow* ProductEditor::OpenAddProductWindow() {
    if (fileBar_->importRunning()) return nullptr;
    if (addWindow_) {
        addWindow_->raise();
        addWindow_->activateWindow();
        return addWindow_;
    }
    auto* window = new AddProductWindow(databasePath_, this);
    // Closing destroys the window, which resets the guarded addWindow_ to null, so the next call
    // builds a fresh one instead of raising a dead one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &AddProductWindow::productAdded, this, &ProductEditor::AppendAddedProduct);
    addWindow_ = window;
    window->open();
    return window;
}

// Adds the row without a refill, whatever the filter box holds; the next fill decides whether and
// where it appears.
void ProductEditor::AppendAddedProduct(const search::ProductRow& row) {
    model_->appendRow(row);
    Q_EMIT catalogueChanged();
}

}  // namespace finder
