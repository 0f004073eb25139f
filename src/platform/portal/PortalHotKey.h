#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcessEnvironment>
#include <QVariantMap>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Services.h"
#include "platform/WaylandSession.h"

namespace platform {

inline constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
inline constexpr char kGlobalShortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";
inline constexpr char kPortalRequestInterface[] = "org.freedesktop.portal.Request";
inline constexpr char kPortalSessionInterface[] = "org.freedesktop.portal.Session";
// The program's one shortcut, by the id the desktop stores it under.
inline constexpr char kToggleShortcutId[] = "toggle-window";

// What the desktop lists the shortcut as.
QString ToggleShortcutDescription();

// A key as the desktop's GlobalShortcuts portal writes a trigger: modifiers CTRL, SHIFT, ALT
// joined by '+' to an xkb keysym name ("grave", "CTRL+q", "ALT+1", "F2"). Empty for a key it
// has no name for.
QString PortalTrigger(int modifiers, int virtualKey);

// The hot key under a Wayland desktop: the keys are grabbed through `inFront` as everywhere
// (under XWayland that works while a window of the program's is in front), and the desktop's
// GlobalShortcuts portal is asked for one shortcut, "显示或隐藏澜舟", with the key chosen last
// as its preferred trigger. The desktop may ask the user, who may say no or choose another key;
// its answer decides. Once bound, the portal's Activated signal for it is delivered as the key.
// A desktop without the portal, or one that refuses, leaves the grab as the way, and
// frontOnlyReason() says so.
class PortalHotKey final : public HotKeyService {
    Q_OBJECT
public:
    enum class State {
        Idle,     // no key held: nothing asked for
        Asking,   // the portal is being asked (the desktop may be asking the user)
        Bound,    // the portal delivers the shortcut
        Refused,  // the desktop, or the user through it, said no; not asked again in this run
        Absent,   // no portal, or one without GlobalShortcuts
    };

    // `unusable` names a desktop whose portal is known to bind nothing (the start of the reason
    // shown to the user); the portal is then never asked.
    PortalHotKey(std::unique_ptr<HotKeyService> inFront, QDBusConnection bus,
                 QString unusable = {});
    ~PortalHotKey() override;

    QString unavailableReason() const override;
    bool registerHotKey(int modifiers, int virtualKey) override;
    void unregisterHotKey(int modifiers, int virtualKey) override;
    QString frontOnlyReason() const override;
    QString desktopTrigger() const override;

    State state() const { return state_; }
    // The interface version the portal gave; 0 before it answered.
    uint portalVersion() const { return version_; }
    // The trigger the portal was (or is being) asked to prefer.
    QString askedTrigger() const { return asked_; }

private Q_SLOTS:
    // Each takes the whole message: the sender's path tells which request or session it is.
    void onResponse(const QDBusMessage& message);
    void onActivated(const QDBusMessage& message);
    void onShortcutsChanged(const QDBusMessage& message);
    void onSessionClosed(const QDBusMessage& message);

private:
    struct Key {
        int modifiers;
        int key;
        bool operator==(const Key&) const = default;
    };
    enum class Step { None, CreatingSession, Binding };

    QString wantedTrigger() const;
    void scheduleSync();
    void sync();
    void probe();
    void createSession();
    void bind();
    // Makes a portal call whose answer comes as a Response on a request object of its own.
    void request(Step step, const QString& method, QList<QVariant> arguments, QVariantMap options);
    void watchRequest(const QString& path);
    void forgetRequest();
    void closeSession();
    void settle(State state, QString trigger = {});
    // Bound when `shortcuts` holds the program's; false when it does not.
    bool takeShortcuts(const QList<std::pair<QString, QVariantMap>>& shortcuts);

    std::unique_ptr<HotKeyService> inFront_;
    QDBusConnection bus_;
    std::vector<Key> held_;
    State state_ = State::Idle;
    Step step_ = Step::None;
    uint version_ = 0;
    bool syncQueued_ = false;
    QString asked_;    // the preferred trigger of the session being made or bound
    QString trigger_;  // the desktop's description of the bound trigger
    QString request_;  // the request object whose Response is awaited
    QString session_;  // the session handle
    QString unusable_;
    int sessionsMade_ = 0;
};

std::unique_ptr<HotKeyService> createPortalHotKey(std::unique_ptr<HotKeyService> inFront,
                                                  QDBusConnection bus, QString unusable = {});

// Why this desktop's portal cannot bind a shortcut although it offers GlobalShortcuts, or empty.
// KDE Plasma 5's backend ignores the shortcuts it is given and opens System Settings instead, at
// every start.
QString KnownUnusablePortal(const QProcessEnvironment& environment);

}  // namespace platform
