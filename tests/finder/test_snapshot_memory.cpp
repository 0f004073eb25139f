// The memory and the mapped file under the finder's copy: blocks that grow keep what they hold
// (by moving pages on Linux, by a copy elsewhere), and a mapped cache file can be taken away and
// replaced while it is still read (on Windows a mapped file can be neither deleted nor replaced).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <memory>

#include "finder/SnapshotMemory.h"

using finder::BlockArray;
using finder::MappedFile;
using finder::MemoryBlock;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray contents(const MappedFile& mapped) {
    return QByteArray(reinterpret_cast<const char*>(mapped.data()),
                      static_cast<qsizetype>(mapped.size()));
}

}  // namespace

class TestSnapshotMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blocksStartZeroAndKeepWhatTheyHoldAsTheyGrow();
    void aBlockTakesAnothersBytesAfterItsOwn_data();
    void aBlockTakesAnothersBytesAfterItsOwn();
    void aMappedFileIsReplacedWhileItIsRead();
    void removingLeavesFoldersAndMissingFilesAlone();
};

void TestSnapshotMemory::blocksStartZeroAndKeepWhatTheyHoldAsTheyGrow() {
    MemoryBlock block(1 << 20);
    QVERIFY(block.ok());
    QCOMPARE(block.size(), std::size_t{1} << 20);
    QVERIFY(std::all_of(block.data(), block.data() + block.size(),
                        [](unsigned char c) { return c == 0; }));
    std::memset(block.data(), 0x5a, block.size());
    QVERIFY(block.resize(std::size_t{3} << 20, block.size()));
    QCOMPARE(block.data()[(1 << 20) - 1], static_cast<unsigned char>(0x5a));
    QCOMPARE(block.data()[1 << 20], static_cast<unsigned char>(0));

    // Grown many times over, one value at a time and in runs.
    BlockArray<uint32_t> values(16);
    QVERIFY(values.ok());
    for (uint32_t i = 0; i < 300000; ++i) QVERIFY(values.push_back(i * 7));
    uint32_t* run = values.append(50000);
    QVERIFY(run);
    for (uint32_t i = 0; i < 50000; ++i) run[i] = i;
    QCOMPARE(values.size(), std::size_t{350000});
    for (uint32_t i = 0; i < 300000; ++i)
        if (values[i] != i * 7) QFAIL(qPrintable(QStringLiteral("value %1 lost").arg(i)));
    QCOMPARE(values[349999], 49999u);
    const MemoryBlock kept = values.take();
    QVERIFY(kept.size() >= 350000 * sizeof(uint32_t));
    QCOMPARE(reinterpret_cast<const uint32_t*>(kept.data())[1], 7u);
}

// The join of a build's two halves: the second's bytes follow the first's exactly, wherever the
// first ends in its page, and whatever room either block had.
void TestSnapshotMemory::aBlockTakesAnothersBytesAfterItsOwn_data() {
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("moreRoom");
    QTest::addColumn<int>("moreUsed");
    QTest::newRow("mid-page, room to spare") << (1 << 20) << 5000 << (1 << 20) << 70001;
    QTest::newRow("on a page's end") << (1 << 20) << 8192 << (1 << 20) << 12288;
    QTest::newRow("neither with room to spare") << 5000 << 5000 << 70001 << 70001;
    QTest::newRow("a few bytes each") << 3 << 3 << 5 << 5;
    QTest::newRow("nothing here yet") << 4096 << 0 << 4096 << 100;
    QTest::newRow("nothing to take") << 4096 << 100 << 4096 << 0;
}

void TestSnapshotMemory::aBlockTakesAnothersBytesAfterItsOwn() {
    QFETCH(int, room);
    QFETCH(int, used);
    QFETCH(int, moreRoom);
    QFETCH(int, moreUsed);
    const auto fill = [](MemoryBlock& block, int count, int seed) {
        for (int i = 0; i < count; ++i) block.data()[i] = static_cast<unsigned char>(i * 7 + seed);
    };
    MemoryBlock block(static_cast<std::size_t>(room));
    MemoryBlock more(static_cast<std::size_t>(moreRoom));
    QVERIFY(block.ok() && more.ok());
    fill(block, used, 1);
    fill(more, moreUsed, 2);
    QVERIFY(block.appendMoving(static_cast<std::size_t>(used), more,
                               static_cast<std::size_t>(moreUsed)));
    QVERIFY(!more.data());
    QVERIFY(block.size() >= static_cast<std::size_t>(used + moreUsed));
    for (int i = 0; i < used + moreUsed; ++i) {
        const auto expected = static_cast<unsigned char>(i < used ? i * 7 + 1 : (i - used) * 7 + 2);
        if (block.data()[i] != expected)
            QFAIL(qPrintable(QStringLiteral("byte %1 is %2").arg(i).arg(block.data()[i])));
    }
    // It grows on as any block does, what it holds kept.
    const std::size_t held = static_cast<std::size_t>(used + moreUsed);
    QVERIFY(block.resize(held + (std::size_t{4} << 20), held));
    if (held)
        QCOMPARE(
            block.data()[held - 1],
            static_cast<unsigned char>(moreUsed ? (moreUsed - 1) * 7 + 2 : (used - 1) * 7 + 1));

    // And values in arrays, as the build's halves are.
    BlockArray<uint64_t> first(16);
    BlockArray<uint64_t> second(16);
    for (uint64_t i = 0; i < 1000; ++i) QVERIFY(first.push_back(i));
    for (uint64_t i = 1000; i < 300000; ++i) QVERIFY(second.push_back(i));
    QVERIFY(first.appendMoving(second));
    QCOMPARE(first.size(), std::size_t{300000});
    QCOMPARE(second.size(), std::size_t{0});
    for (uint64_t i = 0; i < 300000; ++i)
        if (first[i] != i) QFAIL(qPrintable(QStringLiteral("value %1 lost").arg(i)));
}

// As the finder's cache is: mapped for the copy in use, while a build writes its own copy beside
// it and renames that into place; what was moved aside for it goes once nothing maps it.
void TestSnapshotMemory::aMappedFileIsReplacedWhileItIsRead() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("目录.db.搜索缓存"));
    const QByteArray oldBytes(100000, 'o');
    QVERIFY(writeFile(path, oldBytes));
    auto mapped = std::make_unique<MappedFile>(path);
    QVERIFY(mapped->ok());
    QCOMPARE(contents(*mapped), oldBytes);

    QByteArray mappedBytes = oldBytes;
    const QByteArray newBytes(70000, 'n');
    for (int round = 0; round < 2; ++round) {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(newBytes), newBytes.size());
        QVERIFY(finder::makeWayForReplacing(path));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(readFile(path), newBytes);
        QCOMPARE(contents(*mapped), mappedBytes);
        // The new one mapped in its turn, and taken away while mapped.
        auto second = std::make_unique<MappedFile>(path);
        QVERIFY(second->ok());
        QVERIFY(finder::removeMappedFile(path));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(contents(*second), newBytes);
        QVERIFY(writeFile(path, oldBytes));
        mapped = std::move(second);
        mappedBytes = newBytes;
    }
    mapped.reset();
    finder::removeFilesMovedAside(path);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("目录.db.搜索缓存")});
}

void TestSnapshotMemory::removingLeavesFoldersAndMissingFilesAlone() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("a.db.搜索缓存"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!finder::removeMappedFile(folder));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(finder::removeMappedFile(dir.filePath(QStringLiteral("none"))));
    // Another database's cache and files that merely look alike are not touched.
    const QString other = dir.filePath(QStringLiteral("b.db.搜索缓存.x.待删"));
    QVERIFY(writeFile(other, "b"));
    finder::removeFilesMovedAside(dir.filePath(QStringLiteral("a.db.搜索缓存")));
    QVERIFY(QFile::exists(other));
    QVERIFY(!MappedFile(dir.filePath(QStringLiteral("none"))).ok());
}

QTEST_MAIN(TestSnapshotMemory)
#include "test_snapshot_memory.moc"
