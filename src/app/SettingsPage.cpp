#include "app/SettingsPage.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/HotKeyChoice.h"
#include "db/Database.h"
#include "platform/ui/MessageBox.h"

namespace {

template <typename T, typename... Args>
T* unit(const char* name, QWidget* parent, Args&&... args) {
    auto* w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

QGridLayout* groupGrid(QGroupBox* group) {
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(8, 9, 8, 5);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    return grid;
}

QLabel* noteLabel(const char* name, const QString& text, QWidget* parent) {
    auto* label = unit<QLabel>(name, parent, text);
    label->setStyleSheet(QStringLiteral("color: #50637a;"));
    return label;
}

}  // namespace

SettingsPage::SettingsPage(db::Database& db, QWidget* parent) : QWidget(parent), db_(db) {
    // The hot key.
    分组框快捷键 = unit<QGroupBox>("分组框快捷键", this, QStringLiteral("默认快捷键"));
    标签默认热键 = unit<QLabel>("标签默认热键", 分组框快捷键, QStringLiteral("默认：~"));
    功能键组合框 = unit<QComboBox>("功能键组合框", 分组框快捷键);
    功能键组合框->addItems(app::ModifierItems());
    功能键组合框->setCurrentIndex(-1);
    功能键组合框->setPlaceholderText(QStringLiteral("无"));  // nothing chosen counts as 无
    标签加号 = unit<QLabel>("标签加号", 分组框快捷键, QStringLiteral("+"));
    主热键组合框 = unit<QComboBox>("主热键组合框", 分组框快捷键);
    主热键组合框->addItems(app::KeyItems(QString()));
    主热键组合框->setCurrentIndex(0);
    主热键组合框->setPlaceholderText(QStringLiteral("~"));
    保存热键 = unit<QPushButton>("保存热键", 分组框快捷键, QStringLiteral("热键设置"));
    标签热键说明 =
        noteLabel("标签热键说明", QStringLiteral("通过快捷键显示或隐藏软件窗口！"), 分组框快捷键);
    for (QComboBox* box : {功能键组合框, 主热键组合框}) {
        box->setMinimumContentsLength(4);
        box->installEventFilter(this);
    }
    QGridLayout* keys = groupGrid(分组框快捷键);
    keys->addWidget(标签默认热键, 0, 0);
    keys->addWidget(功能键组合框, 0, 1);
    keys->addWidget(标签加号, 0, 2);
    keys->addWidget(主热键组合框, 0, 3);
    keys->addWidget(保存热键, 0, 4);
    keys->addWidget(标签热键说明, 1, 0, 1, 5);
    keys->setColumnStretch(1, 1);
    keys->setColumnStretch(3, 1);

    // Always on top.
    分组框是否最前 = unit<QGroupBox>("分组框是否最前", this, QStringLiteral("软件是否保持最前"));
    标签是否最前 =
        unit<QLabel>("标签是否最前", 分组框是否最前, QStringLiteral("软件窗口总在最前："));
    选择框是否最前 = unit<QCheckBox>("选择框是否最前", 分组框是否最前, QStringLiteral("是否最前"));
    QGridLayout* top = groupGrid(分组框是否最前);
    top->addWidget(标签是否最前, 0, 0);
    top->addWidget(选择框是否最前, 0, 1);
    top->setColumnStretch(1, 1);

    // The alarm's message box.
    分组框闹铃信息框 =
        unit<QGroupBox>("分组框闹铃信息框", this, QStringLiteral("闹铃提醒显示信息框"));
    标签闹铃信息框 =
        unit<QLabel>("标签闹铃信息框", 分组框闹铃信息框, QStringLiteral("闹铃提醒信息框："));
    选择框闹铃信息框 =
        unit<QCheckBox>("选择框闹铃信息框", 分组框闹铃信息框, QStringLiteral("是否显示"));
    标签闹铃说明 = noteLabel(
        "标签闹铃说明", QStringLiteral("说明：闹铃提醒时显示信息框再次提醒您！"), 分组框闹铃信息框);
    QGridLayout* alarm = groupGrid(分组框闹铃信息框);
    alarm->addWidget(标签闹铃信息框, 0, 0);
    alarm->addWidget(选择框闹铃信息框, 0, 1);
    alarm->addWidget(标签闹铃说明, 1, 0, 1, 2);
    alarm->setColumnStretch(1, 1);

    // What a copy puts on the clipboard.
    分组框复制选项 = unit<QGroupBox>("分组框复制选项", this, QStringLiteral("复制选项"));
    标签复制商品名称 =
        unit<QLabel>("标签复制商品名称", 分组框复制选项, QStringLiteral("是否复制商品名称："));
    是否选择商品名称 =
        unit<QCheckBox>("是否选择商品名称", 分组框复制选项, QStringLiteral("商品名称（可选）"));
    标签复制商品网址 =
        unit<QLabel>("标签复制商品网址", 分组框复制选项, QStringLiteral("是否复制商品网址："));
    // The link is always copied; the box only says so.
    复制商品网址 =
        unit<QCheckBox>("复制商品网址", 分组框复制选项, QStringLiteral("商品网址（必须）"));
    复制商品网址->setChecked(true);
    QGridLayout* copy = groupGrid(分组框复制选项);
    copy->addWidget(标签复制商品名称, 0, 0);
    copy->addWidget(是否选择商品名称, 0, 1);
    copy->addWidget(标签复制商品网址, 1, 0);
    copy->addWidget(复制商品网址, 1, 1);
    copy->setColumnStretch(1, 1);

    // The desktop clock's settings live on their own page.
    分组框显示时间 =
        unit<QGroupBox>("分组框显示时间", this, QStringLiteral("显示日期时间窗口（附加功能）"));
    按钮显示时间设置 =
        unit<QPushButton>("按钮显示时间设置", 分组框显示时间, QStringLiteral("进入设置窗口"));
    QGridLayout* clock = groupGrid(分组框显示时间);
    clock->addWidget(按钮显示时间设置, 0, 0);
    clock->setColumnStretch(1, 1);

    // Group titles sit on the frame line, as on a classic dialog: the page holds five groups
    // in a small window.
    setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid #b4c9e4; border-radius: 4px; margin-top: 8px;"
        " background: #f8fbfe; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 8px; padding: 0 3px; color: #1a5fb4; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 3, 5, 4);
    layout->setSpacing(4);
    for (QGroupBox* group :
         {分组框快捷键, 分组框是否最前, 分组框闹铃信息框, 分组框复制选项, 分组框显示时间})
        layout->addWidget(group);
    layout->addStretch(1);

    // `clicked` comes from the user only: loading the stored states with setChecked stores
    // nothing.
    connect(保存热键, &QPushButton::clicked, this, &SettingsPage::SaveHotKey);
    connect(选择框是否最前, &QCheckBox::clicked, this, [this](bool on) {
        Q_EMIT alwaysOnTopChosen(on);
        store("是否最前", on);
    });
    connect(是否选择商品名称, &QCheckBox::clicked, this,
            [this](bool on) { store("是否选择商品名称", on); });
    connect(选择框闹铃信息框, &QCheckBox::clicked, this,
            [this](bool on) { store("闹铃信息框", on); });
}

void SettingsPage::store(const char* column, bool on) {
    db_.ExecuteSql(QStringLiteral("update 设置 set ") + QString::fromUtf8(column) +
                   (on ? QStringLiteral("=1") : QStringLiteral("=0")));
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
        if (watched == 功能键组合框) refill(功能键组合框, app::ModifierItems());
        if (watched == 主热键组合框)
            refill(主热键组合框, app::KeyItems(功能键组合框->currentText()));
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsPage::showSavedHotKey(const QString& modifierCode, const QString& keyCode) {
    bool modOk = false, keyOk = false;
    const int mod = modifierCode.toInt(&modOk);
    const int key = keyCode.toInt(&keyOk);
    const std::optional<QString> modText = modOk ? app::ModifierTextFor(mod) : std::nullopt;
    const std::optional<QString> keyText = keyOk ? app::KeyTextFor(key) : std::nullopt;
    if (!modText || !keyText) return;
    HotKeyModifier = QString::number(mod);
    HotKeyCode = QString::number(key);
    // The key list still holds every key here (it is refilled when opened), so a saved Alt + ~
    // shows as it was saved.
    功能键组合框->setCurrentIndex(static_cast<int>(功能键组合框->findText(*modText)));
    主热键组合框->setCurrentIndex(static_cast<int>(主热键组合框->findText(*keyText)));
}

void SettingsPage::SaveHotKey() {
    if (std::optional<QString> code = app::ModifierCodeFor(功能键组合框->currentText()))
        HotKeyModifier = *code;
    if (std::optional<QString> code = app::KeyCodeFor(主热键组合框->currentText()))
        HotKeyCode = *code;
    db_.ExecuteSql(QStringLiteral("update 设置 set 功能键=?"), {HotKeyModifier});
    db_.ExecuteSql(QStringLiteral("update 设置 set 主热键=?"), {HotKeyCode});

    const int mod = HotKeyModifier.toInt();
    const int key = HotKeyCode.toInt();
    const QString problem =
        registerHotKey_ ? registerHotKey_(mod, key) : QStringLiteral("无法注册热键。");
    if (problem.isEmpty()) {
        platform::MessageBox::show(QStringLiteral("热键设置成功"), QStringLiteral("成功!"),
                                   platform::Icon::Information);
    } else {
        // A key the system refused does not work: saying it does would leave the user
        // pressing a dead key.
        platform::MessageBox::show(QStringLiteral("热键“") + app::HotKeyName(mod, key) +
                                       QStringLiteral("”设置失败：") + problem,
                                   platform::MessageBox::defaultCaption(), platform::Icon::Warning);
    }
}
