// Start-up against a database path that holds the wrong thing, and after a run that was killed.
// A start that cannot go on says which file, why and what the user can do (no first-run hint
// before it, no hang on a pipe); an end asked for while a start-up box is up ends it there; what
// a killed run left of the program's own temporary files is gone after the next start, and
// nothing else. The real main window over real files; under root the process gives up writing
// past permissions first, so a read-only folder is read-only.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include "app/AppFixture.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "support/MessageLog.h"
#include "support/Unprivileged.h"
#include "support/WriteProtect.h"

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif
#if defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef MessageBox
#endif

using app::MainWindow;

using testsupport::AppFixture;
using testsupport::MessageLog;

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

bool makeFile(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// What stands at the path afterwards, to show it was left as it was.
QString whatIsAt(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) return QStringLiteral("link to ") + info.symLinkTarget();
    if (info.isDir()) return QStringLiteral("folder");
    if (info.isFile()) return QStringLiteral("file of %1 bytes").arg(info.size());
    return info.exists() ? QStringLiteral("special") : QStringLiteral("nothing");
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(testsupport::dropRootFileAccess()); }

    // Each start that cannot go on shows one box: the file, the cause and what to do. Nothing at
    // the path is changed, and no first-run hint comes before a database that cannot be made.
    void aStartThatCannotGoOnSaysWhyAndWhatToDo_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("text");  // %1: the database path, %2: its folder
        const QString opening =
            QStringLiteral("数据库连接失败！\r\n\r\n数据库文件：“%1”\r\n原因：");
        const QString making = QStringLiteral("无法新建数据库！\r\n\r\n数据库文件：“%1”\r\n原因：");
        const QString madeAnew =
            QStringLiteral("移到别处或改名，再重新启动澜舟，澜舟会在这里新建一个数据库。");
        QTest::newRow("a folder") << QStringLiteral("folder")
                                  << opening + QStringLiteral("这是一个文件夹，不是数据库文件。") +
                                         QStringLiteral("\r\n\r\n请把这个文件夹") + madeAnew;
        // Links and named pipes are a Unix file system's (QFile::link makes a shortcut on
        // Windows, a file like any other).
#if defined(Q_OS_UNIX)
        QTest::newRow("a link to /dev/zero")
            << QStringLiteral("link to device")
            << opening +
                   QStringLiteral(
                       "这是指向“/dev/zero”的链接，而那不是普通文件，是设备、"
                       "管道之类的特殊文件。\r\n\r\n请把这个链接") +
                   madeAnew;
        QTest::newRow("a pipe") << QStringLiteral("pipe")
                                << opening +
                                       QStringLiteral(
                                           "这不是普通文件，是设备、管道之类的特殊文件。"
                                           "\r\n\r\n请把它") +
                                       madeAnew;
        QTest::newRow("no database, a link to a file that is gone")
            << QStringLiteral("dangling link")
            << making + QStringLiteral(
                            "这是指向“%2/不在了.db”的链接，而它指向的文件不存在。\r\n\r\n"
                            "请删除这个链接，或者把数据库文件放到它指向的地方，"
                            "再重新启动澜舟。");
#endif
#if defined(Q_OS_WIN)
        // What Windows has where Unix has a file that may not be read: one that another program
        // holds open and shares with nobody.
        QTest::newRow("a file another program holds")
            << QStringLiteral("held")
            << opening + QStringLiteral(
                             "数据库正被其他程序锁定。\r\n\r\n"
                             "请关闭正在使用它的程序，再重新启动澜舟。");
#endif
        QTest::newRow("a file the user may not read")
            << QStringLiteral("unreadable")
            << opening + QStringLiteral(
                             "没有读取这个文件的权限。\r\n\r\n"
                             "请让当前用户可以读取这个文件（修改它的权限或所有者），"
                             "再重新启动澜舟。");
        QTest::newRow("no database, a data folder that cannot be written")
            << QStringLiteral("read-only folder")
            << making + QStringLiteral(
                            "没有在文件夹“%2”中新建文件的权限。\r\n\r\n"
                            "请让当前用户可以写入这个文件夹（修改它的权限或所有者），"
                            "再重新启动澜舟。");
        QTest::newRow("no database, a file where its folder should be")
            << QStringLiteral("file for folder")
            << making + QStringLiteral(
                            "“%2”是一个文件，不是文件夹，数据库所在的文件夹无法建立。"
                            "\r\n\r\n请把这个文件移到别处或改名，再重新启动澜舟。");
    }
    void aStartThatCannotGoOnSaysWhyAndWhatToDo() {
        QFETCH(QString, setup);
        QFETCH(QString, text);
        MessageLog log;
        AppFixture app;
        // The data folder as the program makes it: a folder of its own for the database.
        const QString folder = app.dir.filePath(QStringLiteral("lanzhou"));
        app.dbPath = QDir(folder).filePath(QStringLiteral("岚铺数据库.db"));
        if (setup != QLatin1String("file for folder")) QVERIFY(QDir().mkpath(folder));
        std::optional<testsupport::WriteProtect> readOnly;
#if defined(Q_OS_WIN)
        HANDLE held = INVALID_HANDLE_VALUE;
        const auto letGo = qScopeGuard([&] {
            if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        });
#endif
        if (setup == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(app.dbPath));
        } else if (setup == QLatin1String("link to device") ||
                   setup == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(setup == QLatin1String("dangling link")
                                    ? QDir(folder).filePath(QStringLiteral("不在了.db"))
                                    : QStringLiteral("/dev/zero"),
                                app.dbPath));
            QVERIFY(QFileInfo(app.dbPath).isSymLink());
        } else if (setup == QLatin1String("pipe")) {
#if defined(Q_OS_UNIX)
            QCOMPARE(::mkfifo(QFile::encodeName(app.dbPath).constData(), 0600), 0);
#endif
        } else if (setup == QLatin1String("held")) {
            QCOMPARE(db::createFromTemplate(app.dbPath), db::TemplateResult::Created);
#if defined(Q_OS_WIN)
            held = CreateFileW(reinterpret_cast<const wchar_t*>(native(app.dbPath).utf16()),
                               GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            QVERIFY(held != INVALID_HANDLE_VALUE);
#endif
        } else if (setup == QLatin1String("unreadable")) {
            QCOMPARE(db::createFromTemplate(app.dbPath), db::TemplateResult::Created);
            QVERIFY(QFile::setPermissions(app.dbPath, QFileDevice::WriteOwner));
            if (QFileInfo(app.dbPath).isReadable()) QSKIP("files cannot be made unreadable here");
        } else if (setup == QLatin1String("read-only folder")) {
            readOnly.emplace(folder);
            if (!readOnly->folderRefusesNewFiles()) QSKIP(testsupport::kNoReadOnlyFolders);
        } else if (setup == QLatin1String("file for folder")) {
            QVERIFY(makeFile(folder));
        }
        const QString before = whatIsAt(app.dbPath);

        QVERIFY(!app.start());
        text.replace(QStringLiteral("%1"), native(app.dbPath));
        text.replace(QStringLiteral("%2"), native(folder));
        QCOMPARE(log.texts(), QStringList{text});
        QCOMPARE(log.shown().first().icon, platform::Icon::Warning);
        QCOMPARE(whatIsAt(app.dbPath), before);
        QCOMPARE(QDir(folder).entryList({QStringLiteral(".lanzhou-*")},
                                        QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{});
        QFile::setPermissions(app.dbPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // What a killed run leaves of the program's own temporary files (the working copy of a
    // restore with SQLite's side files, a half-made database, a half-made backup, a folder probe,
    // a half-written search cache) goes at the next start; look-alikes, links, folders, the
    // database, its log and the backups stay.
    void leftoversOfAKilledRunGoAtTheNextStart() {
        MessageLog log;
        AppFixture app;
        QCOMPARE(db::createFromTemplate(app.dbPath), db::TemplateResult::Created);
        // Another connection holds the database open, with its log and index beside it.
        db::Database other;
        QVERIFY(other.OpenDatabase(app.dbPath));
        QVERIFY(other.OpenRecordSet(QStringLiteral("select * from 设置")).ok());
        QVERIFY(QFileInfo::exists(app.dbPath + QStringLiteral("-wal")));
        QVERIFY(QFileInfo::exists(app.dbPath + QStringLiteral("-shm")));
        const QDir folder(app.dir.path());
        const QDir backups(folder.filePath(QStringLiteral("备份")));
        QVERIFY(QDir().mkpath(backups.path()));
        const QStringList leftovers{
            folder.filePath(QStringLiteral(".lanzhou-restore-AbCdEf.db")),
            folder.filePath(QStringLiteral(".lanzhou-restore-AbCdEf.db-wal")),
            folder.filePath(QStringLiteral(".lanzhou-restore-AbCdEf.db-shm")),
            folder.filePath(QStringLiteral(".lanzhou-new-xyzUVW.db")),
            folder.filePath(QStringLiteral(".lanzhou-new-xyzUVW.db-journal")),
            folder.filePath(QStringLiteral(".lanzhou-probe-QwErTy")),
            folder.filePath(QStringLiteral("岚铺数据库.db.搜索缓存.kLmNoP")),
            backups.filePath(QStringLiteral(".lanzhou-backup-GhIjKl.db")),
            backups.filePath(QStringLiteral(".lanzhou-backup-GhIjKl.db-journal")),
        };
        const QStringList others{
            folder.filePath(QStringLiteral("岚铺数据库.db.搜索缓存.旧的副本")),
            folder.filePath(QStringLiteral(".lanzhou-restore-AbCdEf.db.bak")),
            folder.filePath(QStringLiteral(".lanzhou-restore-AbCde.db")),
            folder.filePath(QStringLiteral(".lanzhou-restore-AbCdEfG.db")),
            folder.filePath(QStringLiteral("lanzhou-restore-AbCdEf.db")),
            folder.filePath(
                QStringLiteral(".lanzhou-backup-GhIjKl.db")),  // not where backups are made
            folder.filePath(QStringLiteral("我的笔记.txt")),
            backups.filePath(QStringLiteral(".lanzhou-restore-AbCdEf.db")),
            backups.filePath(QStringLiteral("岚铺数据库_2026-03-02_09-15-30_每日备份.db")),
        };
        for (const QString& path : leftovers + others)
            if (!QFileInfo::exists(path)) QVERIFY2(makeFile(path), qPrintable(path));
        const QString linkTarget = folder.filePath(QStringLiteral("别人的文件"));
        QVERIFY(makeFile(linkTarget));
        // A link of a leftover's name is not the program's, nor what it points to. Only where
        // links are links: on Windows QFile::link makes a shortcut, a file like the leftovers.
#if defined(Q_OS_UNIX)
        const QString link = folder.filePath(QStringLiteral(".lanzhou-restore-LiNkEd.db"));
        QVERIFY(QFile::link(linkTarget, link));
#endif
        const QString aFolder = folder.filePath(QStringLiteral(".lanzhou-new-FoLdEr.db"));
        QVERIFY(QDir().mkpath(aFolder));

        QVERIFY(app.start());
        for (const QString& path : leftovers) QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString& path : others) QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QVERIFY(QFileInfo(linkTarget).isFile());
#if defined(Q_OS_UNIX)
        QVERIFY(QFileInfo(link).isSymLink());
#endif
        QVERIFY(QFileInfo(aFolder).isDir());
        QVERIFY(QFileInfo::exists(app.dbPath + QStringLiteral("-wal")));
        QVERIFY(QFileInfo::exists(app.dbPath + QStringLiteral("-shm")));
        QVERIFY(other.ExecuteSql(QStringLiteral("update 设置 set 网店名称='x'")));
    }

    // The session ends (SIGTERM, the end of a Windows session) while the first-run hint is up:
    // the start-up stops there and the program ends, instead of going on to open the database and
    // then waiting in an event loop that was told to end before it began.
    void anEndAskedForWhileTheFirstRunHintIsUpEndsTheStart() {
        AppFixture app;
        MessageLog log;
        bool ended = false;
        platform::MessageBox::setHandler([&](const platform::MessageRecord&) {
            app.window->ExitProgram();
            return platform::Answer::Ok;
        });
        app.window = std::make_unique<MainWindow>(
            app.services, MainWindow::Options{app.dbPath, app.shopHostSuffix});
        connect(app.window.get(), &MainWindow::programEnded, this, [&] { ended = true; });
        QVERIFY(!app.window->OnMainWindowCreated());
        QVERIFY(ended);
        QVERIFY(!app.window->database().isOpen());
        QVERIFY(QFileInfo(app.dbPath).isFile());  // what was made stays made
    }
};

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
