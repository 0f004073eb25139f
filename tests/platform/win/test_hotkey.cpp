// The Windows global hot key: RegisterHotKey for the program's thread, the key pressed as the
// keyboard would press it (SendInput), refused while another registration holds it, given back
// on request and with the service. The combination is one nobody else uses: Ctrl+Shift+Alt with a digit.
#include <windows.h>

#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "platform/Services.h"

namespace {

constexpr int kCtrlShiftAlt = 1 | 2 | 4;
constexpr UINT kWindowsCtrlShiftAlt = MOD_CONTROL | MOD_SHIFT | MOD_ALT;

// Presses and lets go of Ctrl+Shift+Alt+`key`; false when Windows took not every event.
bool press(WORD key) {
    const WORD keys[] = {VK_CONTROL, VK_SHIFT, VK_MENU, key};
    INPUT inputs[8] = {};
    int n = 0;
    for (WORD k : keys) {
        inputs[n].type = INPUT_KEYBOARD;
        inputs[n++].ki.wVk = k;
    }
    for (int i = 3; i >= 0; --i) {
        inputs[n].type = INPUT_KEYBOARD;
        inputs[n].ki.wVk = keys[i];
        inputs[n++].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    return SendInput(UINT(n), inputs, sizeof(INPUT)) == UINT(n);
}

}  // namespace

class TestWinHotKey : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theKeyReachesTheProgram() {
        std::unique_ptr<platform::HotKeyService> hotKey = platform::createSystemHotKey();
        QVERIFY(hotKey->unavailableReason().isEmpty());
        QVERIFY(hotKey->registerHotKey(kCtrlShiftAlt, '7'));
        // Already ours: success, and still one registration.
        QVERIFY(hotKey->registerHotKey(kCtrlShiftAlt, '7'));
        QSignalSpy activated(hotKey.get(), &platform::HotKeyService::activated);
        QVERIFY(press('7'));
        QVERIFY(activated.wait(60000));
        QTest::qWait(200);  // a second registration would deliver a second message
        QCOMPARE(activated.count(), 1);
    }

    void aKeyHeldElsewhereIsRefused() {
        QVERIFY(RegisterHotKey(nullptr, 1, kWindowsCtrlShiftAlt, '8'));
        std::unique_ptr<platform::HotKeyService> hotKey = platform::createSystemHotKey();
        QVERIFY(!hotKey->registerHotKey(kCtrlShiftAlt, '8'));
        UnregisterHotKey(nullptr, 1);
        QVERIFY(hotKey->registerHotKey(kCtrlShiftAlt, '8'));
    }

    // A key given back is free for others at once, and can be taken again; one never held is
    // no error.
    void aKeyGivenBackIsFreeAgain() {
        std::unique_ptr<platform::HotKeyService> hotKey = platform::createSystemHotKey();
        hotKey->unregisterHotKey(kCtrlShiftAlt, '5');
        QVERIFY(hotKey->registerHotKey(kCtrlShiftAlt, '5'));
        QVERIFY(hotKey->registerHotKey(kCtrlShiftAlt, '6'));
        hotKey->unregisterHotKey(kCtrlShiftAlt, '5');
        QVERIFY(RegisterHotKey(nullptr, 3, kWindowsCtrlShiftAlt, '5'));
        UnregisterHotKey(nullptr, 3);
        QVERIFY(hotKey->registerHotKey(kCtrlShiftAlt, '5'));
        // The other key is still held.
        QVERIFY(!RegisterHotKey(nullptr, 4, kWindowsCtrlShiftAlt, '6'));
    }

    void theKeysGoWithTheService() {
        {
            std::unique_ptr<platform::HotKeyService> hotKey = platform::createSystemHotKey();
            QVERIFY(hotKey->registerHotKey(kCtrlShiftAlt, '9'));
        }
        QVERIFY(RegisterHotKey(nullptr, 2, kWindowsCtrlShiftAlt, '9'));
        UnregisterHotKey(nullptr, 2);
    }
};

QTEST_GUILESS_MAIN(TestWinHotKey)
#include "test_hotkey.moc"
