// The X11 global hot key: a passive grab of the key on the root window. The grab is made four
// times (plain, NumLock, CapsLock, both) because X11 matches the modifier state exactly.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/NoHotKey.h"
#include "platform/Services.h"
#include "platform/x11/X11HotKey.h"

#if __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#endif

namespace platform {

namespace {

// Windows virtual-key code to X11 keysym, for the keys the settings offer.
xcb_keysym_t keysymFor(int virtualKey) {
    if (virtualKey == 192) return 0x60;                             // XK_grave, the key marked ~
    if (virtualKey >= '0' && virtualKey <= '9') return virtualKey;  // XK_0..XK_9
    if (virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey + 0x20;  // XK_a..XK_z
    if (virtualKey >= 0x70 && virtualKey <= 0x7B) return 0xFFBE + (virtualKey - 0x70);  // XK_F1..
    if (virtualKey == 0x20) return 0x20;                                               // XK_space
    return 0;
}

uint16_t x11Modifiers(int modifiers) {
    uint16_t mask = 0;
    if (modifiers & 1) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & 2) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & 4) mask |= XCB_MOD_MASK_1;
    return mask;
}

constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK,
                                   XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};

class X11HotKey final : public HotKeyService, public QAbstractNativeEventFilter {
public:
    X11HotKey(xcb_connection_t* connection, xcb_window_t root)
        : connection_(connection), root_(root), symbols_(xcb_key_symbols_alloc(connection)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11HotKey() override {
        for (const Grab& g : grabs_) ungrab(g);
        xcb_flush(connection_);
        if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }

    QString unavailableReason() const override { return {}; }

    bool registerHotKey(int modifiers, int virtualKey) override {
        const std::optional<Grab> found = grabFor(modifiers, virtualKey);
        if (!found) return false;
        const Grab grab = *found;
        for (const Grab& g : grabs_)
            if (g == grab) return true;

        int made = 0;
        for (uint16_t lock : kLockMasks) {
            xcb_void_cookie_t cookie =
                xcb_grab_key_checked(connection_, 1, root_, grab.mods | lock, grab.code,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                free(error);
                break;
            }
            ++made;
        }
        if (made != 4) {  // another client owns the key: leave nothing half-grabbed
            for (int i = 0; i < made; ++i)
                xcb_ungrab_key(connection_, grab.code, root_, grab.mods | kLockMasks[i]);
            xcb_flush(connection_);
            return false;
        }
        grabs_.push_back(grab);
        return true;
    }

    void unregisterHotKey(int modifiers, int virtualKey) override {
        const std::optional<Grab> grab = grabFor(modifiers, virtualKey);
        if (!grab) return;
        const auto it = std::find(grabs_.begin(), grabs_.end(), *grab);
        if (it == grabs_.end()) return;
        ungrab(*it);
        xcb_flush(connection_);
        grabs_.erase(it);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        const uint16_t mods = press->state & ~(XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK) &
                              (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1);
        for (const Grab& g : grabs_) {
            if (g.code == press->detail && g.mods == mods) {
                Q_EMIT activated();
                return true;
            }
        }
        return false;
    }

private:
    struct Grab {
        xcb_keycode_t code;
        uint16_t mods;
        bool operator==(const Grab&) const = default;
    };

    // The key code and modifier mask of a key, as this keyboard has it.
    std::optional<Grab> grabFor(int modifiers, int virtualKey) const {
        const xcb_keysym_t sym = keysymFor(virtualKey);
        if (!sym || !symbols_) return std::nullopt;
        std::unique_ptr<xcb_keycode_t, decltype(&free)> codes(
            xcb_key_symbols_get_keycode(symbols_.get(), sym), &free);
        if (!codes || codes.get()[0] == XCB_NO_SYMBOL) return std::nullopt;
        return Grab{codes.get()[0], x11Modifiers(modifiers)};
    }
    void ungrab(const Grab& g) {
        for (uint16_t lock : kLockMasks) xcb_ungrab_key(connection_, g.code, root_, g.mods | lock);
    }

    struct SymbolsFree {
        void operator()(xcb_key_symbols_t* s) const { xcb_key_symbols_free(s); }
    };
    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::unique_ptr<xcb_key_symbols_t, SymbolsFree> symbols_;
    std::vector<Grab> grabs_;
};

}  // namespace

std::unique_ptr<HotKeyService> createX11HotKey() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (xcb_connection_t* connection = x11->connection()) {
                const xcb_setup_t* setup = xcb_get_setup(connection);
                xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
                if (it.rem > 0) return std::make_unique<X11HotKey>(connection, it.data->root);
            }
        }
    }
    return std::make_unique<NoHotKey>(
        QStringLiteral("当前桌面不支持全局快捷键（需要 X11），快捷键“~”无法使用。"));
}

}  // namespace platform
