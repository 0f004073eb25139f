// The Windows global hot key: RegisterHotKey on a message-only window's thread queue, with
// WM_HOTKEY picked up by a native event filter. Built only on Windows.
#ifdef _WIN32
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <vector>

#include "platform/Services.h"

namespace platform {

namespace {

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
        const int id = 0x4C5A + static_cast<int>(ids_.size());
        if (!RegisterHotKey(nullptr, id, static_cast<UINT>(modifiers),
                            static_cast<UINT>(virtualKey)))
            return false;
        ids_.push_back(id);
        keys_.push_back({modifiers, virtualKey});
        return true;
    }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_HOTKEY) return false;
        Q_EMIT activated();
        return true;
    }

private:
    std::vector<int> ids_;
    std::vector<std::pair<int, int>> keys_;
};

}  // namespace

std::unique_ptr<HotKeyService> createWindowsHotKey() { return std::make_unique<WinHotKey>(); }

}  // namespace platform
#endif
