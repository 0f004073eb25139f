// Starting at login on Windows: a value named lanzhou under the user's Run key, which Windows
// runs as a command line. What the key held before the test is put back after it.
#include <QDir>
#include <QTest>
#include <memory>

#include "platform/Autostart.h"
#include "support/KeptRunValue.h"

class TestWinAutostart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { kept_ = std::make_unique<testsupport::KeptRunValue>(); }
    void cleanup() { kept_.reset(); }

    void valueFollowsTheSwitch() {
        platform::Autostart autostart(QStringLiteral("C:/Program Files/lanzhou/lanzhou.exe"));
        QVERIFY(autostart.location().startsWith(QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run")));
        QVERIFY(!autostart.isEnabled());
        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.isEnabled());
        // Again: still one value, still on.
        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.isEnabled());
        QVERIFY(autostart.setEnabled(false));
        QVERIFY(!autostart.isEnabled());
        QVERIFY(!kept_->value().isValid());
        QVERIFY(autostart.setEnabled(false));
    }

    // Quoted and with Windows' separators, so that a path with spaces is one program, whatever
    // it holds.
    void valueRunsTheProgram_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("command");
        QTest::newRow("plain") << QStringLiteral("C:/lanzhou/lanzhou.exe")
                               << QStringLiteral("\"C:\\lanzhou\\lanzhou.exe\"");
        QTest::newRow("spaces and Chinese")
            << QStringLiteral("D:/我的 程序/澜舟/lanzhou.exe")
            << QStringLiteral("\"D:\\我的 程序\\澜舟\\lanzhou.exe\"");
    }
    void valueRunsTheProgram() {
        QFETCH(QString, program);
        QFETCH(QString, command);
        platform::Autostart autostart(program);
        QVERIFY(autostart.setEnabled(true));
        QCOMPARE(kept_->value().toString(), command);
    }

    void noProgramNoValue() {
        platform::Autostart autostart{QString()};
        QVERIFY(!autostart.setEnabled(true));
        QVERIFY(!autostart.isEnabled());
    }

    void runningProgramByDefault() {
        platform::Autostart autostart;
        QVERIFY(autostart.setEnabled(true));
        QCOMPARE(kept_->value().toString(),
                 u'"' + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) + u'"');
    }

private:
    std::unique_ptr<testsupport::KeptRunValue> kept_;
};

QTEST_GUILESS_MAIN(TestWinAutostart)
#include "test_autostart.moc"
