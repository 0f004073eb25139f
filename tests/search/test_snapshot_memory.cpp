// The memory under the search copy: blocks that grow keep what they hold (by moving pages on
// Linux, by a copy elsewhere); a copy's own bytes are out of every other program's reach. (What
// may stand at the cache file's path: tests/platform/test_files.cpp.)
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <memory>

#include "search/SnapshotMemory.h"

using search::BlockArray;
using search::MemoryBlock;

class TestSnapshotMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blocksStartZeroAndKeepWhatTheyHoldAsTheyGrow();
    void aBlockTakesAnothersBytesAfterItsOwn_data();
    void aBlockTakesAnothersBytesAfterItsOwn();
    void aPrivateCopyHasNoNameAndKeepsItsBytes();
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

// The copy a build hands on: its bytes read back as written, under no name any other program
// could open (and nothing left behind once it goes); bytes past what it was made for refused.
void TestSnapshotMemory::aPrivateCopyHasNoNameAndKeepsItsBytes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString near = dir.filePath(QStringLiteral("目录.db.搜索缓存"));
    QByteArray bytes(3 * 1048576 + 17, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
    {
        auto copy = std::make_unique<search::PrivateCopy>(near, std::size_t(bytes.size()));
        QVERIFY(copy->ok());
        QVERIFY(!copy->finish());  // not all written yet
        const qsizetype half = bytes.size() / 2;
        QVERIFY(copy->write(bytes.constData(), std::size_t(half)));
        QVERIFY(copy->write(bytes.constData() + half, std::size_t(bytes.size() - half)));
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
        QVERIFY(copy->finish());
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(copy->data()),
                            static_cast<qsizetype>(copy->size())),
                 bytes);
        search::PrivateCopy tooMuch(near, 4);
        QVERIFY(!tooMuch.write("12345", 5));
        QVERIFY(!tooMuch.ok());
        QVERIFY(!tooMuch.finish());
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_MAIN(TestSnapshotMemory)
#include "test_snapshot_memory.moc"
