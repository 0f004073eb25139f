#include "settings/ui/SettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "db/Settings.h"
#include "feature/Feature.h"
#include "platform/Autostart.h"
#include "platform/Services.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/Units.h"
#include "settings/HotKeyChoice.h"
#include "settings/ui/RestoreDialog.h"

namespace settings {

namespace {

using platform::unit;

QGridLayout* groupGrid(QGroupBox* group) {
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 8, 6, 3);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(2);
    return grid;
}

// A note under its group's choices: in a font wider than this system's it goes on to a second
// line rather than widening the window or being cut.
QLabel* noteLabel(const char16_t* name, const QString& text, QWidget* parent) {
    auto* label = unit<QLabel>(name, parent, text);
    label->setStyleSheet(QStringLiteral("color: #50637a;"));
    label->setWordWrap(true);
    return label;
}

}  // namespace

SettingsPage::SettingsPage(feature::Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    // The hot key.
    分组框快捷键 = unit<QGroupBox>(u"分组框快捷键", this, QStringLiteral("默认快捷键"));
    标签默认热键 = unit<QLabel>(u"标签默认热键", 分组框快捷键, QStringLiteral("默认：~"));
    功能键组合框 = unit<QComboBox>(u"功能键组合框", 分组框快捷键);
    功能键组合框->addItems(ModifierItems());
    功能键组合框->setCurrentIndex(-1);
    功能键组合框->setPlaceholderText(QStringLiteral("无"));  // nothing chosen counts as 无
    标签加号 = unit<QLabel>(u"标签加号", 分组框快捷键, QStringLiteral("+"));
    主热键组合框 = unit<QComboBox>(u"主热键组合框", 分组框快捷键);
    主热键组合框->addItems(KeyItems(QString()));
    主热键组合框->setCurrentIndex(0);
    主热键组合框->setPlaceholderText(QStringLiteral("~"));
    保存热键 = unit<platform::TextButton>(u"保存热键", 分组框快捷键, QStringLiteral("热键设置"));
    // The key marked ~ is grabbed from every program (` and ~ alike); some users' work needs it.
    选择框波浪键热键 =
        unit<QCheckBox>(u"选择框波浪键热键", 分组框快捷键, QStringLiteral("启用“~”键"));
    选择框波浪键热键->setChecked(true);
    选择框波浪键热键->setToolTip(
        QStringLiteral("勾选时，键盘左上角的 ~ 键随时显示或隐藏本软件。如果您在其他程序中需要输入"
                       " ~ 或 `，请取消勾选，改用上面设置的热键或托盘图标。"));
    标签热键说明 =
        noteLabel(u"标签热键说明", QStringLiteral("通过快捷键显示或隐藏软件窗口！"), 分组框快捷键);
    for (QComboBox* box : {功能键组合框, 主热键组合框}) {
        // As wide as the longest choice: the row has no room to spare.
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->installEventFilter(this);
    }
    QGridLayout* keys = groupGrid(分组框快捷键);
    keys->addWidget(标签默认热键, 0, 0);
    keys->addWidget(功能键组合框, 0, 1);
    keys->addWidget(标签加号, 0, 2);
    keys->addWidget(主热键组合框, 0, 3);
    keys->addWidget(保存热键, 0, 4);
    keys->addWidget(选择框波浪键热键, 1, 0, 1, 5);
    keys->addWidget(标签热键说明, 2, 0, 1, 5);
    keys->setColumnStretch(1, 1);
    keys->setColumnStretch(3, 1);

    // Always on top.
    分组框是否最前 = unit<QGroupBox>(u"分组框是否最前", this, QStringLiteral("软件是否保持最前"));
    标签是否最前 =
        unit<QLabel>(u"标签是否最前", 分组框是否最前, QStringLiteral("软件窗口总在最前："));
    选择框是否最前 = unit<QCheckBox>(u"选择框是否最前", 分组框是否最前, QStringLiteral("是否最前"));
    // Starting with the desktop session sits with the window's other habits.
    标签开机自动启动 =
        unit<QLabel>(u"标签开机自动启动", 分组框是否最前, QStringLiteral("登录系统时启动："));
    选择框开机自动启动 =
        unit<QCheckBox>(u"选择框开机自动启动", 分组框是否最前, QStringLiteral("开机自动启动"));
    QGridLayout* top = groupGrid(分组框是否最前);
    top->addWidget(标签是否最前, 0, 0);
    top->addWidget(选择框是否最前, 0, 1);
    top->addWidget(标签开机自动启动, 1, 0);
    top->addWidget(选择框开机自动启动, 1, 1);
    top->setColumnStretch(1, 1);

    // The alarm's message box.
    分组框闹铃信息框 =
        unit<QGroupBox>(u"分组框闹铃信息框", this, QStringLiteral("闹铃提醒显示信息框"));
    标签闹铃信息框 =
        unit<QLabel>(u"标签闹铃信息框", 分组框闹铃信息框, QStringLiteral("闹铃提醒信息框："));
    选择框闹铃信息框 =
        unit<QCheckBox>(u"选择框闹铃信息框", 分组框闹铃信息框, QStringLiteral("是否显示"));
    标签闹铃说明 =
        noteLabel(u"标签闹铃说明", QStringLiteral("说明：闹铃提醒时显示信息框再次提醒您！"),
                  分组框闹铃信息框);
    QGridLayout* alarm = groupGrid(分组框闹铃信息框);
    alarm->addWidget(标签闹铃信息框, 0, 0);
    alarm->addWidget(选择框闹铃信息框, 0, 1);
    alarm->addWidget(标签闹铃说明, 1, 0, 1, 2);
    alarm->setColumnStretch(1, 1);

    // What a copy puts on the clipboard.
    分组框复制选项 = unit<QGroupBox>(u"分组框复制选项", this, QStringLiteral("查找与复制"));
    标签复制商品名称 =
        unit<QLabel>(u"标签复制商品名称", 分组框复制选项, QStringLiteral("是否复制商品名称："));
    是否选择商品名称 =
        unit<QCheckBox>(u"是否选择商品名称", 分组框复制选项, QStringLiteral("商品名称（可选）"));
    标签复制商品网址 =
        unit<QLabel>(u"标签复制商品网址", 分组框复制选项, QStringLiteral("是否复制商品网址："));
    // The link is always copied; the box only says so, and cannot be unticked.
    复制商品网址 =
        unit<QCheckBox>(u"复制商品网址", 分组框复制选项, QStringLiteral("商品网址（必须）"));
    复制商品网址->setChecked(true);
    复制商品网址->setEnabled(false);
    // In a font wider than this system's, the captions go on to a second line: the boxes beside
    // them cannot.
    for (QLabel* label : {标签复制商品名称, 标签复制商品网址}) label->setWordWrap(true);
    QGridLayout* copy = groupGrid(分组框复制选项);
    copy->addWidget(标签复制商品名称, 0, 0);
    copy->addWidget(是否选择商品名称, 0, 1);
    copy->addWidget(标签复制商品网址, 1, 0);
    copy->addWidget(复制商品网址, 1, 1);
    // How the finder reads what is typed: every common reading of a hanzi and full pinyin, or the
    // stored initials alone.
    选择框拼音智能匹配 = unit<QCheckBox>(u"选择框拼音智能匹配", 分组框复制选项,
                                         QStringLiteral("拼音智能匹配（多音字、全拼）"));
    copy->addWidget(选择框拼音智能匹配, 2, 0, 1, 2);
    copy->setColumnStretch(1, 1);

    // The desktop clock's settings live on their own page.
    分组框显示时间 =
        unit<QGroupBox>(u"分组框显示时间", this, QStringLiteral("显示日期时间窗口（附加功能）"));
    按钮显示时间设置 =
        unit<QPushButton>(u"按钮显示时间设置", 分组框显示时间, QStringLiteral("进入设置窗口"));
    QGridLayout* clock = groupGrid(分组框显示时间);
    clock->addWidget(按钮显示时间设置, 0, 0);
    clock->setColumnStretch(1, 1);

    // The catalogue's backups, kept beside the database. The page is full: the button shares
    // the last row with the clock's group and takes no height of its own.
    按钮恢复备份 = unit<QToolButton>(u"按钮恢复备份", this);
    按钮恢复备份->setText(QStringLiteral("恢复备份…"));
    按钮恢复备份->setToolButtonStyle(Qt::ToolButtonTextOnly);
    按钮恢复备份->setToolTip(
        QStringLiteral("恢复商品数据的备份。删除全部商品、全新导入网店之前，以及每天第一次启动时，"
                       "都会自动备份数据库，保留最近10份。"));

    // Group titles sit on the frame line, as on a classic dialog: the page holds five groups
    // in a small window.
    setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid #b4c9e4; border-radius: 4px; margin-top: 8px;"
        " background: #f8fbfe; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 8px; padding: 0 3px; color: #1a5fb4; }"
        "QCheckBox { padding: 0px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 2, 5, 2);
    layout->setSpacing(2);
    for (QGroupBox* group : {分组框快捷键, 分组框是否最前, 分组框闹铃信息框, 分组框复制选项})
        layout->addWidget(group);
    auto* lastRow = new QHBoxLayout;
    lastRow->setSpacing(4);
    lastRow->addWidget(分组框显示时间, 1);
    // Level with the clock group's button, above the group's bottom margin and frame.
    auto* backupColumn = new QVBoxLayout;
    backupColumn->addStretch(1);
    backupColumn->addWidget(按钮恢复备份);
    backupColumn->addSpacing(6);
    lastRow->addLayout(backupColumn);
    layout->addLayout(lastRow);
    layout->addStretch(1);

    // The desktop may answer for the hot key after the page is made.
    标签热键说明->setTextFormat(Qt::RichText);
    if (platform::HotKeyService* hotKey = context_.services.hotKey.get()) {
        connect(hotKey, &platform::HotKeyService::reachChanged, this,
                &SettingsPage::ShowHotKeyReach);
        connect(标签热键说明, &QLabel::linkActivated, this, [hotKey] {
            platform::MessageBox::show(hotKey->frontOnlyReason(), QStringLiteral("提示"),
                                       platform::Icon::Information);
        });
    }
    ShowHotKeyReach();

    // `clicked` comes from the user only: loading the stored states with setChecked stores
    // nothing.
    db::GeneralSettings& settings = context_.settings;
    connect(保存热键, &QPushButton::clicked, this, &SettingsPage::SaveHotKey);
    connect(选择框波浪键热键, &QCheckBox::clicked, this, &SettingsPage::SetTildeHotKey);
    connect(按钮恢复备份, &QToolButton::clicked, this, &SettingsPage::OpenRestoreDialog);
    connect(选择框是否最前, &QCheckBox::clicked, this, [this, &settings](bool on) {
        context_.shell.setAlwaysOnTop(on);
        stored(settings.setAlwaysOnTop(on));
    });
    connect(选择框开机自动启动, &QCheckBox::clicked, this, [this](bool on) {
        platform::Autostart autostart;
        if (autostart.setEnabled(on)) return;
        // The box shows what is really there, not what was asked for.
        选择框开机自动启动->setChecked(autostart.isEnabled());
        platform::MessageBox::show((on ? QStringLiteral("无法设置开机自动启动：")
                                       : QStringLiteral("无法取消开机自动启动：")) +
                                       autostart.location(),
                                   platform::MessageBox::defaultCaption(), platform::Icon::Warning);
    });
    connect(选择框拼音智能匹配, &QCheckBox::clicked, this,
            [this, &settings](bool on) { stored(settings.setSmartPinyin(on)); });
    connect(是否选择商品名称, &QCheckBox::clicked, this,
            [this, &settings](bool on) { stored(settings.setCopyProductName(on)); });
    connect(选择框闹铃信息框, &QCheckBox::clicked, this,
            [this, &settings](bool on) { stored(settings.setAlarmMessageBox(on)); });
    // The desktop clock's settings have a page of their own.
    connect(按钮显示时间设置, &QPushButton::clicked, this, [this] {
        context_.shell.showPage(feature::Page::ClockSettings, feature::ShowReason::Navigation);
    });
}

void SettingsPage::OpenRestoreDialog() {
    if (auto* open = findChild<RestoreDialog*>(QStringLiteral("恢复备份窗口"))) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new RestoreDialog(context_, this);
    dialog->setObjectName(QStringLiteral("恢复备份窗口"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
}

void SettingsPage::ShowHotKeyReach() {
    const platform::HotKeyService* hotKey = context_.services.hotKey.get();
    const QString frontOnly = hotKey ? hotKey->frontOnlyReason() : QString();
    const QString desktopKey = hotKey ? hotKey->desktopTrigger() : QString();
    if (!frontOnly.isEmpty()) {
        标签热键说明->setText(
            QStringLiteral("快捷键仅当澜舟窗口在最前时有效，<a href=\"#\">详情</a>"));
        标签热键说明->setToolTip(frontOnly);
    } else if (!desktopKey.isEmpty()) {
        标签热键说明->setText(QStringLiteral("桌面快捷键“") + desktopKey.toHtmlEscaped() +
                              QStringLiteral("”显示或隐藏软件窗口！"));
        标签热键说明->setToolTip(
            QStringLiteral("这个按键由桌面管理，可以在桌面的快捷键设置中修改。"));
    } else {
        标签热键说明->setText(QStringLiteral("通过快捷键显示或隐藏软件窗口！"));
        标签热键说明->setToolTip(QString());
    }
}

void SettingsPage::LoadState() {
    const db::GeneralSettings& settings = context_.settings;
    选择框是否最前->setChecked(settings.alwaysOnTop());
    选择框拼音智能匹配->setChecked(settings.smartPinyin());
    选择框开机自动启动->setChecked(platform::Autostart().isEnabled());
    是否选择商品名称->setChecked(settings.copyProductName());
    选择框闹铃信息框->setChecked(settings.alarmMessageBox());
    选择框波浪键热键->setChecked(settings.tildeHotKey());
    // A stored key the lists offer is shown as it was saved (an Alt + ~ too: the key list is
    // refilled only when it is opened). One that would block typing was not taken at start-up.
    const std::optional<db::HotKey> saved = settings.savedHotKey();
    if (!saved || saved->misuse() != db::HotKey::Misuse::None) return;
    const std::optional<QString> modText = ModifierTextFor(saved->modifiers);
    const std::optional<QString> keyText = KeyTextFor(saved->key);
    if (!modText || !keyText) return;
    hotKey_ = *saved;
    功能键组合框->setCurrentIndex(static_cast<int>(功能键组合框->findText(*modText)));
    主热键组合框->setCurrentIndex(static_cast<int>(主热键组合框->findText(*keyText)));
}

void SettingsPage::stored(bool ok) {
    if (!ok) platform::MessageBox::tellNotSaved(context_.settings.lastError());
}

void SettingsPage::refill(QComboBox* box, const QStringList& items) {
    // The choice already made stays chosen when the new list still offers it.
    const QString chosen = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(static_cast<int>(items.indexOf(chosen)));
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == 功能键组合框) refill(功能键组合框, ModifierItems());
        if (watched == 主热键组合框) refill(主热键组合框, KeyItems(功能键组合框->currentText()));
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsPage::SaveHotKey() {
    db::HotKey wanted = hotKey_;
    if (std::optional<QString> code = ModifierCodeFor(功能键组合框->currentText()))
        wanted.modifiers = code->toInt();
    if (std::optional<QString> code = KeyCodeFor(主热键组合框->currentText()))
        wanted.key = code->toInt();
    const auto refuse = [&wanted](const QString& why) {
        platform::MessageBox::show(
            QStringLiteral("热键“") + wanted.name() + QStringLiteral("”设置失败：") + why,
            platform::MessageBox::defaultCaption(), platform::Icon::Warning);
    };
    if (const QString why = wanted.misuseReason(); !why.isEmpty()) {
        refuse(why + u'。');
        return;
    }
    if (wanted.isStandard() && !选择框波浪键热键->isChecked()) {
        refuse(QStringLiteral("“~”键已停用，要使用它，请勾选“启用“~”键”。"));
        return;
    }
    // The new key first, so that a refusal leaves the one in force working (taking a key held
    // already is no change).
    if (const QString problem = context_.shell.registerHotKey(wanted); !problem.isEmpty()) {
        // A key the system refused does not work: saying it does would leave the user pressing
        // a dead key.
        refuse(problem);
        return;
    }
    if (hotKey_ != wanted && !hotKey_.isStandard()) context_.shell.releaseHotKey(hotKey_);
    hotKey_ = wanted;
    if (!context_.settings.setSavedHotKey(hotKey_)) {
        // It works for now, but the next start will not know it.
        platform::MessageBox::show(
            QStringLiteral("热键“") + hotKey_.name() +
                QStringLiteral("”已生效，但未能保存，下次启动需要重新设置：") +
                context_.settings.lastError(),
            platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        return;
    }
    platform::MessageBox::show(QStringLiteral("热键设置成功"), QStringLiteral("成功!"),
                               platform::Icon::Information);
}

void SettingsPage::SetTildeHotKey(bool on) {
    const db::HotKey tilde;
    if (on) {
        if (const QString problem = context_.shell.registerHotKey(tilde); !problem.isEmpty()) {
            // The box shows what is in force.
            选择框波浪键热键->setChecked(false);
            platform::MessageBox::show(QStringLiteral("“~”键无法启用：") + problem,
                                       platform::MessageBox::defaultCaption(),
                                       platform::Icon::Warning);
            return;
        }
    } else {
        context_.shell.releaseHotKey(tilde);
    }
    stored(context_.settings.setTildeHotKey(on));
}

}  // namespace settings
