#include "clock/ui/ClockPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "clock/ClockSync.h"
#include "clock/SecondTicker.h"
#include "clock/ui/ClockWindow.h"
#include "clock/ui/ColourPicker.h"
#include "db/Settings.h"
#include "platform/Services.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Units.h"
#include "text/DateText.h"

namespace deskclock {

namespace {

QComboBox* selector(const char16_t* name, QWidget* parent, const PartSelector& items) {
    auto* box = ui::unit<QComboBox>(name, parent);
    box->addItems({QString::fromUtf16(items.time), QString::fromUtf16(items.other)});
    return box;
}

QGridLayout* groupGrid(QGroupBox* group) {
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(5, 9, 5, 4);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(2);
    return grid;
}

}  // namespace

ClockPage::ClockPage(Parts parts, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)), query_(parts_.clock) {
    buildLook();
    buildNetwork();
    // Group titles sit on the frame line, as on the settings page: the page is small.
    setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid #b4c9e4; border-radius: 4px; margin-top: 8px;"
        " background: #f8fbfe; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 8px; padding: 0 3px; color: #1a5fb4; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(4);
    layout->addWidget(分组框显示日期时间窗口);
    layout->addWidget(分组框网络时间);
    layout->addStretch(1);
    connectLook();
    ClockControlsEnabled(false);

    // `clicked` comes from the user only: showing the stored choice tells nobody.
    connect(选择框是否随软件启动, &QCheckBox::clicked, this, &ClockPage::startChosen);
    connect(按钮保存显示, &QPushButton::clicked, this, &ClockPage::SaveClockLook);
    connect(按钮获取网络时间, &QPushButton::clicked, this, [this] { FetchNetworkTime(false); });
    connect(按钮同步网络时间, &QPushButton::clicked, this, [this] { FetchNetworkTime(true); });
    connect(&query_, &NetworkTimeQuery::finished, this, &ClockPage::OnNetworkTime);
    if (parts_.clockSetter)
        connect(parts_.clockSetter, &platform::SystemClockSetter::finished, this,
                &ClockPage::OnClockSet);
    connect(时钟时间校正, &SecondTicker::tick, this, &ClockPage::showSystemTime);
    时钟时间校正->start();
}

void ClockPage::buildLook() {
    分组框显示日期时间窗口 =
        ui::unit<QGroupBox>(u"分组框显示日期时间窗口", this, QStringLiteral("显示日期时间窗口"));
    QWidget* g = 分组框显示日期时间窗口;
    选择框是否随软件启动 =
        ui::unit<QCheckBox>(u"选择框是否随软件启动", g, QStringLiteral("是否随软件启动"));
    按钮保存显示 = ui::unit<QPushButton>(u"按钮保存显示", g, QStringLiteral("保存设置"));

    // The pickers start with the time part's stored look, the part their selectors show first.
    const db::ClockSettings::Look stored = parts_.settings.look();
    组合框1 = selector(u"组合框1", g, kBackgroundSelector);
    颜色选择器背景 =
        ui::unit<ColourPicker>(u"颜色选择器背景", g, ColourFromStored(stored.timeBackground));
    组合框2 = selector(u"组合框2", g, kColourSelector);
    颜色选择器字体 =
        ui::unit<ColourPicker>(u"颜色选择器字体", g, ColourFromStored(stored.timeColour));
    组合框3 = selector(u"组合框3", g, kFontSelector);
    组合框字体类型 = ui::unit<QComboBox>(u"组合框字体类型", g);
    组合框字体类型->addItems(FontNames());
    组合框字体类型->setCurrentText(QString::fromUtf16(kFirstFontName));
    组合框4 = selector(u"组合框4", g, kFontSelector);
    组合框字体效果 = ui::unit<QComboBox>(u"组合框字体效果", g);
    组合框字体效果->addItems(EffectNames());
    组合框字体效果->setCurrentText(QStringLiteral("阴影"));
    组合框5 = selector(u"组合框5", g, kFontSelector);
    组合框字体加粗 = ui::unit<QComboBox>(u"组合框字体加粗", g);
    组合框字体加粗->addItems({QString::fromUtf16(kBoldYes), QString::fromUtf16(kBoldNo)});
    组合框6 = selector(u"组合框6", g, kFontSelector);
    编辑框字体大小 = ui::unit<QLineEdit>(u"编辑框字体大小", g, QStringLiteral("26"));

    QGridLayout* grid = groupGrid(分组框显示日期时间窗口);
    grid->addWidget(选择框是否随软件启动, 0, 0, 1, 2);
    grid->addWidget(按钮保存显示, 0, 2);
    const struct {
        const char16_t* name;
        const char* caption;
        QComboBox* selector;
        QWidget* value;
    } rows[] = {
        {u"标签背景颜色", "背景颜色：", 组合框1, 颜色选择器背景},
        {u"标签字体颜色", "字体颜色：", 组合框2, 颜色选择器字体},
        {u"标签字体类型", "字体类型：", 组合框3, 组合框字体类型},
        {u"标签字体效果", "字体效果：", 组合框4, 组合框字体效果},
        {u"标签字体加粗", "字体加粗：", 组合框5, 组合框字体加粗},
        {u"标签字体大小", "字体大小：", 组合框6, 编辑框字体大小},
    };
    int row = 1;
    for (const auto& r : rows) {
        grid->addWidget(ui::unit<QLabel>(r.name, g, QString::fromUtf8(r.caption)), row, 0);
        // The selectors show their whole text; the values take what is left.
        r.selector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        grid->addWidget(r.selector, row, 1);
        r.value->setMinimumWidth(40);
        r.value->setSizePolicy(QSizePolicy::Ignored, r.value->sizePolicy().verticalPolicy());
        grid->addWidget(r.value, row, 2);
        ++row;
    }
    grid->setColumnStretch(2, 1);
}

void ClockPage::buildNetwork() {
    分组框网络时间 = ui::unit<QGroupBox>(u"分组框网络时间", this, QStringLiteral("网络时间"));
    QWidget* g = 分组框网络时间;
    标签系统日期 = ui::unit<QLabel>(u"标签系统日期", g);
    标签系统时间 = ui::unit<QLabel>(u"标签系统时间", g);
    标签网络日期 = ui::unit<QLabel>(u"标签网络日期", g);
    标签网络时间 = ui::unit<QLabel>(u"标签网络时间", g);
    按钮获取网络时间 =
        ui::unit<QPushButton>(u"按钮获取网络时间", g, QStringLiteral("获取网络时间"));
    按钮同步网络时间 =
        ui::unit<QPushButton>(u"按钮同步网络时间", g, QStringLiteral("同步网络时间"));
    标签时间差 = ui::unit<QLabel>(u"标签时间差", g);
    标签时间差->setWordWrap(true);
    时钟时间校正 = new SecondTicker(parts_.clock, QStringLiteral("时钟时间校正"), this);

    QGridLayout* grid = groupGrid(分组框网络时间);
    grid->addWidget(ui::unit<QLabel>(u"标签当前系统时间", g, QStringLiteral("当前系统时间：")), 0,
                    0);
    grid->addWidget(标签系统日期, 0, 1);
    grid->addWidget(标签系统时间, 0, 2);
    grid->addWidget(ui::unit<QLabel>(u"标签当前网络时间", g, QStringLiteral("当前网络时间：")), 1,
                    0);
    grid->addWidget(标签网络日期, 1, 1);
    grid->addWidget(标签网络时间, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(按钮获取网络时间);
    buttons->addWidget(按钮同步网络时间);
    grid->addLayout(buttons, 2, 0, 1, 3);
    grid->addWidget(标签时间差, 3, 0, 1, 3);
    grid->setColumnStretch(2, 1);
}

ClockWindow* ClockPage::target(QComboBox* box, const PartSelector& items, LookPart& part) const {
    const std::optional<LookPart> p = PartFromSelector(box->currentText(), items);
    ClockWindow* window = parts_.clockWindow();
    if (!p || !window) return nullptr;
    part = *p;
    return window;
}

void ClockPage::connectLook() {
    // The selectors themselves change nothing; each value is applied to the part its row's
    // selector names, straight onto the open clock.
    connect(颜色选择器背景, &ColourPicker::chosen, this, [this](const QColor& c) {
        LookPart part;
        if (ClockWindow* w = target(组合框1, kBackgroundSelector, part)) w->setBackground(part, c);
    });
    connect(颜色选择器字体, &ColourPicker::chosen, this, [this](const QColor& c) {
        LookPart part;
        if (ClockWindow* w = target(组合框2, kColourSelector, part)) w->setTextColour(part, c);
    });
    connect(组合框字体类型, &QComboBox::textActivated, this, [this](const QString& name) {
        LookPart part;
        if (ClockWindow* w = target(组合框3, kFontSelector, part)) w->setFontName(part, name);
    });
    connect(组合框字体效果, &QComboBox::textActivated, this, [this](const QString& name) {
        LookPart part;
        const std::optional<TextEffect> effect = EffectFromName(name);
        if (ClockWindow* w = target(组合框4, kFontSelector, part); w && effect)
            w->setEffect(part, *effect);
    });
    connect(组合框字体加粗, &QComboBox::textActivated, this, [this](const QString& choice) {
        LookPart part;
        if (ClockWindow* w = target(组合框5, kFontSelector, part))
            w->setBold(part, BoldFromChoice(choice));
    });
    // Every change of the text, as each character is typed.
    connect(编辑框字体大小, &QLineEdit::textChanged, this, [this](const QString& text) {
        LookPart part;
        if (ClockWindow* w = target(组合框6, kFontSelector, part))
            w->setFontSize(part, SizeFromText(text));
    });
}

void ClockPage::ClockControlsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             按钮保存显示, 组合框1, 组合框2, 组合框3, 组合框4, 组合框5, 组合框6, 组合框字体类型,
             颜色选择器背景, 颜色选择器字体, 组合框字体效果, 组合框字体加粗, 编辑框字体大小})
        w->setEnabled(on);
}

void ClockPage::showStartChoice(bool on) { 选择框是否随软件启动->setChecked(on); }

bool ClockPage::startChoice() const { return 选择框是否随软件启动->isChecked(); }

void ClockPage::showSystemTime() {
    const QDateTime now = parts_.clock.now();
    // The date too: past midnight the date label would otherwise show the day before.
    标签系统日期->setText(texts::FormatDateText(now));
    标签系统时间->setText(texts::FormatTimeText(now));
}

void ClockPage::detach() {
    parts_.clockWindow = [] { return static_cast<ClockWindow*>(nullptr); };
    if (parts_.clockSetter) disconnect(parts_.clockSetter, nullptr, this, nullptr);
    parts_.clockSetter = nullptr;
    时钟时间校正->stop();
    query_.abort();
    ClockControlsEnabled(false);
    setNetworkBusy(true);
}

void ClockPage::SaveClockLook() {
    ClockWindow* window = parts_.clockWindow();
    if (!window) return;
    // The look as the clock shows it, not as the controls read.
    if (parts_.settings.setLook(window->look())) {
        platform::MessageBox::show(QStringLiteral("保存当前设置成功！"),
                                   platform::MessageBox::defaultCaption(),
                                   platform::Icon::Information);
    } else {
        platform::MessageBox::show(
            QStringLiteral("保存当前设置失败，时钟的外观没有保存：") + parts_.settings.lastError(),
            platform::MessageBox::defaultCaption(), platform::Icon::Warning);
    }
}

void ClockPage::setNetworkBusy(bool busy) {
    按钮获取网络时间->setEnabled(!busy);
    按钮同步网络时间->setEnabled(!busy);
}

void ClockPage::FetchNetworkTime(bool thenSync) {
    if (query_.pending() || awaitingClockSet_) return;
    syncAfterFetch_ = thenSync;
    setNetworkBusy(true);
    标签时间差->setText(QStringLiteral("正在获取网络时间……"));
    query_.start(parts_.networkTime.url, parts_.networkTime.timeoutMs);
}

void ClockPage::OnNetworkTime(const NetworkTimeResult& result) {
    if (!syncAfterFetch_) {
        标签网络日期->setText(texts::FormatDateText(result.time.shown));
        标签网络时间->setText(texts::FormatTimeText(result.time.shown));
        标签时间差->setText(result.ok() ? ClockOffsetText(result.clockAheadMs())
                                        : NetworkTimeFailureText(result));
        setNetworkBusy(false);
        return;
    }
    if (!result.ok()) {
        const QString text = NoNetworkTimeSyncText(result);
        标签时间差->setText(text);
        setNetworkBusy(false);
        platform::MessageBox::show(text, platform::MessageBox::defaultCaption(),
                                   platform::Icon::Warning);
        return;
    }
    awaitingClockSet_ = true;
    if (!parts_.clockSetter) {
        OnClockSet({platform::ClockSetResult::Status::Unavailable, {}});
        return;
    }
    标签时间差->setText(QStringLiteral("正在校正本机时间……"));
    parts_.clockSetter->adjustBy(SyncDeltaMs(result));
}

void ClockPage::OnClockSet(const platform::ClockSetResult& result) {
    if (!awaitingClockSet_) return;  // not an answer to this page
    awaitingClockSet_ = false;
    setNetworkBusy(false);
    const QString text = ClockSetText(result);
    标签时间差->setText(text);
    if (result.status != platform::ClockSetResult::Status::Done)
        platform::MessageBox::show(text, platform::MessageBox::defaultCaption(),
                                   platform::Icon::Warning);
}

}  // namespace deskclock
