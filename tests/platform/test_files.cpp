// What may stand at the search copy's cache file path: only regular files are opened, and
// nothing else that stands at a path holds the opener up; a cache file can be replaced and taken
// away, even while held open.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/Files.h"
#include "support/NotAFile.h"

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyRegularFilesAreOpened_data();
    void onlyRegularFilesAreOpened();
    void aCacheFileIsReplacedAndTakenAway();
    void removingLeavesFoldersAndMissingFilesAlone();
};

// A FIFO at the path would hold an open() to read it until someone writes (for ever, if no one
// does): it is refused at once, as is anything else but a regular file, through links too; a
// writer replaces only nothing or a file of its own, never what a link points to.
void TestFiles::onlyRegularFilesAreOpened_data() {
    testsupport::addNotAFileRows(testsupport::NotAFile::All);
    QTest::newRow("a regular file") << QStringLiteral("file");
    QTest::newRow("nothing") << QStringLiteral("none");
}

void TestFiles::onlyRegularFilesAreOpened() {
    QFETCH(QString, what);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("目录.db.搜索缓存"));
    QLocalServer server;
    QVERIFY(
        testsupport::putAt(what, path, dir.filePath(QStringLiteral("target")), server, "cache"));
    const bool opens = what == u"file" || what == u"link";
    QFile file;
    QCOMPARE(platform::openRegularFile(file, path), opens);
    if (opens) QCOMPARE(file.readAll(), QByteArray("cache"));
    QCOMPARE(platform::mayReplaceFile(path), what == u"file" || what == u"none");
}

// The cache file as a build replaces it (QSaveFile's rename into place, made way for first) and as
// a failed write takes it away; what was moved aside for that on Windows is gone after.
void TestFiles::aCacheFileIsReplacedAndTakenAway() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("目录.db.搜索缓存"));
    QVERIFY(writeFile(path, QByteArray(100000, 'o')));
    const QByteArray newBytes(70000, 'n');
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(newBytes), newBytes.size());
    QVERIFY(platform::makeWayForReplacing(path));
    QVERIFY2(file.commit(), qPrintable(file.errorString()));
    QCOMPARE(readFile(path), newBytes);
    QVERIFY(platform::removeMappedFile(path));
    QVERIFY(!QFile::exists(path));
    platform::removeFilesMovedAside(path);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestFiles::removingLeavesFoldersAndMissingFilesAlone() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("a.db.搜索缓存"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!platform::removeMappedFile(folder));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(platform::removeMappedFile(dir.filePath(QStringLiteral("none"))));
    // Another database's cache and files that merely look alike are not touched.
    const QString other = dir.filePath(QStringLiteral("b.db.搜索缓存.x.待删"));
    QVERIFY(writeFile(other, "b"));
    platform::removeFilesMovedAside(dir.filePath(QStringLiteral("a.db.搜索缓存")));
    QVERIFY(QFile::exists(other));
}

QTEST_MAIN(TestFiles)
#include "test_files.moc"
