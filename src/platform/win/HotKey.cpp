// The Windows global hot key: RegisterHotKey for the thread's queue, with WM_HOTKEY picked up
// by a native event filter.
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <algorithm>
#include <vector>

#include "platform/Services.h"

namespace platform {

namespace {

// The stored codes say 1 = Ctrl, 2 = Shift, 4 = Alt; Windows counts them the other way round.
UINT windowsModifiers(int modifiers) {
    UINT mods = MOD_NOREPEAT;
    if (modifiers & 1) mods |= MOD_CONTROL;
    if (modifiers & 2) mods |= MOD_SHIFT;
    if (modifiers & 4) mods |= MOD_ALT;
    return mods;
}

class WinHotKey final : public HotKeyService, public QAbstractNativeEventFilter {
public:
    WinHotKey() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~WinHotKey() override {
        for (int id : ids_) UnregisterHotKey(nullptr, id);
        if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }
    QString unavailableReason() const override { return {}; }
    bool registerHotKey(int modifiers, int virtualKey) override {
        for (const auto& k : keys_)
            if (k.first == modifiers && k.second == virtualKey) return true;
        // An id no key holds now: one given back leaves a gap that a later key may fill.
        int id = 0x4C5A;
        while (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) ++id;
        if (!RegisterHotKey(nullptr, id, windowsModifiers(modifiers),
                            static_cast<UINT>(virtualKey)))
            return false;
        ids_.push_back(id);
        keys_.push_back({modifiers, virtualKey});
        return true;
    }
    void unregisterHotKey(int modifiers, int virtualKey) override {
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i].first != modifiers || keys_[i].second != virtualKey) continue;
            UnregisterHotKey(nullptr, ids_[i]);
            ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(i));
            keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") return false;
        // Registered without a window, the key comes as a message to this thread, which Qt's
        // event dispatcher hands to the filters under this name.
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_HOTKEY || msg->hwnd != nullptr) return false;
        if (std::find(ids_.begin(), ids_.end(), int(msg->wParam)) == ids_.end()) return false;
        Q_EMIT activated();
        return true;
    }

private:
    std::vector<int> ids_;
    std::vector<std::pair<int, int>> keys_;
};

}  // namespace

std::unique_ptr<HotKeyService> createSystemHotKey() { return std::make_unique<WinHotKey>(); }

}  // namespace platform
