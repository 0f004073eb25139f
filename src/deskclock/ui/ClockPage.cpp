#include "deskclock/ui/ClockPage.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "db/Settings.h"
#include "deskclock/ClockSync.h"
#include "deskclock/SecondTicker.h"
#include "deskclock/ui/ChineseFonts.h"
#include "deskclock/ui/ClockWindow.h"
#include "deskclock/ui/ColourPicker.h"
#include "platform/Services.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Units.h"
#include "text/DateText.h"

Q_LOGGING_CATEGORY(lcClockPage, "lanzhou.clock.page")

namespace deskclock {

namespace {

QComboBox* selector(const char16_t* name, QWidget* parent, const PartSelector& items) {
    auto* box = platform::unit<QComboBox>(name, parent);
    box->addItems({QString::fromUtf16(items.time), QString::fromUtf16(items.other)});
    return box;
}

QGridLayout* groupGrid(QGroupBox* group) {
    // Close rows: the page is to show the network time's buttons and the start of its message
    // without scrolling.
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(4, 7, 4, 3);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(1);
    return grid;
}

// Each name of the font list written in its own font.
void addFonts(QComboBox* box, const QStringList& names) {
    for (const QString& name : names) {
        box->addItem(name);
        QFont f = box->font();
        f.setFamilies({name});
        box->setItemData(box->count() - 1, f, Qt::FontRole);
    }
}

}  // namespace

ClockPage::ClockPage(Parts parts, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)), query_(parts_.clock) {
    SubstituteChineseFonts();
    // The page is taller than the window's room for it; it scrolls rather than squeezing its
    // rows, and its rows grow with their texts, so a long message moves nothing above it. The
    // scroll bar stays, so a text that grows never changes the page's width either, and it is
    // thin: the row of the system time needs all but a few pixels of the page's width.
    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("显示时间滚动区"));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(true);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("显示时间内容"));
    buildLook(content);
    buildNetwork(content);
    // Group titles sit on the frame line, as on the settings page: the page is small.
    setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid #b4c9e4; border-radius: 4px; margin-top: 8px;"
        " background: #f8fbfe; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 8px; padding: 0 3px; color: #1a5fb4; }"
        "QScrollArea, QWidget#显示时间内容 { background: transparent; }"
        "QScrollBar:vertical { width: 8px; }"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(1, 2, 1, 3);
    layout->setSpacing(2);
    layout->addWidget(分组框显示日期时间窗口);
    layout->addWidget(分组框网络时间);
    layout->addStretch(1);
    scroller_->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroller_);
    connectLook();
    ClockControlsEnabled(false);
    showLook();
    // The system's time is never empty, so its rows keep their height when the network's is.
    showSystemTime();

    // `clicked` comes from the user only: showing the stored choice tells nobody.
    connect(选择框是否随软件启动, &QCheckBox::clicked, this, &ClockPage::startChosen);
    connect(按钮保存显示, &QPushButton::clicked, this, &ClockPage::SaveClockLook);
    connect(按钮获取网络时间, &QPushButton::clicked, this, [this] { FetchNetworkTime(false); });
    connect(按钮同步网络时间, &QPushButton::clicked, this, [this] { FetchNetworkTime(true); });
    connect(按钮保存服务器, &QPushButton::clicked, this, [this] { SaveTimeServer(true); });
    connect(编辑框时间服务器, &QLineEdit::returnPressed, this, [this] { SaveTimeServer(true); });
    connect(&query_, &NetworkTimeQuery::finished, this, &ClockPage::OnNetworkTime);
    if (parts_.clockSetter)
        connect(parts_.clockSetter, &platform::SystemClockSetter::finished, this,
                &ClockPage::OnClockSet);
    connect(时钟时间校正, &SecondTicker::tick, this, &ClockPage::showSystemTime);
    时钟时间校正->start();
}

void ClockPage::buildLook(QWidget* content) {
    分组框显示日期时间窗口 = platform::unit<QGroupBox>(u"分组框显示日期时间窗口", content,
                                                       QStringLiteral("显示日期时间窗口"));
    QWidget* g = 分组框显示日期时间窗口;
    选择框是否随软件启动 =
        platform::unit<QCheckBox>(u"选择框是否随软件启动", g, QStringLiteral("是否随软件启动"));
    按钮保存显示 = platform::unit<QPushButton>(u"按钮保存显示", g, QStringLiteral("保存设置"));

    组合框1 = selector(u"组合框1", g, kBackgroundSelector);
    颜色选择器背景 = platform::unit<ColourPicker>(u"颜色选择器背景", g, QColor());
    组合框2 = selector(u"组合框2", g, kColourSelector);
    颜色选择器字体 = platform::unit<ColourPicker>(u"颜色选择器字体", g, QColor());
    组合框3 = selector(u"组合框3", g, kFontSelector);
    组合框字体类型 = platform::unit<QComboBox>(u"组合框字体类型", g);
    addFonts(组合框字体类型, FontChoices());
    // The list of a long name is as wide as it needs, whatever the box's width; the box's own
    // text may be cut, its tip is not.
    组合框字体类型->view()->setMinimumWidth(180);
    connect(组合框字体类型, &QComboBox::currentTextChanged, 组合框字体类型,
            [box = 组合框字体类型](const QString& name) { box->setToolTip(name); });
    组合框4 = selector(u"组合框4", g, kFontSelector);
    组合框字体效果 = platform::unit<QComboBox>(u"组合框字体效果", g);
    组合框字体效果->addItems(EffectNames());
    组合框5 = selector(u"组合框5", g, kFontSelector);
    组合框字体加粗 = platform::unit<QComboBox>(u"组合框字体加粗", g);
    组合框字体加粗->addItems({QString::fromUtf16(kBoldYes), QString::fromUtf16(kBoldNo)});
    组合框6 = selector(u"组合框6", g, kFontSelector);
    编辑框字体大小 = platform::unit<QLineEdit>(u"编辑框字体大小", g);

    QGridLayout* grid = groupGrid(分组框显示日期时间窗口);
    // Not in the value column: a button is wider than the values need, and would take the
    // selectors' room.
    auto* top = new QHBoxLayout;
    top->addWidget(选择框是否随软件启动);
    top->addStretch(1);
    top->addWidget(按钮保存显示);
    grid->addLayout(top, 0, 0, 1, 3);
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
        grid->addWidget(platform::unit<QLabel>(r.name, g, QString::fromUtf8(r.caption)), row, 0);
        // The selectors show their whole text, and never give way; the values take what is
        // left.
        r.selector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        r.selector->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        grid->addWidget(r.selector, row, 1);
        r.value->setMinimumWidth(40);
        r.value->setSizePolicy(QSizePolicy::Ignored, r.value->sizePolicy().verticalPolicy());
        grid->addWidget(r.value, row, 2);
        ++row;
    }
    grid->setColumnStretch(2, 1);
}

void ClockPage::buildNetwork(QWidget* content) {
    分组框网络时间 =
        platform::unit<QGroupBox>(u"分组框网络时间", content, QStringLiteral("网络时间"));
    QWidget* g = 分组框网络时间;
    标签系统日期 = platform::unit<QLabel>(u"标签系统日期", g);
    标签系统时间 = platform::unit<QLabel>(u"标签系统时间", g);
    标签网络日期 = platform::unit<QLabel>(u"标签网络日期", g);
    标签网络时间 = platform::unit<QLabel>(u"标签网络时间", g);
    按钮获取网络时间 =
        platform::unit<QPushButton>(u"按钮获取网络时间", g, QStringLiteral("获取网络时间"));
    按钮同步网络时间 =
        platform::unit<QPushButton>(u"按钮同步网络时间", g, QStringLiteral("同步网络时间"));
    标签时间差 = platform::unit<QLabel>(u"标签时间差", g);
    标签时间差->setWordWrap(true);
    // A long text wraps at the page's width; it never asks for a wider page (a wrapping label
    // would, by its own guess at a good width).
    标签时间差->setMinimumWidth(1);
    编辑框时间服务器 = platform::unit<QLineEdit>(u"编辑框时间服务器", g);
    编辑框时间服务器->setPlaceholderText(QStringLiteral("内置服务器"));
    编辑框时间服务器->setToolTip(
        QStringLiteral("时间服务器的名称或地址（如 ntp.example.cn、192.168.1.2:123），"
                       "或网址（如 https://www.example.cn/，用它回答里的日期）。\n"
                       "留空则依次使用 %1 和网站 %2。")
            .arg(QString::fromLatin1(kSntpServers[0]) + u'、' +
                     QString::fromLatin1(kSntpServers[1]) + u'、' +
                     QString::fromLatin1(kSntpServers[2]),
                 TimeServer::web(QString::fromLatin1(kTimeSourceUrl)).name()));
    按钮保存服务器 = platform::unit<QPushButton>(u"按钮保存服务器", g, QStringLiteral("保存"));
    时钟时间校正 = new SecondTicker(parts_.clock, QStringLiteral("时钟时间校正"), this);

    QGridLayout* grid = groupGrid(分组框网络时间);
    // The row of a time needs nearly all of the page's width; in a font wider than this
    // system's its caption goes on to a second line, and the date and the time stay whole.
    const auto caption = [g](const char16_t* name, const QString& text) {
        QLabel* label = platform::unit<QLabel>(name, g, text);
        label->setWordWrap(true);
        return label;
    };
    grid->addWidget(caption(u"标签当前系统时间", QStringLiteral("当前系统时间：")), 0, 0);
    grid->addWidget(标签系统日期, 0, 1);
    grid->addWidget(标签系统时间, 0, 2);
    grid->addWidget(caption(u"标签当前网络时间", QStringLiteral("当前网络时间：")), 1, 0);
    grid->addWidget(标签网络日期, 1, 1);
    grid->addWidget(标签网络时间, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(按钮获取网络时间);
    buttons->addWidget(按钮同步网络时间);
    grid->addLayout(buttons, 2, 0, 1, 3);
    // Below the buttons: however many lines it takes, the buttons stay where they are.
    grid->addWidget(标签时间差, 3, 0, 1, 3);
    // Last, below the fold: the user's own server is set once, the buttons are used often.
    auto* server = new QHBoxLayout;
    server->addWidget(platform::unit<QLabel>(u"标签时间服务器", g, QStringLiteral("时间服务器：")));
    server->addWidget(编辑框时间服务器, 1);
    server->addWidget(按钮保存服务器);
    grid->addLayout(server, 4, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    // Room the group has to spare, while the page catches up with a shorter message, goes
    // below everything, never between the rows above the buttons.
    grid->setRowStretch(5, 1);
}

ClockWindow* ClockPage::target(QComboBox* box, const PartSelector& items, LookPart& part) const {
    const std::optional<LookPart> p = PartFromSelector(box->currentText(), items);
    ClockWindow* window = parts_.clockWindow();
    if (!p || !window) return nullptr;
    part = *p;
    return window;
}

void ClockPage::connectLook() {
    // The selectors change nothing on the clock: each value is applied to the part its row's
    // selector names, straight onto the open clock. A selector shows its part's value.
    for (QComboBox* s : {组合框1, 组合框2, 组合框3, 组合框4, 组合框5, 组合框6})
        connect(s, &QComboBox::currentIndexChanged, this, &ClockPage::showLook);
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

void ClockPage::showLook() {
    const ClockWindow* window = parts_.clockWindow();
    const db::ClockSettings::Look l = window ? window->look() : parts_.settings.look();
    const auto part = [](QComboBox* box, const PartSelector& items) {
        return PartFromSelector(box->currentText(), items).value_or(LookPart::Time);
    };
    const bool time1 = part(组合框1, kBackgroundSelector) == LookPart::Time;
    颜色选择器背景->showColour(ColourFromStored(time1 ? l.timeBackground : l.otherBackground));
    const bool time2 = part(组合框2, kColourSelector) == LookPart::Time;
    颜色选择器字体->showColour(ColourFromStored(time2 ? l.timeColour : l.otherColour));

    const bool time3 = part(组合框3, kFontSelector) == LookPart::Time;
    const QString font = time3 ? l.timeFont : l.otherFont;
    const QSignalBlocker b3(组合框字体类型);
    // A name the list lacks (one stored by hand, or a font since removed) is offered too.
    if (组合框字体类型->findText(font, Qt::MatchExactly) < 0) addFonts(组合框字体类型, {font});
    组合框字体类型->setCurrentIndex(组合框字体类型->findText(font, Qt::MatchExactly));

    const bool time4 = part(组合框4, kFontSelector) == LookPart::Time;
    const QSignalBlocker b4(组合框字体效果);
    组合框字体效果->setCurrentIndex(
        static_cast<int>(EffectFromNumber(time4 ? l.timeEffect : l.otherEffect)));

    const bool time5 = part(组合框5, kFontSelector) == LookPart::Time;
    const QSignalBlocker b5(组合框字体加粗);
    组合框字体加粗->setCurrentIndex((time5 ? l.timeBold : l.otherBold) ? 0 : 1);

    const bool time6 = part(组合框6, kFontSelector) == LookPart::Time;
    const QSignalBlocker b6(编辑框字体大小);
    const int size = time6 ? l.timeSize : l.otherSize;
    // The box is the user's while they type in it: 30.7 stays 30.7, not 30.
    if (SizeFromText(编辑框字体大小->text()) != size ||
        编辑框字体大小->text().isEmpty() != (size == 0))
        编辑框字体大小->setText(size == 0 ? QString() : QString::number(size));
}

void ClockPage::ClockControlsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             按钮保存显示, 组合框1, 组合框2, 组合框3, 组合框4, 组合框5, 组合框6, 组合框字体类型,
             颜色选择器背景, 颜色选择器字体, 组合框字体效果, 组合框字体加粗, 编辑框字体大小})
        w->setEnabled(on);
}

void ClockPage::showStartChoice(bool on) { 选择框是否随软件启动->setChecked(on); }

bool ClockPage::startChoice() const { return 选择框是否随软件启动->isChecked(); }

void ClockPage::showStoredTimeServer() { 编辑框时间服务器->setText(parts_.settings.timeServer()); }

void ClockPage::showSystemTime() {
    const QDateTime now = parts_.clock.now();
    // The date too: past midnight the date label would otherwise show the day before.
    标签系统日期->setText(text::FormatDateText(now));
    标签系统时间->setText(text::FormatTimeText(now));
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
        window->markLookSaved();
        platform::MessageBox::show(QStringLiteral("保存当前设置成功！"),
                                   platform::MessageBox::defaultCaption(),
                                   platform::Icon::Information);
    } else {
        platform::MessageBox::show(
            QStringLiteral("保存当前设置失败，时钟的外观没有保存：") + parts_.settings.lastError(),
            platform::MessageBox::defaultCaption(), platform::Icon::Warning);
    }
}

bool ClockPage::SaveTimeServer(bool tellSaved) {
    const QString entry = 编辑框时间服务器->text().trimmed();
    QString why;
    if (!ParseTimeServer(entry, &why) && !why.isEmpty()) {
        platform::MessageBox::show(QStringLiteral("时间服务器没有保存：") + why + u'。',
                                   platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        编辑框时间服务器->setFocus();
        return false;
    }
    if (entry == parts_.settings.timeServer() && !tellSaved) return true;
    if (!parts_.settings.setTimeServer(entry)) {
        platform::MessageBox::show(
            QStringLiteral("时间服务器没有保存：") + parts_.settings.lastError(),
            platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        return false;
    }
    编辑框时间服务器->setText(entry);
    if (tellSaved) {
        platform::MessageBox::show(entry.isEmpty() ? QStringLiteral("已改回使用内置的时间服务器。")
                                                   : QStringLiteral("时间服务器已保存：") + entry,
                                   platform::MessageBox::defaultCaption(),
                                   platform::Icon::Information);
    }
    return true;
}

void ClockPage::setNetworkBusy(bool busy) {
    QWidget* content = scroller_->widget();
    if (busy) {
        // A button that is disabled with the focus hands it to the next unit, and the page
        // scrolls to show that one, taking the buttons from under the mouse: the page holds
        // the focus while the request waits, and gives it back after.
        if (QWidget* f = focusWidget(); f == 按钮获取网络时间 || f == 按钮同步网络时间) {
            focusBack_ = f;
            content->setFocus();
        }
    }
    按钮获取网络时间->setEnabled(!busy);
    按钮同步网络时间->setEnabled(!busy);
    if (!busy && focusBack_) {
        if (content->hasFocus()) focusBack_->setFocus();
        focusBack_.clear();
    }
}

void ClockPage::showNetworkTime(const QDateTime& time) {
    标签网络日期->setText(time.isValid() ? text::FormatDateText(time) : QString());
    标签网络时间->setText(time.isValid() ? text::FormatTimeText(time) : QString());
}

void ClockPage::FetchNetworkTime(bool thenSync) {
    if (query_.pending() || awaitingClockSet_) return;
    // The server in the box is the one asked: one entered and not yet saved is saved now.
    if (!SaveTimeServer(false)) return;
    syncAfterFetch_ = thenSync;
    setNetworkBusy(true);
    标签时间差->setText(QStringLiteral("正在获取网络时间……"));
    NetworkTimeOptions options = parts_.networkTime;
    options.servers = ServersToAsk(parts_.settings.timeServer(), parts_.networkTime.servers);
    query_.start(options);
}

void ClockPage::OnNetworkTime(const NetworkTimeResult& result) {
    if (!syncAfterFetch_) {
        // A fetch that failed shows no time at all, only why.
        showNetworkTime(result.ok ? result.networkAtAnswer() : QDateTime());
        标签时间差->setText(result.ok ? NetworkTimeText(result) : NetworkTimeFailureText(result));
        setNetworkBusy(false);
        return;
    }
    if (!result.ok) {
        const QString text = NoNetworkTimeSyncText(result);
        标签时间差->setText(text);
        setNetworkBusy(false);
        platform::MessageBox::show(text, platform::MessageBox::defaultCaption(),
                                   platform::Icon::Warning);
        return;
    }
    const qint64 delta = SyncDeltaMs(result);
    if (MoveNeedsAsking(delta) &&
        platform::MessageBox::ask(MoveQuestionText(result), platform::MessageBox::defaultCaption(),
                                  platform::Buttons::YesNo,
                                  platform::Answer::No) != platform::Answer::Yes) {
        标签时间差->setText(QStringLiteral("本机时间没有修改。"));
        setNetworkBusy(false);
        return;
    }
    awaitingClockSet_ = true;
    if (!parts_.clockSetter) {
        OnClockSet({platform::ClockSetResult::Status::Unavailable, {}});
        return;
    }
    标签时间差->setText(QStringLiteral("正在校正本机时间……"));
    // The move is relative: it stays right however long the question above took.
    parts_.clockSetter->adjustBy(delta);
}

void ClockPage::OnClockSet(const platform::ClockSetResult& result) {
    if (!awaitingClockSet_) return;  // not an answer to this page
    awaitingClockSet_ = false;
    setNetworkBusy(false);
    const QString text = ClockSetText(result);
    标签时间差->setText(text);
    if (result.status != platform::ClockSetResult::Status::Done) {
        qCWarning(lcClockPage).noquote()
            << "the clock was not set:" << static_cast<int>(result.status) << result.detail;
        platform::MessageBox::show(text, platform::MessageBox::defaultCaption(),
                                   platform::Icon::Warning);
    }
}

}  // namespace deskclock
