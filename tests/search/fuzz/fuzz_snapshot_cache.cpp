// libFuzzer target: a cache file as a start finds it beside the database, made to pass every check
// of the file as a whole first (its stamps set, its hashes worked out anew, as a file crafted
// with the program's own public hash would), then read through the loader. A copy the loader
// takes is searched through every scan path on every vector path: the byte scans of keys and
// names over ranges and row lists, the rows' letters, the reading scans with rows passed over
// few and many, places turned into ranks, every accessor, the order by name, the merge with
// changed rows, and the walk in key order that writes a cache. Its sections are first copied to
// heap blocks of exactly their size, so that the address sanitizer sees any read past one.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "CacheFuzzing.h"
#include "search/CatalogueOverlay.h"
#include "search/ReadingScan.h"
#include "search/SearchScan.h"
#include "search/SearchSnapshot.h"
#include "search/SnapshotCache.h"

namespace {

using search::CatalogueSnapshot;

const QString& cachePath() {
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("fuzz.db.搜索缓存"));
    return path;
}

// One letter, a digit, initials, hanzi, whole and mixed pinyin, a syllable one character takes
// whole, ASCII in both cases, characters that share hash codes, a query too long for the code
// matcher, a UTF-8 lead byte first and nothing at all to match.
struct Queries {
    std::vector<QString> texts;
    std::vector<search::Needle> needles;
    std::vector<std::unique_ptr<search::ReadingNeedle>> readings;

    Queries() {
        for (const char* q : {"x", "7", "sj", "lyej", "耳机", "蓝牙耳机", "wuxian", "wxwangka",
                              "xi", "lv", "UGREEN", "éü", "😀a", "3m", "zzqq", "a b"})
            texts.push_back(QString::fromUtf8(q));
        texts.push_back(QStringLiteral("wangka").repeated(12));
        for (const QString& text : texts) {
            needles.push_back(search::makeNeedle(text.toUtf8()));
            readings.push_back(std::make_unique<search::ReadingNeedle>(text));
        }
    }
};

const Queries& queries() {
    static const Queries all;
    return all;
}

// The copy's sections each in a heap block of exactly its size, checked whole again.
std::shared_ptr<const CatalogueSnapshot> onTheHeap(const CatalogueSnapshot& from) {
    struct Blocks {
        std::vector<void*> held;
        ~Blocks() {
            for (void* p : held) ::operator delete (p, std::align_val_t{64});
        }
    };
    auto blocks = std::make_shared<Blocks>();
    CatalogueSnapshot::SectionView views[CatalogueSnapshot::kSectionCount];
    for (uint32_t k = 0; k < CatalogueSnapshot::kSectionCount; ++k) {
        const auto view = from.section(static_cast<CatalogueSnapshot::Section>(k));
        void* copy = ::operator new (view.bytes, std::align_val_t{64});
        blocks->held.push_back(copy);
        if (view.bytes) std::memcpy(copy, view.data, view.bytes);
        views[k] = {static_cast<const unsigned char*>(copy), view.bytes};
    }
    return CatalogueSnapshot::fromSections(from.size(), views, blocks);
}

volatile std::size_t sink = 0;

void useRows(const std::vector<uint32_t>& rows) {
    for (const uint32_t r : rows) sink = sink + r;
}

void searchEverywhere(const CatalogueSnapshot& s) {
    const uint32_t n = s.size();
    for (uint32_t r = 0; r < n && r < 512; ++r) {
        sink = sink + static_cast<std::size_t>(s.id(r)) + s.name(r).size() + s.key(r).size() +
               s.link(r).size() + s.sortKey(r).length + s.sortName(r).length +
               static_cast<std::size_t>(s.rowOfId(s.id(r))) + s.nameAt(s.placeOf(r)).size() +
               s.rankOf(s.placeOf(r));
    }
    sink = sink + static_cast<std::size_t>(s.rowOfId(-1)) + s.textSize();
    if (s.waitForNameOrder()) useRows(s.nameOrderList());

    std::vector<uint32_t> list;  // every third row
    for (uint32_t r = 0; r < n; r += 3) list.push_back(r);
    // Rows to pass over lie inside the rows scanned: every other one of the last three quarters.
    std::vector<uint32_t> everyOther;
    for (uint32_t r = n / 4; r < n; r += 2) everyOther.push_back(r);
    const Queries& q = queries();
    for (const search::ScanPath path :
         {search::ScanPath::Portable, search::ScanPath::Sse2, search::ScanPath::Avx2}) {
        for (std::size_t i = 0; i < q.texts.size(); ++i) {
            const search::Needle& needle = q.needles[i];
            std::vector<uint32_t> found;
            std::vector<uint32_t> more;
            search::scanRows(s, needle, 0, n, found, path);
            search::scanField(s, search::Field::Key, needle, 0, n / 2, more, path);
            search::scanField(s, search::Field::Name, needle, n / 2, n, more, path);
            for (const search::Field field : {search::Field::Key, search::Field::Name})
                search::scanFieldList(s, field, needle, list.data(), list.data() + list.size(),
                                      more, path);
            const int bit = search::likeLetterBit(needle);
            if (bit >= 0) {
                std::vector<uint32_t> read;
                std::vector<uint32_t> other;
                const int readingBit = bit < CatalogueSnapshot::kLikeDigitBit
                                           ? CatalogueSnapshot::kReadingLetterBit + bit
                                           : -1;
                search::scanLetterRows(s, bit, readingBit, 0, n, more, read, other);
                search::scanLetterRows(s, bit, -1, n / 3, n, more, read, other);
                useRows(read);
                useRows(other);
            }
            const uint64_t letters = search::likeLetters(needle);
            search::fewRowsWithLetters(s.keyLetters(), 0, n, letters, 64, more);
            search::fewRowsWithLetters(s.nameLetters(), 0, n, letters, n + 1, more);
            const search::ReadingNeedle& reading = *q.readings[i];
            if (reading.canMatch()) {
                std::vector<uint32_t> read;
                std::vector<uint32_t> other;
                const search::ReadRows rows{read, other};
                search::scanReadingRows(s, reading, 0, n, found.data(), found.data() + found.size(),
                                        rows, path);
                search::scanReadingRows(s, reading, n / 4, n, everyOther.data(),
                                        everyOther.data() + everyOther.size(), rows, path);
                search::scanReadingRowList(s, reading, list.data(), list.data() + list.size(), rows,
                                           path);
                useRows(read);
                useRows(other);
            }
            useRows(more);
            std::vector<uint32_t> ranks = found;
            s.toRanks(ranks);
            useRows(ranks);
        }
    }
}

// The copy with some of its rows changed: a few left out and the copy itself as the rows read
// again, merged in key order and by name.
void mergeWithItself(const std::shared_ptr<const CatalogueSnapshot>& s) {
    const uint32_t n = s->size();
    search::CatalogueView view;
    view.base = s;
    view.delta = s;
    view.removedBits.assign((std::size_t{n} + 63) / 64, 0);
    for (uint32_t r = 0; r < n; r += 5) {
        view.removed.push_back(r);
        view.removedBits[r >> 6] |= uint64_t{1} << (r & 63);
    }
    std::vector<uint32_t> rows;
    for (uint32_t r = 0; r < n; r += 2) rows.push_back(r);
    useRows(search::mergeInKeyOrder(view, rows, rows));
    if (s->waitForNameOrder()) useRows(search::entriesByName(view));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const search::CacheOwner owner = cachefuzz::owner();
    const QByteArray image = search::sealCacheImage(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), owner, 0);
    {
        QFile file(cachePath());
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size()) return 0;
    }
    const std::atomic<bool> never{false};
    const search::CachedSnapshot cached = search::loadSnapshotCache(cachePath(), owner, never);
    if (!cached.snapshot) return 0;
    const std::shared_ptr<const CatalogueSnapshot> copy = onTheHeap(*cached.snapshot);
    // The same bytes hold together wherever they lie.
    if (!copy) __builtin_trap();
    searchEverywhere(*copy);
    mergeWithItself(copy);
    copy->sectionsByKey([](CatalogueSnapshot::Section, const unsigned char* bytes, std::size_t n) {
        sink = sink + (n ? bytes[n - 1] : 0);
        return true;
    });
    return 0;
}
