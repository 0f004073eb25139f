// Windows ends a program with the session by WM_ENDSESSION to each of its top-level windows and
// ends the process once the message is answered: the program's own ending runs inside the
// message, once, and only when the session really ends. The messages are handed to the filters
// as Qt hands them on from a window.
#include <windows.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTest>

#include "platform/Termination.h"

namespace {

bool deliver(UINT message, WPARAM wParam) {
    MSG msg{};
    msg.hwnd = reinterpret_cast<HWND>(quintptr(0x1234));
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = ENDSESSION_LOGOFF;
    qintptr result = 0;
    return QCoreApplication::eventDispatcher()->filterNativeEvent("windows_generic_MSG", &msg,
                                                                  &result);
}

}  // namespace

class TestWinTermination : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theSessionsEndRunsTheEndingOnce() {
        int ended = 0;
        platform::onTerminationRequest([&ended] { ++ended; });
        // Asked, or told the session goes on (another program refused): nothing ends.
        deliver(WM_QUERYENDSESSION, 0);
        deliver(WM_ENDSESSION, FALSE);
        QCOMPARE(ended, 0);
        // Told it ends: at once, inside the message; Qt still sees the message itself.
        QVERIFY(!deliver(WM_ENDSESSION, TRUE));
        QCOMPARE(ended, 1);
        // Every other top-level window gets the message too.
        deliver(WM_ENDSESSION, TRUE);
        QCOMPARE(ended, 1);
    }
};

QTEST_GUILESS_MAIN(TestWinTermination)
#include "test_termination.moc"
