/*
 * Lets the user add, list and delete alarms, choose their ring and switch the hourly chime. Adding
 * and deleting write to the database and then have the scheduler reload its cache, which is also
 * what a new alarm is checked against for duplicates. The list is filled from the database, and
 * each row carries the alarm's full content as its key. A chosen ring file is first played as a
 * trial; it is stored only when the sound service reports that it plays, and a ticket ties that
 * report to the trial.
 */
#include "alarms/ui/AlarmPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "alarms/AlarmRules.h"
#include "alarms/AlarmScheduler.h"
#include "alarms/AlarmStore.h"
#include "alarms/AlarmTexts.h"
#include "alarms/ui/BalloonTip.h"
#include "db/Database.h"
#include "db/Settings.h"
#include "feature/Feature.h"
#include "platform/RingFiles.h"
#include "platform/Services.h"
#include "platform/SoundAssets.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Units.h"
#include "text/DateText.h"

namespace alarms {

namespace {

using platform::unit;

// How long the description of a clicked alarm stays up, in milliseconds.
constexpr int kDescriptionMs = 8000;
// A chosen ring plays this long when it is tried out.
constexpr int kTrialMs = 8000;

// The list shows a row's texts cut to a line; the row is found by its whole content.
QString contentOf(const QTreeWidgetItem* item) { return item->data(0, Qt::UserRole).toString(); }

// Padded to two places, so `twoDigits(24)` gives 00 to 23. The stored time is joined from these
// texts, and `OnTabEntry` finds the clock's digits among them.
QStringList twoDigits(int count) {
    QStringList items;
    for (int i = 0; i < count; ++i) items << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return items;
}

// Takes nothing but up to two digits, and may be empty. Whether the number is a possible day is
// decided in `AddAlarm`, so 45 can be typed here but not stored.
QLineEdit* dayBox(const char16_t* name, QWidget* parent) {
    auto* box = unit<QLineEdit>(name, parent);
    box->setMaxLength(2);
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), box));
    box->setFixedWidth(32);
    return box;
}

void tell(const QString& text, platform::Icon icon = platform::Icon::Information) {
    platform::MessageBox::show(text, platform::MessageBox::defaultCaption(), icon);
}

}  // namespace

// Makes the units first, then lays them out, sets the tab order and connects the signals last.
// Stored settings are not read here but in `LoadState`.
AlarmPage::AlarmPage(feature::Context& context, AlarmScheduler& scheduler, QWidget* parent)
    : QWidget(parent), context_(context), scheduler_(scheduler) {
    标签提醒类型 = unit<QLabel>(u"标签提醒类型", this, QStringLiteral("提醒类型："));
    组合框提醒类型 = unit<QComboBox>(u"组合框提醒类型", this);
    // The order matters: the index picks the page of the date stack in `OnTypeChanged` and the
    // case in `AddAlarm`, 0 for one-time, 1 for daily, 2 for monthly.
    组合框提醒类型->addItems({kOneTime.toString(), kDaily.toString(), kMonthly.toString()});
    组合框提醒类型->setCurrentIndex(0);
    标签提醒内容 = unit<QLabel>(u"标签提醒内容", this, QStringLiteral("提醒内容："));
    编辑框提醒内容 = unit<QLineEdit>(u"编辑框提醒内容", this);
    编辑框提醒内容->setMaxLength(kContentLimit);

    标签提醒日期 = unit<QLabel>(u"标签提醒日期", this, QStringLiteral("提醒日期："));
    高级选择夹提醒日期 = unit<QStackedWidget>(u"高级选择夹提醒日期", this);
    auto* datePage = new QWidget(高级选择夹提醒日期);
    日期框提醒 = unit<QDateEdit>(u"日期框提醒", datePage);
    日期框提醒->setCalendarPopup(true);
    日期框提醒->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    透明标签今天日期 = unit<QLabel>(u"透明标签今天日期", datePage);
    auto* dateRows = new QVBoxLayout(datePage);
    dateRows->setContentsMargins(0, 0, 0, 0);
    dateRows->setSpacing(2);
    dateRows->addWidget(日期框提醒, 0, Qt::AlignLeft);
    dateRows->addWidget(透明标签今天日期);
    auto* dailyPage = new QWidget(高级选择夹提醒日期);
    标签不需要设置日期 =
        unit<QLabel>(u"标签不需要设置日期", dailyPage, QStringLiteral("不需要设置日期"));
    auto* dailyRows = new QVBoxLayout(dailyPage);
    dailyRows->setContentsMargins(0, 0, 0, 0);
    dailyRows->addWidget(标签不需要设置日期);
    dailyRows->addStretch(1);
    auto* monthlyPage = new QWidget(高级选择夹提醒日期);
    单选框每月 = unit<QRadioButton>(u"单选框每月", monthlyPage, QStringLiteral("每月"));
    // The two radio buttons share a parent and so exclude each other. With one checked from the
    // start, `AddAlarm` need only ask about this one.
    单选框每月->setChecked(true);
    编辑框每月日 = dayBox(u"编辑框每月日", monthlyPage);
    标签日 = unit<QLabel>(u"标签日", monthlyPage, QStringLiteral("日"));
    单选框月底前 = unit<QRadioButton>(u"单选框月底前", monthlyPage, QStringLiteral("月底前"));
    编辑框月底前天 = dayBox(u"编辑框月底前天", monthlyPage);
    标签天 = unit<QLabel>(u"标签天", monthlyPage, QStringLiteral("天"));
    auto* monthlyGrid = new QGridLayout(monthlyPage);
    monthlyGrid->setContentsMargins(0, 0, 0, 0);
    monthlyGrid->setSpacing(2);
    monthlyGrid->addWidget(单选框每月, 0, 0);
    monthlyGrid->addWidget(编辑框每月日, 0, 1);
    monthlyGrid->addWidget(标签日, 0, 2);
    monthlyGrid->addWidget(单选框月底前, 1, 0);
    monthlyGrid->addWidget(编辑框月底前天, 1, 1);
    monthlyGrid->addWidget(标签天, 1, 2);
    monthlyGrid->setColumnStretch(3, 1);
    // Added in the order of the types in the combo box, as the index is shared.
    高级选择夹提醒日期->addWidget(datePage);
    高级选择夹提醒日期->addWidget(dailyPage);
    高级选择夹提醒日期->addWidget(monthlyPage);

    标签提醒时间 = unit<QLabel>(u"标签提醒时间", this, QStringLiteral("提醒时间："));
    组合框时 = unit<QComboBox>(u"组合框时", this);
    组合框时->addItems(twoDigits(24));
    组合框分 = unit<QComboBox>(u"组合框分", this);
    组合框分->addItems(twoDigits(60));
    组合框秒 = unit<QComboBox>(u"组合框秒", this);
    组合框秒->addItems(twoDigits(60));
    for (QComboBox* box : {组合框时, 组合框分, 组合框秒}) box->setMaxVisibleItems(12);

    标签声音提示 = unit<QLabel>(u"标签声音提示", this, QStringLiteral("声音提示："));
    编辑框声音文件 = unit<QLineEdit>(u"编辑框声音文件", this);
    编辑框声音文件->setReadOnly(true);
    按钮添加声音 = unit<QPushButton>(u"按钮添加声音", this, QStringLiteral("添加"));
    按钮默认声音 = unit<QPushButton>(u"按钮默认声音", this, QStringLiteral("默认"));
    按钮默认声音->setToolTip(QStringLiteral("改回默认铃声"));

    超级列表框闹钟 = unit<QTreeWidget>(u"超级列表框闹钟", this);
    超级列表框闹钟->setColumnCount(2);
    超级列表框闹钟->setHeaderLabels({QStringLiteral("提醒内容"), QStringLiteral("提醒类型")});
    超级列表框闹钟->setRootIsDecorated(false);
    超级列表框闹钟->setUniformRowHeights(true);
    超级列表框闹钟->setSelectionMode(QAbstractItemView::SingleSelection);
    超级列表框闹钟->setSelectionBehavior(QAbstractItemView::SelectRows);
    超级列表框闹钟->header()->setStretchLastSection(false);
    超级列表框闹钟->setColumnWidth(0, 175);
    超级列表框闹钟->setColumnWidth(1, 60);
    // Mouse events of the list arrive at its viewport, not at the list itself, so the filter sits
    // there.
    超级列表框闹钟->viewport()->installEventFilter(this);
    按钮添加闹钟设置 = unit<QPushButton>(u"按钮添加闹钟设置", this, QStringLiteral("添加"));
    按钮删除闹钟 = unit<QPushButton>(u"按钮删除闹钟", this, QStringLiteral("删除"));

    标签整点报时 = unit<QLabel>(u"标签整点报时", this, QStringLiteral("整点报时："));
    选择框是否提醒 = unit<QCheckBox>(u"选择框是否提醒", this, QStringLiteral("是否报时"));
    选择框是否声音 = unit<QCheckBox>(u"选择框是否声音", this, QStringLiteral("声音提示(默认声音)"));

    气球提示框超级列表框 = unit<BalloonTip>(u"气球提示框超级列表框", this, false);

    // The rows keep their heights and the list takes what is left; where the window leaves less
    // than they need, the page scrolls rather than squeezing them or making the window taller.
    auto* scroller = unit<QScrollArea>(u"闹钟滚动区", this);
    scroller->setFrameShape(QFrame::NoFrame);
    // The content follows the width and height of the scroll area down to its own minimum; only
    // below that does it scroll.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFocusPolicy(Qt::NoFocus);  // the keyboard goes from unit to unit, as before
    auto* content = unit<QWidget>(u"闹钟内容", scroller);
    // The units were made as children of the page; adding them to this layout makes them children
    // of `content`, so they scroll with it.
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    grid->addWidget(标签提醒类型, 0, 0);
    grid->addWidget(组合框提醒类型, 0, 1);
    grid->addWidget(标签提醒内容, 1, 0);
    grid->addWidget(编辑框提醒内容, 1, 1);
    grid->addWidget(标签提醒日期, 2, 0, Qt::AlignTop);
    grid->addWidget(高级选择夹提醒日期, 2, 1);
    grid->addWidget(标签提醒时间, 3, 0);
    auto* times = new QHBoxLayout;
    times->setSpacing(2);
    for (QComboBox* box : {组合框时, 组合框分, 组合框秒}) times->addWidget(box);
    times->addStretch(1);
    grid->addLayout(times, 3, 1);
    grid->addWidget(标签声音提示, 4, 0);
    auto* ring = new QHBoxLayout;
    ring->setSpacing(2);
    ring->addWidget(编辑框声音文件, 1);
    ring->addWidget(按钮添加声音);
    ring->addWidget(按钮默认声音);
    grid->addLayout(ring, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(按钮添加闹钟设置);
    buttons->addWidget(按钮删除闹钟);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->addWidget(超级列表框闹钟, 6, 0, 1, 2);
    // Only the list's row stretches, so spare height goes to it.
    grid->setRowStretch(6, 1);
    grid->addWidget(标签整点报时, 7, 0);
    grid->addWidget(选择框是否提醒, 7, 1);
    grid->addWidget(选择框是否声音, 8, 1);
    grid->setColumnStretch(1, 1);
    for (QPushButton* b : {按钮添加声音, 按钮添加闹钟设置, 按钮删除闹钟}) b->setFixedWidth(48);
    按钮默认声音->setFixedWidth(40);
    scroller->setWidget(content);
    // The window's own background shows through, as on the other pages.
    scroller->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroller);

    // The keyboard goes through the new alarm in the order it is filled in.
    setTabOrder(组合框提醒类型, 编辑框提醒内容);
    setTabOrder(编辑框提醒内容, 日期框提醒);
    setTabOrder(日期框提醒, 单选框每月);
    setTabOrder(单选框每月, 编辑框每月日);
    setTabOrder(编辑框每月日, 单选框月底前);
    setTabOrder(单选框月底前, 编辑框月底前天);
    setTabOrder(编辑框月底前天, 组合框时);
    setTabOrder(组合框时, 组合框分);
    setTabOrder(组合框分, 组合框秒);
    setTabOrder(组合框秒, 按钮添加闹钟设置);
    setTabOrder(按钮添加闹钟设置, 超级列表框闹钟);
    setTabOrder(超级列表框闹钟, 按钮删除闹钟);

    // Connected after the first index was set, so building the page does not run `OnTypeChanged`,
    // which moves the focus.
    connect(组合框提醒类型, &QComboBox::currentIndexChanged, this, &AlarmPage::OnTypeChanged);
    connect(单选框每月, &QRadioButton::clicked, 编辑框每月日, [this] { 编辑框每月日->setFocus(); });
    connect(单选框月底前, &QRadioButton::clicked, 编辑框月底前天,
            [this] { 编辑框月底前天->setFocus(); });
    connect(按钮添加闹钟设置, &QPushButton::clicked, this, &AlarmPage::AddAlarm);
    connect(按钮删除闹钟, &QPushButton::clicked, this, &AlarmPage::DeleteAlarm);
    connect(按钮添加声音, &QPushButton::clicked, this, &AlarmPage::ChooseRingFile);
    connect(按钮默认声音, &QPushButton::clicked, this, &AlarmPage::UseDefaultRing);
    // The signal also reports on the rings of real alarms; `RingTried` takes only the ticket of
    // its own trial.
    connect(context_.services.sound.get(), &platform::SoundOutput::ringFileOutcome, this,
            &AlarmPage::RingTried);
    // Today's date follows the clock past midnight.
    connect(&scheduler_, &AlarmScheduler::ticked, this, &AlarmPage::showToday);
    // `clicked` comes from the user only: loading the stored states stores nothing.
    connect(选择框是否提醒, &QCheckBox::clicked, this, [this](bool on) {
        选择框是否声音->setEnabled(on);
        stored(context_.settings.setChime(on));
    });
    connect(选择框是否声音, &QCheckBox::clicked, this,
            [this](bool on) { stored(context_.settings.setChimeSound(on)); });
}

// Brings the stored settings into the units. A missing ring file is dealt with first, so that
// `showRingName` at the end already shows the built-in ring.
void AlarmPage::LoadState() {
    db::GeneralSettings& settings = context_.settings;
    // A ring file gone since it was chosen: said once, and the built-in ring is used.
    const QString ring = settings.ringFilePath();
    if (!ring.isEmpty() && !QFileInfo(ring).isFile()) {
        platform::MessageBox::show(QStringLiteral("闹铃MP3文件：") + ring +
                                       QStringLiteral(" 不存在，软件将使用默认铃声！"),
                                   platform::MessageBox::defaultCaption(),
                                   platform::Icon::Information);
        settings.setRingFilePath(QString());
    }
    选择框是否提醒->setChecked(settings.chime());
    // Reads the check box set just above, so the two lines must stay in this order.
    选择框是否声音->setEnabled(选择框是否提醒->isChecked());
    选择框是否声音->setChecked(settings.chimeSound());
    日期框提醒->setDate(context_.services.clock->now().date());
    showRingName();
}

// Refreshes today's label, the time boxes, the ring name and the list. The content typed and the
// date picked for a new alarm are left as they were.
void AlarmPage::OnTabEntry() {
    组合框提醒类型->setFocus();
    // One reading of the clock for the date and the three time boxes, so they never straddle
    // a second (08:59:59 read as 08, then 00, then 00).
    const QDateTime now = context_.services.clock->now();
    showToday(now);
    // The pieces are cut by position, which needs the form HH:mm:ss: "08:59:59" gives 08, 59 and
    // 59.
    const QString time = text::FormatTimeText(now);
    组合框时->setCurrentIndex(组合框时->findText(time.left(2)));
    组合框分->setCurrentIndex(组合框分->findText(time.mid(3, 2)));
    组合框秒->setCurrentIndex(组合框秒->findText(time.right(2)));
    showRingName();
    RefillAlarmListView();
}

void AlarmPage::showToday(const QDateTime& now) {
    透明标签今天日期->setText(QStringLiteral("今天:") + text::FormatDateText(now));
}

void AlarmPage::showInRingBox(const QString& text) {
    编辑框声音文件->setText(text);
    // A name longer than the box shows its beginning; the whole of it on the pointer.
    编辑框声音文件->setCursorPosition(0);
    编辑框声音文件->setToolTip(text);
}

// Shows the ring in the settings, not one on trial, so it is also the way back from the trial
// text. The button for the default ring is enabled only while a file is set.
void AlarmPage::showRingName() {
    const QString ring = context_.settings.ringFilePath();
    showInRingBox(ring.isEmpty() ? platform::kDefaultRingName.toString()
                                 : QFileInfo(ring).fileName());
    按钮默认声音->setEnabled(!ring.isEmpty());
}

// The list is emptied before reading, so it stays empty when the read fails rather than showing
// old rows.
void AlarmPage::RefillAlarmListView() {
    超级列表框闹钟->clear();
    const std::optional<AlarmCache> rows = ReadAlarmsForList(context_.connection);
    if (!rows) return;
    for (const AlarmEntry& row : *rows) {
        auto* item = new QTreeWidgetItem(  // the list owns it
            超级列表框闹钟, QStringList{ShownContent(row.content), ShownContent(row.type)});
        // The shown text may be cut, so two long alarms can look alike; deleting and describing go
        // by this full content.
        item->setData(0, Qt::UserRole, row.content);
    }
}

// Matches the full content and takes out the first row found. Taking an item hands it to the
// caller, and the `unique_ptr` deletes it. Content that is not listed changes nothing.
void AlarmPage::RemoveListedAlarm(const QString& content) {
    for (int i = 0; i < 超级列表框闹钟->topLevelItemCount(); ++i) {
        if (contentOf(超级列表框闹钟->topLevelItem(i)) == content) {
            std::unique_ptr<QTreeWidgetItem> gone(超级列表框闹钟->takeTopLevelItem(i));
            return;
        }
    }
}

// An index without a page, such as -1 for no choice, is ignored. The date box is usable only for
// one-time alarms, and the focus moves on to the content, the next thing to fill in.
void AlarmPage::OnTypeChanged(int index) {
    if (index < 0 || index >= 高级选择夹提醒日期->count()) return;
    高级选择夹提醒日期->setCurrentIndex(index);
    日期框提醒->setEnabled(index == 0);
    编辑框提醒内容->setFocus();
}

// Checks the input from top to bottom and stops at the first problem with the focus on the field
// to correct. Only an entry that passes is put into `row` and inserted.
void AlarmPage::AddAlarm() {
    const QString content = 编辑框提醒内容->text();
    if (content.isEmpty()) {
        编辑框提醒内容->setFocus();
        tell(QStringLiteral("请先填写提醒内容！"));
        return;
    }
    const QString time =
        组合框时->currentText() + u':' + 组合框分->currentText() + u':' + 组合框秒->currentText();
    // Content must be unique because it is the key for finding and deleting. Times are compared
    // without type or date: a daily alarm at 08:00:00 also bars a monthly one at 08:00:00.
    for (const AlarmEntry& alarm : scheduler_.alarmCache()) {
        if (alarm.content == content) {
            编辑框提醒内容->setFocus();
            编辑框提醒内容->selectAll();
            tell(QStringLiteral("提醒内容请不要重复！"));
            return;
        }
        if (alarm.time == time) {
            组合框时->setFocus();
            tell(QStringLiteral("当前时间已经被设置成提醒了，请不要在同一时间提醒两次！"));
            return;
        }
    }
    std::optional<AlarmEntry> row;
    const QString type = 组合框提醒类型->currentText();
    switch (组合框提醒类型->currentIndex()) {
        case 0: {
            // A moment already past would never ring.
            const QDate date = 日期框提醒->date();
            const QDateTime now = context_.services.clock->now();
            const QDateTime due(date, QTime::fromString(time, QStringLiteral("HH:mm:ss")));
            // The clock is cut to whole seconds and the current second counts as past: at
            // 08:59:59.400 an alarm for 08:59:59 is refused and one for 09:00:00 is taken.
            if (due <= now.addMSecs(-now.time().msec())) {
                // The focus goes to the part that is wrong: the date if it lies before today,
                // otherwise the time.
                if (date < now.date())
                    日期框提醒->setFocus();
                else
                    组合框时->setFocus();
                tell(QStringLiteral("提醒时间已经过去了，请选择以后的日期和时间！"));
                return;
            }
            row = AlarmEntry{type, content, text::FormatDateText(date), time};
            break;
        }
        case 1:
            // A daily alarm has no date, so that field stays empty.
            row = AlarmEntry{type, content, QString(), time};
            break;
        case 2: {
            const bool dayOfMonth = 单选框每月->isChecked();
            QLineEdit* day = dayOfMonth ? 编辑框每月日 : 编辑框月底前天;
            // An empty day is not explained by a message; the cursor in the field has to do.
            if (day->text().isEmpty()) {
                day->setFocus();
                return;
            }
            // Stored as the rules read it; a day that never comes is refused.
            const std::optional<QString> stored =
                dayOfMonth ? StoredMonthDay(day->text()) : StoredDaysBeforeMonthEnd(day->text());
            if (!stored) {
                day->setFocus();
                day->selectAll();
                tell(dayOfMonth ? QStringLiteral("每月的日期请填写1到31之间的数字！")
                                : QStringLiteral("月底前的天数请填写0到%1之间的数字！")
                                      .arg(kMostDaysBeforeMonthEnd));
                return;
            }
            // The last field tells the two monthly kinds apart, as the stored day text may come
            // from either box.
            row = AlarmEntry{type, content, *stored, time, dayOfMonth};
            break;
        }
        // With no type chosen `row` stays empty and nothing is inserted.
        default:
            break;
    }
    if (row && !InsertAlarm(context_.connection, *row))
        tell(QStringLiteral("闹钟未能保存：") + context_.connection.lastError(),
             platform::Icon::Warning);
    // Done after a failed insert as well, so the list shows what the table really holds.
    RefillAlarmListView();
    // The scheduler works from its cache; the reload also lets the next duplicate check see the
    // new alarm.
    reloadCache();
}

// Deletes the selected alarm after asking. The row leaves the list only once the database has
// deleted it; on failure it stays and the reason is shown. The scheduler's cache is reloaded in
// both cases.
void AlarmPage::DeleteAlarm() {
    const QList<QTreeWidgetItem*> selected = 超级列表框闹钟->selectedItems();
    if (selected.isEmpty()) {
        tell(QStringLiteral("请先选择需要删除的提醒设置！"), platform::Icon::Warning);
        reloadCache();
        return;
    }
    // Copied out now, because the item is destroyed further down.
    const QString content = contentOf(selected.first());
    // Enter keeps the alarm: nothing is deleted by one keystroke.
    if (platform::MessageBox::ask(
            QStringLiteral("确定要删除提醒“") + ShownContent(content) + QStringLiteral("”吗？"),
            platform::MessageBox::defaultCaption(), platform::Buttons::YesNo,
            platform::Answer::No) != platform::Answer::Yes)
        return;
    // The namespace is needed: without it the name would mean this method, not the function that
    // works on the table.
    if (alarms::DeleteAlarm(context_.connection, content)) {
        // A repeat may have been asked for in the alarm's box, so it is cancelled by the same
        // content.
        scheduler_.cancelRepeats(content);
        const int row = 超级列表框闹钟->indexOfTopLevelItem(selected.first());
        // The list gives up the item here, and the `unique_ptr` deletes it at the end of the
        // block.
        std::unique_ptr<QTreeWidgetItem> gone(超级列表框闹钟->takeTopLevelItem(row));
        // The list picks a neighbour as its current row; the next 删除 must not find it chosen.
        超级列表框闹钟->setCurrentItem(nullptr);
        超级列表框闹钟->clearSelection();
        气球提示框超级列表框->hide();  // it may describe the alarm just deleted
    } else {
        tell(QStringLiteral("闹钟未能删除：") + context_.connection.lastError(),
             platform::Icon::Warning);
    }
    reloadCache();
}

void AlarmPage::reloadCache() { scheduler_.ReloadAlarmCache(); }

// Reads the alarm from the table by its full content, not from the list or the cache. Does nothing
// when no row is selected, the row is gone, or its type is unknown.
void AlarmPage::DescribeSelectedAlarm(QPoint pointer) {
    const QList<QTreeWidgetItem*> selected = 超级列表框闹钟->selectedItems();
    if (selected.isEmpty()) return;
    const std::optional<AlarmEntry> row =
        FindAlarm(context_.connection, contentOf(selected.first()));
    if (!row) return;  // gone from the table meanwhile
    const QString description = DescribeAlarm(selected.first()->text(1), *row);
    if (description.isEmpty()) return;
    // The font tag is left open on purpose: `BalloonMarkupToHtml` puts the plain text inside it
    // and closes it at the end, so the description is red and a "<" in it stays text. The balloon
    // stands 50 pixels right of the pointer.
    气球提示框超级列表框->showBalloon(QStringLiteral("<font color=red>"), description,
                                      pointer + QPoint(50, 0), kDescriptionMs);
}

// Waits for the release because the press has selected the row by then. The event is passed on, so
// the list still handles it as usual.
bool AlarmPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == 超级列表框闹钟->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            DescribeSelectedAlarm(mouse->globalPosition().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

// The dialog is made on first use and kept, so its signal is connected just once. `open` returns
// at once; the choice arrives in `RingFileChosen`.
void AlarmPage::ChooseRingFile() {
    if (!通用对话框) {
        通用对话框 = unit<QFileDialog>(u"通用对话框", this);
        // Qt's own dialog: Chinese like the rest of the program, whatever the desktop.
        通用对话框->setOption(QFileDialog::DontUseNativeDialog);
        通用对话框->setWindowTitle(QStringLiteral("选择闹铃声音文件"));
        通用对话框->setFileMode(QFileDialog::ExistingFile);
        通用对话框->setAcceptMode(QFileDialog::AcceptOpen);
        通用对话框->setNameFilters(
            {QStringLiteral("声音文件(*.mp3 *.wav *.mid *.midi)"), QStringLiteral("MP3文件(*.mp3)"),
             QStringLiteral("WAV文件(*.wav)"), QStringLiteral("MIDI文件(*.mid *.midi)")});
        通用对话框->setDefaultSuffix(QStringLiteral("mp3"));
        connect(通用对话框, &QFileDialog::finished, this, &AlarmPage::RingFileChosen);
    }
    // Set on each opening, so the dialog starts at the desktop and not in the folder of the last
    // choice.
    通用对话框->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    通用对话框->open();
}

void AlarmPage::RingFileChosen(int result) {
    // A ring being tried out, or still playing, ends either way.
    dropTrial();
    context_.services.sound->stopAll();
    const QStringList chosen = 通用对话框->selectedFiles();
    if (result == QDialog::Accepted && !chosen.isEmpty()) TryRingFile(chosen.first());
}

// Starts a trial and leaves the setting alone; the ring box shows the trial until `RingTried` or
// `dropTrial` ends it.
void AlarmPage::TryRingFile(const QString& path) {
    // What can be told at once is told at once; whether it decodes, the player says.
    const platform::RingFileCheck check = platform::CheckRingFile(path);
    if (!check.problem.isEmpty()) return refuseRing(path, check.problem);
    trialPath_ = path;
    trialTicket_ = context_.services.sound->playRingFile(path, kTrialMs);
    showInRingBox(QStringLiteral("正在试听：") + QFileInfo(path).fileName());
}

void AlarmPage::RingTried(int ticket, platform::RingOutcome outcome, const QString& reason) {
    // Ticket 0 means no trial is running, so it must not match a report that carries 0.
    if (ticket == 0 || ticket != trialTicket_) return;
    // Copied first, since `dropTrial` clears the path.
    const QString path = trialPath_;
    dropTrial();
    switch (outcome) {
        case platform::RingOutcome::Plays:
            // Only here does a chosen file become the ring. `dropTrial` has just put the old name
            // back, so the name is shown again after storing.
            stored(context_.settings.setRingFilePath(path));
            showRingName();
            break;
        case platform::RingOutcome::Fails:
            refuseRing(path, reason);
            break;
        case platform::RingOutcome::Interrupted:
            tell(QStringLiteral("试听被打断，铃声没有改变，请重新选择。"));
            break;
    }
}

// The setting was not touched, so showing the ring name brings back the ring still in use.
void AlarmPage::refuseRing(const QString& path, const QString& reason) {
    showRingName();
    tell(QStringLiteral("铃声文件“") + QFileInfo(path).fileName() + QStringLiteral("”无法播放：") +
             reason + QStringLiteral("。\r\n铃声没有改变。"),
         platform::Icon::Warning);
}

// Forgets the trial so that its outcome is ignored from now on, and restores the ring's name. It
// stops no sound; callers that want silence call `stopAll` after it. Without a trial it does
// nothing.
void AlarmPage::dropTrial() {
    if (trialTicket_ == 0) return;
    trialTicket_ = 0;
    trialPath_.clear();
    showRingName();
}

// The trial goes first, as in `RingFileChosen`: a late report that the file plays would otherwise
// store it over the default. An empty path stands for the built-in ring.
void AlarmPage::UseDefaultRing() {
    dropTrial();
    context_.services.sound->stopAll();
    stored(context_.settings.setRingFilePath(QString()));
    showRingName();
}

// Takes the result of a settings write and speaks up only on failure, with the reason the settings
// give.
void AlarmPage::stored(bool ok) {
    if (!ok) platform::MessageBox::tellNotSaved(context_.settings.lastError());
}

}  // namespace alarms
