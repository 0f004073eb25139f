// Worker threads that used Qt's regular expressions end cleanly: the backup, the file import and
// the search run on threads of their own, and a QDir name filter is a regular expression too.
// With MinGW's emulated thread_local storage and Qt's regex JIT such a thread crashed the whole
// program as it ended; the process here is set up as main() sets it up.
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <thread>

namespace {

// What a backup or a search does on its thread: a pattern matched many times, a folder listed by
// a name filter.
int matchAndList(const QString& folder) {
    const QRegularExpression pattern(QStringLiteral("^(\\d{8})-(\\d{6})-(\\w+)\\.db$"));
    int matched = 0;
    for (int i = 0; i < 200; ++i)
        matched +=
            pattern
                .match(
                    QStringLiteral("20261230-1130%1-daily.db").arg(i % 60, 2, 10, QLatin1Char('0')))
                .hasMatch();
    return matched + int(QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files).size());
}

}  // namespace

class TestWorkerThreads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void qtsRegexJitIsOff() { QCOMPARE(qgetenv("QT_ENABLE_REGEXP_JIT"), QByteArray("0")); }

    void threadsThatMatchedEndCleanly() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char* name : {"a.db", "b.db", "c.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Several in turn and at once, as the program starts and ends them.
        int results[4] = {};
        for (int round = 0; round < 3; ++round) {
            std::thread workers[4];
            for (int i = 0; i < 4; ++i)
                workers[i] = std::thread(
                    [&results, i, path = dir.path()] { results[i] = matchAndList(path); });
            for (auto& w : workers) w.join();
            for (int r : results) QCOMPARE(r, 202);
        }
        int fromQThread = 0;
        std::unique_ptr<QThread> thread(QThread::create(
            [&fromQThread, path = dir.path()] { fromQThread = matchAndList(path); }));
        thread->start();
        QVERIFY(thread->wait(30000));
        QCOMPARE(fromQThread, 202);
    }
};

QTEST_GUILESS_MAIN(TestWorkerThreads)
#include "test_worker_threads.moc"
