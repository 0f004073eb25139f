// The hot key through the desktop's GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts,
// interface version 1 and later). Every portal call answers with the path of a request object,
// whose Response signal carries the real answer once the desktop (and perhaps the user) has
// decided: the program subscribes to the path it expects before it calls, as the portal's
// documentation asks, and follows the path the call returns if that is another.
#include "platform/portal/PortalHotKey.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

namespace platform {

namespace {

// a(sa{sv}): shortcut id and its properties, as BindShortcuts takes and Response gives them.
using PortalShortcut = std::pair<QString, QVariantMap>;
using PortalShortcuts = QList<PortalShortcut>;

constexpr int kStandardKey = 192;  // the key marked ~

// Errors that say there is no such portal (or no such call) rather than "no".
bool meansAbsent(const QDBusError& error) {
    switch (error.type()) {
        case QDBusError::ServiceUnknown:
        case QDBusError::UnknownObject:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownMethod:
        case QDBusError::UnknownProperty:
        case QDBusError::NoServer:
        case QDBusError::Disconnected:
        case QDBusError::Timeout:
        case QDBusError::NoReply:
            return true;
        default:
            return false;
    }
}

QString senderPathElement(const QDBusConnection& bus) {
    QString sender = bus.baseService();
    if (sender.startsWith(u':')) sender.remove(0, 1);
    return sender.replace(u'.', u'_');
}

QString newToken() {
    return QStringLiteral("lanzhou%1").arg(QRandomGenerator::global()->generate());
}

QString pathOf(const QVariant& value) {
    // The session handle comes as a string (as the portal's documentation admits), a newer
    // portal may give an object path.
    if (value.canConvert<QDBusObjectPath>() && value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

template <typename T>
T fromArgument(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<T>(value.value<QDBusArgument>());
    return value.value<T>();
}

// How the user starts the show-or-hide from a desktop's own shortcut: by name where the program
// is the one on PATH, by its whole path otherwise (a copy unpacked somewhere).
QString toggleCommand() {
    const QString self = QCoreApplication::applicationFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("lanzhou"));
    if (!self.isEmpty() && !onPath.isEmpty() &&
        QFileInfo(onPath).canonicalFilePath() == QFileInfo(self).canonicalFilePath())
        return QStringLiteral("lanzhou --toggle");
    if (self.isEmpty()) return QStringLiteral("lanzhou --toggle");
    const QString path = QDir::toNativeSeparators(self);
    return (path.contains(u' ') ? u'"' + path + u'"' : path) + QStringLiteral(" --toggle");
}

QString frontOnlyText(const QString& why) {
    return why + QStringLiteral("快捷键只在澜舟的窗口位于最前面时有效。\n\n") +
           QStringLiteral(
               "要在任何时候显示或隐藏澜舟，请在桌面的快捷键设置中添加一个自定义快捷键，"
               "命令填写：\n") +
           toggleCommand() +
           QStringLiteral(
               "\n\nGNOME：设置 → 键盘 → 查看及自定义快捷键 → 自定义快捷键 → "
               "添加快捷键。\n"
               "KDE Plasma：系统设置 → 快捷键 → 添加新的 → 命令或脚本"
               "（Plasma 5：自定义快捷键 → 编辑 → 新建 → 全局快捷键 → 命令/URL）。");
}

}  // namespace

QString ToggleShortcutDescription() { return QStringLiteral("显示或隐藏澜舟"); }

QString PortalTrigger(int modifiers, int virtualKey) {
    QString key;
    if (virtualKey == kStandardKey) {
        key = QStringLiteral("grave");
    } else if (virtualKey >= '0' && virtualKey <= '9') {
        key = QChar(virtualKey);
    } else if (virtualKey >= 'A' && virtualKey <= 'Z') {
        key = QChar(virtualKey + ('a' - 'A'));
    } else if (virtualKey >= 0x70 && virtualKey <= 0x7B) {
        key = QStringLiteral("F%1").arg(virtualKey - 0x70 + 1);
    } else if (virtualKey == 0x20) {
        key = QStringLiteral("space");
    } else {
        return {};
    }
    QStringList parts;
    if (modifiers & 1) parts << QStringLiteral("CTRL");
    if (modifiers & 2) parts << QStringLiteral("SHIFT");
    if (modifiers & 4) parts << QStringLiteral("ALT");
    parts << key;
    return parts.join(u'+');
}

PortalHotKey::PortalHotKey(std::unique_ptr<HotKeyService> inFront, QDBusConnection bus,
                           QString unusable)
    : inFront_(std::move(inFront)), bus_(std::move(bus)), unusable_(std::move(unusable)) {
    if (!unusable_.isEmpty()) state_ = State::Absent;
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    connect(inFront_.get(), &HotKeyService::activated, this, &HotKeyService::activated);
    connect(inFront_.get(), &HotKeyService::reachChanged, this, &HotKeyService::reachChanged);
    if (bus_.isConnected()) {
        const QString service = QString::fromLatin1(kPortalService);
        const QString path = QString::fromLatin1(kPortalPath);
        const QString iface = QString::fromLatin1(kGlobalShortcutsInterface);
        bus_.connect(service, path, iface, QStringLiteral("Activated"), this,
                     SLOT(onActivated(QDBusMessage)));
        bus_.connect(service, path, iface, QStringLiteral("ShortcutsChanged"), this,
                     SLOT(onShortcutsChanged(QDBusMessage)));
    }
}

PortalHotKey::~PortalHotKey() {
    forgetRequest();
    closeSession();
}

QString PortalHotKey::unavailableReason() const {
    const QString own = inFront_->unavailableReason();
    // Without a grab of its own (a native Wayland window) the portal is the one way.
    if (own.isEmpty() || state_ == State::Refused || state_ == State::Absent) return own;
    return {};
}

bool PortalHotKey::registerHotKey(int modifiers, int virtualKey) {
    if (inFront_->unavailableReason().isEmpty()) {
        if (!inFront_->registerHotKey(modifiers, virtualKey)) return false;
    } else if (state_ == State::Refused || state_ == State::Absent ||
               PortalTrigger(modifiers, virtualKey).isEmpty()) {
        return false;
    }
    const Key key{modifiers, virtualKey};
    if (std::find(held_.begin(), held_.end(), key) == held_.end()) held_.push_back(key);
    scheduleSync();
    return true;
}

void PortalHotKey::unregisterHotKey(int modifiers, int virtualKey) {
    inFront_->unregisterHotKey(modifiers, virtualKey);
    std::erase(held_, Key{modifiers, virtualKey});
    scheduleSync();
}

QString PortalHotKey::frontOnlyReason() const {
    if (!inFront_->unavailableReason().isEmpty() || held_.empty()) return {};
    switch (state_) {
        case State::Bound:
            if (!trigger_.isEmpty()) return {};
            return frontOnlyText(QStringLiteral("桌面的快捷键设置中已有“") +
                                 ToggleShortcutDescription() +
                                 QStringLiteral("”，但还没有为它设置按键（想用的键可能已被占用）。"
                                                "为它设置按键之前，"));
        case State::Refused:
            return frontOnlyText(QStringLiteral("桌面没有同意澜舟使用全局快捷键，"));
        case State::Absent:
            return frontOnlyText(unusable_.isEmpty()
                                     ? QStringLiteral("这个桌面（Wayland）没有提供全局快捷键，")
                                     : unusable_);
        case State::Idle:
        case State::Asking:
            break;
    }
    return {};
}

QString PortalHotKey::desktopTrigger() const {
    return state_ == State::Bound ? trigger_ : QString();
}

QString PortalHotKey::wantedTrigger() const {
    // The key chosen last names the preference; "~" only when it is the one key held.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it)
        if (!(it->modifiers == 0 && it->key == kStandardKey))
            if (QString t = PortalTrigger(it->modifiers, it->key); !t.isEmpty()) return t;
    for (const Key& k : held_)
        if (QString t = PortalTrigger(k.modifiers, k.key); !t.isEmpty()) return t;
    return {};
}

void PortalHotKey::scheduleSync() {
    // The keys of one change (a new key taken, the old one given back) are asked for once.
    if (syncQueued_) return;
    syncQueued_ = true;
    QTimer::singleShot(0, this, &PortalHotKey::sync);
}

void PortalHotKey::sync() {
    syncQueued_ = false;
    if (state_ == State::Refused || state_ == State::Absent) return;
    const QString wanted = wantedTrigger();
    if (wanted.isEmpty()) {
        // No key held: the desktop gets its shortcut back too.
        forgetRequest();
        closeSession();
        asked_.clear();
        settle(State::Idle);
        return;
    }
    if (wanted == asked_ && (state_ == State::Asking || state_ == State::Bound)) return;
    // A session binds once: another preference needs a session of its own. A desktop that keeps
    // what the user set for the shortcut before may go on with that key; it tells which.
    forgetRequest();
    closeSession();
    asked_ = wanted;
    settle(State::Asking);
    if (version_ == 0) {
        probe();
    } else {
        createSession();
    }
}

void PortalHotKey::probe() {
    if (!bus_.isConnected()) {
        settle(State::Absent);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kGlobalShortcutsInterface) << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    const QString asked = asked_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, asked](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *w;
                if (asked != asked_ || state_ != State::Asking) return;  // overtaken
                // A portal that cannot tell its version does not offer the interface.
                const uint version = reply.isError() ? 0 : reply.value().variant().toUInt();
                if (version == 0) {
                    settle(State::Absent);
                    return;
                }
                version_ = version;
                createSession();
            });
}

void PortalHotKey::createSession() {
    // The same token at every start: a desktop that knows no id for the program (a host program
    // under xdg-desktop-portal before 1.18) keys its stored shortcuts on the session's name, and
    // would otherwise take each start for a new program and ask the user again.
    const QString token = sessionsMade_++ == 0 ? QStringLiteral("lanzhou")
                                               : QStringLiteral("lanzhou%1").arg(sessionsMade_);
    request(Step::CreatingSession, QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), token}});
}

void PortalHotKey::bind() {
    const PortalShortcuts shortcuts{{QString::fromLatin1(kToggleShortcutId),
                                     {{QStringLiteral("description"), ToggleShortcutDescription()},
                                      {QStringLiteral("preferred_trigger"), asked_}}}};
    // No parent window: the portal's own dialog, where there is one, stands by itself.
    request(
        Step::Binding, QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()},
        {});
}

void PortalHotKey::request(Step step, const QString& method, QList<QVariant> arguments,
                           QVariantMap options) {
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    const QString expected = QString::fromLatin1(kPortalPath) + QStringLiteral("/request/") +
                             senderPathElement(bus_) + u'/' + token;
    step_ = step;
    watchRequest(expected);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
        QString::fromLatin1(kGlobalShortcutsInterface), method);
    arguments << QVariant(options);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, expected](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (request_ != expected) return;  // answered already, or overtaken
                if (reply.isError()) {
                    forgetRequest();
                    closeSession();
                    settle(meansAbsent(reply.error()) ? State::Absent : State::Refused);
                    return;
                }
                // An older portal names the request object in its own way.
                const QString handle = reply.value().path();
                if (!handle.isEmpty() && handle != expected) watchRequest(handle);
            });
}

void PortalHotKey::watchRequest(const QString& path) {
    if (!request_.isEmpty())
        bus_.disconnect(QString::fromLatin1(kPortalService), request_,
                        QString::fromLatin1(kPortalRequestInterface), QStringLiteral("Response"),
                        this, SLOT(onResponse(QDBusMessage)));
    request_ = path;
    bus_.connect(QString::fromLatin1(kPortalService), request_,
                 QString::fromLatin1(kPortalRequestInterface), QStringLiteral("Response"), this,
                 SLOT(onResponse(QDBusMessage)));
}

void PortalHotKey::forgetRequest() {
    if (request_.isEmpty()) return;
    const QString path = request_;
    bus_.disconnect(QString::fromLatin1(kPortalService), path,
                    QString::fromLatin1(kPortalRequestInterface), QStringLiteral("Response"), this,
                    SLOT(onResponse(QDBusMessage)));
    request_.clear();
    if (step_ != Step::None) {
        // Still waiting: the desktop's dialog for it, if any, goes away.
        bus_.send(QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService), path,
                                                 QString::fromLatin1(kPortalRequestInterface),
                                                 QStringLiteral("Close")));
    }
    step_ = Step::None;
}

void PortalHotKey::closeSession() {
    if (session_.isEmpty()) return;
    bus_.disconnect(QString::fromLatin1(kPortalService), session_,
                    QString::fromLatin1(kPortalSessionInterface), QStringLiteral("Closed"), this,
                    SLOT(onSessionClosed(QDBusMessage)));
    bus_.send(QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService), session_,
                                             QString::fromLatin1(kPortalSessionInterface),
                                             QStringLiteral("Close")));
    session_.clear();
}

void PortalHotKey::settle(State state, QString trigger) {
    if (state_ == state && trigger_ == trigger) return;
    state_ = state;
    trigger_ = std::move(trigger);
    Q_EMIT reachChanged();
}

void PortalHotKey::onResponse(const QDBusMessage& message) {
    if (message.path() != request_ || message.arguments().size() < 2) return;
    const uint response = message.arguments().at(0).toUInt();
    const auto results = fromArgument<QVariantMap>(message.arguments().at(1));
    const Step step = step_;
    step_ = Step::None;  // answered: nothing to close
    forgetRequest();
    // 0 is yes; 1 is the user's no, 2 the desktop's.
    if (response != 0) {
        closeSession();
        settle(State::Refused);
        return;
    }
    if (step == Step::CreatingSession) {
        session_ = pathOf(results.value(QStringLiteral("session_handle")));
        if (session_.isEmpty()) {
            settle(State::Refused);
            return;
        }
        bus_.connect(QString::fromLatin1(kPortalService), session_,
                     QString::fromLatin1(kPortalSessionInterface), QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed(QDBusMessage)));
        bind();
        return;
    }
    if (step == Step::Binding) {
        // The shortcuts bound may be none of those asked for: the user may have left it out, or
        // the desktop leaves it to its own settings. The session stays: should the user give it
        // a key there, ShortcutsChanged says so.
        const auto bound =
            fromArgument<PortalShortcuts>(results.value(QStringLiteral("shortcuts")));
        if (!takeShortcuts(bound)) settle(State::Refused);
    }
}

void PortalHotKey::onActivated(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (session_.isEmpty() || args.size() < 2) return;
    if (pathOf(args.at(0)) != session_ || args.at(1).toString() != QLatin1String(kToggleShortcutId))
        return;
    Q_EMIT activated();
}

void PortalHotKey::onShortcutsChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (session_.isEmpty() || args.size() < 2 || pathOf(args.at(0)) != session_) return;
    // The user changed the key in the desktop's settings, or gave the shortcut one there.
    takeShortcuts(fromArgument<PortalShortcuts>(args.at(1)));
}

bool PortalHotKey::takeShortcuts(const QList<std::pair<QString, QVariantMap>>& shortcuts) {
    for (const PortalShortcut& s : shortcuts) {
        if (s.first != QLatin1String(kToggleShortcutId)) continue;
        settle(State::Bound, s.second.value(QStringLiteral("trigger_description")).toString());
        return true;
    }
    return false;
}

void PortalHotKey::onSessionClosed(const QDBusMessage& message) {
    if (message.path() != session_) return;
    // The desktop ended the session: the grab is the way again.
    session_.clear();
    forgetRequest();
    settle(State::Refused);
}

std::unique_ptr<HotKeyService> createPortalHotKey(std::unique_ptr<HotKeyService> inFront,
                                                  QDBusConnection bus, QString unusable) {
    return std::make_unique<PortalHotKey>(std::move(inFront), std::move(bus), std::move(unusable));
}

QString KnownUnusablePortal(const QProcessEnvironment& environment) {
    if (environment.value(QStringLiteral("KDE_SESSION_VERSION")) == QLatin1String("5"))
        return QStringLiteral(
            "KDE Plasma 5 不能通过桌面门户为程序设置全局快捷键（Plasma 6 "
            "才可以），");
    return {};
}

}  // namespace platform
