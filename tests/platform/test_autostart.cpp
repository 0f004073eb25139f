#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "platform/Autostart.h"
#include "support/NotAFile.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program an Exec value runs, read back by the desktop entry rules: the string escapes
// first (\\ is one backslash), then the quoting (a backslash before ", `, $ or \ stands for
// that character), then %% for %.
QString execProgram(const QByteArray& entry) {
    QString exec;
    for (const QByteArray& line : entry.split('\n'))
        if (line.startsWith("Exec=")) exec = QString::fromUtf8(line.mid(5));
    QString unescaped;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size() && exec[i + 1] == u'\\') ++i;
        unescaped += exec[i];
    }
    if (!unescaped.startsWith(u'"') || !unescaped.endsWith(u'"')) return {};
    unescaped = unescaped.mid(1, unescaped.size() - 2);
    QString program;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (c == u'\\' && i + 1 < unescaped.size()) {
            program += unescaped[++i];
        } else if (c == u'%' && i + 1 < unescaped.size() && unescaped[i + 1] == u'%') {
            program += u'%';
            ++i;
        } else if (c == u'"' || c == u'`' || c == u'$' || c == u'%') {
            return {};  // must have been escaped
        } else {
            program += c;
        }
    }
    return program;
}

}  // namespace

class TestAutostart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        entry_ = config_.filePath(QStringLiteral("autostart/lanzhou.desktop"));
        QFile::remove(entry_);
    }

    void entryFollowsTheSwitch() {
        platform::Autostart autostart(QStringLiteral("/usr/bin/lanzhou"));
        QCOMPARE(autostart.location(), entry_);
        QVERIFY(!autostart.isEnabled());

        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.isEnabled());
        const QByteArray entry = readAll(entry_);
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nType=Application\n"));
        QCOMPARE(execProgram(entry), QStringLiteral("/usr/bin/lanzhou"));
        // Again: still one entry, still on.
        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.isEnabled());

        QVERIFY(autostart.setEnabled(false));
        QVERIFY(!autostart.isEnabled());
        QVERIFY(!QFile::exists(entry_));
        QVERIFY(autostart.setEnabled(false));
    }

    // Whatever the program's path holds, the entry starts that program, and the desktop's own
    // checker accepts the entry.
    void entryRunsTheProgram_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/lanzhou");
        QTest::newRow("spaces and Chinese") << QStringLiteral("/home/店主/我的 程序/lanzhou");
        QTest::newRow("shell characters") << QStringLiteral("/opt/a\"b`c$d\\e%f'g&h;i(j)k/lanzhou");
    }
    void entryRunsTheProgram() {
        QFETCH(QString, program);
        platform::Autostart autostart(program);
        QVERIFY(autostart.setEnabled(true));
        QCOMPARE(execProgram(readAll(entry_)), program);

        const QString validator =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        QVERIFY2(!validator.isEmpty(), "desktop-file-validate (desktop-file-utils) is missing");
        QProcess check;
        check.start(validator, {entry_});
        QVERIFY(check.waitForFinished());
        const QByteArray said = check.readAllStandardOutput() + check.readAllStandardError();
        QVERIFY2(check.exitCode() == 0 && !said.contains("error"), said.constData());
    }

    // A line break cannot be written into an Exec line: no entry rather than a broken one.
    void programThatCannotBeNamed() {
        platform::Autostart autostart(QStringLiteral("/tmp/a\nb/lanzhou"));
        QVERIFY(!autostart.setEnabled(true));
        QVERIFY(!autostart.isEnabled());
        QVERIFY(!QFile::exists(entry_));
    }

    // The desktop's "startup applications" switch keeps the file and marks it off.
    void switchedOffByTheDesktop_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("Hidden") << QByteArray("Hidden=true");
        QTest::newRow("GNOME") << QByteArray("X-GNOME-Autostart-enabled=false");
    }
    void switchedOffByTheDesktop() {
        QFETCH(QByteArray, line);
        platform::Autostart autostart(QStringLiteral("/usr/bin/lanzhou"));
        QVERIFY(autostart.setEnabled(true));
        QByteArray entry = readAll(entry_);
        entry.replace("X-GNOME-Autostart-enabled=true\n", "");
        entry += line + '\n';
        QFile file(entry_);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(entry);
        file.close();
        QVERIFY(!autostart.isEnabled());
        // Switching it on here turns it on again.
        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.isEnabled());
    }

    // Whatever else stands at the entry's path, a FIFO among them (whose open would wait for a
    // writer for ever, on the window's thread): no entry, told at once. A link to an entry is
    // the entry.
    void somethingElseAtTheEntry_data() {
        testsupport::addNotAFileRows(testsupport::NotAFile::All);
    }
    void somethingElseAtTheEntry() {
        QFETCH(QString, what);
        QVERIFY(QDir().mkpath(QFileInfo(entry_).absolutePath()));
        const QString target = config_.filePath(QStringLiteral("elsewhere.desktop"));
        QLocalServer server;
        QVERIFY(testsupport::putAt(what, entry_, target, server,
                                   "[Desktop Entry]\nType=Application\nExec=/usr/bin/lanzhou\n"));
        const auto cleanUp = qScopeGuard([&] {
            QFile::remove(entry_);
            QDir(entry_).removeRecursively();
            QFile::remove(target);
        });
        platform::Autostart autostart(QStringLiteral("/usr/bin/lanzhou"));
        bool enabled = true;
        QVERIFY(testsupport::endsWithin(
            testsupport::kHangMs, [&] { enabled = autostart.isEnabled(); },
            testsupport::fifosOf(what, entry_, target)));
        QCOMPARE(enabled, what == u"link");
    }

    // The autostart folder cannot be made (a file stands in its place): told, not pretended.
    void folderCannotBeMade() {
        QTemporaryDir home;
        QFile blocker(home.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        platform::Autostart autostart(QStringLiteral("/usr/bin/lanzhou"));
        QVERIFY(!autostart.setEnabled(true));
        QVERIFY(!autostart.isEnabled());
        QVERIFY(autostart.setEnabled(false));
    }

    void runningProgramByDefault() {
        platform::Autostart autostart;
        QVERIFY(autostart.setEnabled(true));
        QCOMPARE(execProgram(readAll(entry_)), QCoreApplication::applicationFilePath());
    }

private:
    QTemporaryDir config_;
    QString entry_;
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "test_autostart.moc"
