// Windows ends a GUI program with the session by sending WM_QUERYENDSESSION, then
// WM_ENDSESSION, to each of its top-level windows, and ends the process as soon as it has
// answered the second: nothing queued on the event loop would ever run. So the work is done
// inside WM_ENDSESSION, once, before Qt answers it.
#include "platform/Termination.h"

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

namespace platform {

namespace {

class SessionEndFilter final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit SessionEndFilter(std::function<void()> onTerminate)
        : QObject(QCoreApplication::instance()), onTerminate_(std::move(onTerminate)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SessionEndFilter() override {
        if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        // wParam is false when another program refused and the session goes on.
        if (msg->message != WM_ENDSESSION || !msg->wParam || done_) return false;
        done_ = true;
        onTerminate_();
        return false;  // Qt still does its own part (aboutToQuit)
    }

private:
    std::function<void()> onTerminate_;
    bool done_ = false;
};

}  // namespace

void onTerminationRequest(std::function<void()> onTerminate) {
    // Owned by the application object, like the posix notifier.
    new SessionEndFilter(std::move(onTerminate));
}

}  // namespace platform
