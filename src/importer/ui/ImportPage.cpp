#include "importer/ui/ImportPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "importer/ImportTexts.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Units.h"

namespace importer {

namespace {

using platform::MessageBox;

QLabel* makeLabel(QWidget* parent, const char16_t* name, const QString& text) {
    auto* label = platform::unit<QLabel>(name, parent, text);
    // Transparent labels: the page's background shows through.
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    return label;
}

}  // namespace

ImportPage::ImportPage(const QString& databasePath, const QString& shopHostSuffix, QWidget* parent)
    : QWidget(parent), job_(new ImportJob(databasePath, shopHostSuffix, this)) {
    透明标签48 = makeLabel(this, u"透明标签48", QStringLiteral("温馨提示："));
    透明标签51 =
        makeLabel(this, u"透明标签51", QStringLiteral("功能：一次性导入网店的全部商品名称及网址"));
    透明标签51->setWordWrap(true);
    透明标签45 = makeLabel(this, u"透明标签45", QStringLiteral("输入你的网店网址："));
    透明标签46 = makeLabel(this, u"透明标签46", QStringLiteral("http://"));
    编辑框网店网址 = platform::unit<QLineEdit>(u"编辑框网店网址", this);
    编辑框网店网址->setMaxLength(255);
    透明标签47 = makeLabel(this, u"透明标签47", shopHostSuffix);
    按钮开始导入 = platform::unit<QPushButton>(u"按钮开始导入", this, QStringLiteral("开始导入"));
    按钮停止导入 = platform::unit<QPushButton>(u"按钮停止导入", this, QStringLiteral("停止导入"));
    按钮停止导入->setVisible(false);
    进度条 = platform::unit<QProgressBar>(u"进度条", this);
    进度条->setRange(0, 100);
    进度条->setValue(0);
    进度条->setTextVisible(false);
    透明标签49 = makeLabel(this, u"透明标签49", QStringLiteral("商品总数量："));
    透明标签商品总数量 = makeLabel(this, u"透明标签商品总数量", QStringLiteral("0"));
    透明标签50 = makeLabel(this, u"透明标签50", QStringLiteral("正在导入："));
    透明标签正在导入 = makeLabel(this, u"透明标签正在导入", QStringLiteral("0"));
    透明标签网店标题 = makeLabel(this, u"透明标签网店标题", QString());
    透明标签网店标题->setWordWrap(true);
    透明标签导入状态 = makeLabel(this, u"透明标签导入状态", QString());
    透明标签导入状态->setStyleSheet(QStringLiteral("color: #c00000;"));
    // What to check when the shop cannot be reached takes two lines; the room for them is kept
    // from the start, so that the window is laid out with it.
    透明标签导入状态->setWordWrap(true);
    {
        // Two lines as tall as Chinese text makes them (taller than the Latin font says).
        QLabel twoLines(QStringLiteral("网\n网"));
        twoLines.setFont(透明标签导入状态->font());
        透明标签导入状态->setMinimumHeight(twoLines.sizeHint().height());
    }
    // One line each, short enough for a font a good deal wider than this system's: the page
    // has no height to spare for a second line once an import shows its shop's title.
    透明标签说明1 =
        makeLabel(this, u"透明标签说明1", QStringLiteral("本软件完全免费，欢迎推荐给其他掌柜"));
    透明标签说明2 =
        makeLabel(this, u"透明标签说明2", QStringLiteral("导入后在“寻找”页输入拼音首字母查找"));
    透明标签说明3 =
        makeLabel(this, u"透明标签说明3", QStringLiteral("推荐作者的另一款免费软件：墨笺"));
    透明标签说明4 =
        makeLabel(this, u"透明标签说明4", QStringLiteral("墨笺：桌面便笺，随手记下买家的嘱咐"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(透明标签48);
    layout->addWidget(透明标签51);
    layout->addWidget(透明标签45);
    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(2);
    addressRow->addWidget(透明标签46);
    addressRow->addWidget(编辑框网店网址, 1);
    addressRow->addWidget(透明标签47);
    layout->addLayout(addressRow);
    // Both buttons share one place; only one of them is ever shown.
    auto* buttonCell = new QGridLayout;
    buttonCell->addWidget(按钮开始导入, 0, 0);
    buttonCell->addWidget(按钮停止导入, 0, 0);
    layout->addLayout(buttonCell);
    layout->addWidget(进度条);
    auto* countsRow = new QHBoxLayout;
    countsRow->addWidget(透明标签49);
    countsRow->addWidget(透明标签商品总数量);
    countsRow->addStretch(1);
    countsRow->addWidget(透明标签50);
    countsRow->addWidget(透明标签正在导入);
    countsRow->addStretch(1);
    layout->addLayout(countsRow);
    layout->addWidget(透明标签网店标题);
    layout->addWidget(透明标签导入状态);
    layout->addStretch(1);
    for (QLabel* l : {透明标签说明1, 透明标签说明2, 透明标签说明3, 透明标签说明4})
        layout->addWidget(l);

    connect(按钮开始导入, &QPushButton::clicked, this, &ImportPage::RunShopImport);
    // Enter in the address box is the start button, while it is shown.
    connect(编辑框网店网址, &QLineEdit::returnPressed, this, [this] {
        if (!按钮开始导入->isHidden()) RunShopImport();
    });
    connect(按钮停止导入, &QPushButton::clicked, this, &ImportPage::StopShopImport);
    connect(job_, &ImportJob::shopTitleRead, 透明标签网店标题, &QLabel::setText);
    connect(job_, &ImportJob::totalAnnounced, this, [this](int total) {
        进度条->setRange(0, total);
        进度条->setValue(0);
        透明标签正在导入->setText(QStringLiteral("0"));
        透明标签商品总数量->setText(QString::number(total));
    });
    connect(job_, &ImportJob::progressChanged, this, [this](int position) {
        // A page may repeat a product, so the count can pass the announced total.
        进度条->setValue(std::min(position, 进度条->maximum()));
        透明标签正在导入->setText(QString::number(position));
    });
    connect(job_, &ImportJob::retrying, this,
            [this](int attempt, int, ImportJob::RetryReason reason, int status) {
                透明标签导入状态->setText(RetryStatusText(reason, attempt, status));
            });
    connect(job_, &ImportJob::databaseBusy, this,
            [this](int attempt) { 透明标签导入状态->setText(LockWaitStatusText(attempt)); });
    connect(job_, &ImportJob::retryCleared, 透明标签导入状态, &QLabel::clear);
    // Asked from the event loop, not from inside the job's own step.
    connect(job_, &ImportJob::askAppendOrFresh, this, &ImportPage::askAppendOrFresh,
            Qt::QueuedConnection);
    connect(job_, &ImportJob::finished, this, &ImportPage::onFinished);
}

void ImportPage::setShopName(const QString& name) {
    shopName_ = name;
    编辑框网店网址->setText(name);
}

void ImportPage::showStartButton() {
    按钮开始导入->setText(QStringLiteral("开始导入"));
    按钮开始导入->setVisible(true);
    按钮停止导入->setVisible(false);
    透明标签导入状态->clear();
}

void ImportPage::RunShopImport() {
    const QString typed = 编辑框网店网址->text();
    if (TrimShopName(typed).isEmpty()) {
        MessageBox::show(QStringLiteral(" 请先输入您的网店网址！"), QStringLiteral("提示"));
        编辑框网店网址->setFocus();
        return;
    }
    // The name becomes the first label of a host name in a URL; nothing else may pass.
    const QString name = ShopNameFromTyped(typed, job_->shopHostSuffix());
    if (!IsValidShopName(name)) {
        MessageBox::show(
            QStringLiteral("网店网址只能由英文字母、数字和连字符“-”组成，请重新输入！"),
            QStringLiteral("提示"));
        编辑框网店网址->setFocus();
        return;
    }
    if (!job_->databaseOpen()) {
        MessageBox::show(QStringLiteral("数据库连接失败，请将程序和数据库放在同一目录！"),
                         MessageBox::defaultCaption(), platform::Icon::Warning);
        return;
    }
    按钮开始导入->setVisible(false);
    按钮停止导入->setVisible(true);
    shopName_ = name;
    // The box shows the name the import uses, whatever address it was typed as.
    if (编辑框网店网址->text() != name) 编辑框网店网址->setText(name);
    job_->start(name);
}

void ImportPage::StopShopImport() {
    showStartButton();
    job_->stop();
    进度条->setValue(0);
    // Each page is stored as it comes: what came before the stop stays.
    MessageBox::information(StoppedText(job_->storedCount()));
}

void ImportPage::focusAddress() { 编辑框网店网址->setFocus(); }

void ImportPage::askAppendOrFresh() {
    if (!job_->awaitingAnswer()) return;  // stopped before the question came up
    // Enter keeps the catalogue: appending is the answer that deletes nothing. Cancel (and
    // Escape) imports nothing at all.
    const platform::Answer answer = MessageBox::ask(
        QStringLiteral("选择“是”追加新记录（软件数据库数据不会被删除）\r\n\r\n"
                       "选择“否”全新导入（软件数据库数据将被全部删除）"),
        MessageBox::defaultCaption(), platform::Buttons::YesNoCancel, platform::Answer::Yes);
    if (answer == platform::Answer::Cancel) {
        job_->stop();
        showStartButton();
        进度条->setValue(0);
        return;
    }
    job_->answerAppendOrFresh(answer == platform::Answer::No);
}

void ImportPage::onFinished(ImportJob::Outcome outcome, const ImportSummary& summary) {
    showStartButton();
    进度条->setValue(0);
    Q_EMIT importEnded(outcome);
    switch (outcome) {
        case ImportJob::Outcome::Imported:
            MessageBox::show(ClosingText(outcome, summary), QStringLiteral("恭喜，导入成功！"),
                             platform::Icon::Information);
            return;
        case ImportJob::Outcome::NoProducts:
            MessageBox::information(ClosingText(outcome, summary));
            return;
        default:
            MessageBox::show(ClosingText(outcome, summary), MessageBox::defaultCaption(),
                             platform::Icon::Warning);
            return;
    }
}

}  // namespace importer
