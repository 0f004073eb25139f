#include "search/SnapshotCache.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/Files.h"
#include "search/ReadingScan.h"
#include "search/SearchSnapshot.h"
#include "search/Sections.h"
#include "search/SnapshotMemory.h"
#include "search/TwoThreads.h"

namespace search {

namespace {

using Snapshot = CatalogueSnapshot;

constexpr char kMagic[16] = "lanzhou copy\n\x1a";
// What the sections' table (Sections.h) cannot show: the header below, the hash, what a value of
// a section means. Bumped by hand when one of them changes; the format stamp follows from it and
// from the table, so a section added, moved or retyped can never be read as another.
// 7: bits 6-7 of a class byte name the link's stem; 8: a hanzi's reading code also says which of
// its readings its word gives it.
constexpr uint32_t kMeaning = 8;
constexpr uint32_t kFormat = sectionsStamp(kMeaning);
constexpr std::size_t kHeaderBytes = 4096;
constexpr std::size_t kAlign = 64;
constexpr uint32_t kByteOrder = 0x01020304;

struct FileSection {
    uint64_t offset;
    uint64_t bytes;
};

struct FileHeader {
    char magic[16];
    uint32_t format;
    uint32_t headerBytes;
    uint32_t wordBytes;
    uint32_t byteOrder;
    uint64_t readings;  // what the reading table makes of every character
    uint32_t blobsMatch;
    uint32_t rows;
    int64_t position;
    int64_t fileBirthMs;
    char identity[64];
    char mark[64];  // the database's mark as this cache was written
    uint32_t sectionCount;
    uint32_t reserved;
    FileSection sections[Snapshot::kSectionCount];
    uint64_t contentHash;  // over every section, in order
    uint64_t headerHash;   // over all of the above
};
static_assert(sizeof(FileHeader) <= kHeaderBytes);

constexpr uint64_t kHashSeed = 0x6c616e7a686f75;  // any fixed value

// The reading codes depend on the program's reading table: a cache made by a build with another
// table must not be read. Every character up to the end of the CJK block, through the table.
uint64_t readingFingerprint() {
    static const uint64_t value = [] {
        QString all;
        for (char16_t c = 0x20; c < 0xA000; ++c)
            if (c < 0xD800 || c > 0xDFFF) all += QChar(c);
        const QByteArray utf8 = all.toUtf8();
        std::vector<ReadingCode> codes(static_cast<std::size_t>(utf8.size()));
        const std::size_t n =
            writeReadingCodes(reinterpret_cast<const unsigned char*>(utf8.constData()),
                              static_cast<std::size_t>(utf8.size()), codes.data());
        const uint32_t letters = readingLettersOf(codes.data(), n);
        return cacheHash(codes.data(), n * sizeof(ReadingCode),
                         letters ^ uint64_t{naturalLettersOf(codes.data(), n)} << 32);
    }();
    return value;
}

bool blobsMatch() { return sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") == 0; }

void putText(char (&to)[64], const QByteArray& text) {
    std::memset(to, 0, sizeof to);
    std::memcpy(to, text.constData(),
                std::min<std::size_t>(sizeof to - 1, static_cast<std::size_t>(text.size())));
}

// The fields that say which program build, which database and which state of it a file is of.
void stampHeader(FileHeader& h, const CacheOwner& owner, qint64 position) {
    std::memcpy(h.magic, kMagic, sizeof h.magic);
    h.format = kFormat;
    h.headerBytes = kHeaderBytes;
    h.wordBytes = sizeof(std::size_t);
    h.byteOrder = kByteOrder;
    h.readings = readingFingerprint();
    h.blobsMatch = blobsMatch();
    h.position = position;
    h.fileBirthMs = owner.fileBirthMs;
    putText(h.identity, owner.identity);
    putText(h.mark, owner.mark);
    h.sectionCount = Snapshot::kSectionCount;
}

uint64_t hashOfHeader(const FileHeader& h) {
    return cacheHash(&h, offsetof(FileHeader, headerHash), kHashSeed);
}

std::size_t alignUp(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

// The content hash takes each section in the pieces the copy hands it over in as it is written:
// each piece hashed on its own, those hashes chained in order, so that a start can hash the
// pieces on two threads at once.
constexpr std::size_t kHashPiece = Snapshot::kPieceByKey;

uint64_t hashOfPiece(const unsigned char* data, std::size_t bytes) {
    return cacheHash(data, bytes, kHashSeed);
}

uint64_t chained(uint64_t hash, uint64_t pieceHash) {
    return cacheHash(&pieceHash, sizeof pieceHash, hash);
}

uint64_t hashOfSection(const unsigned char* data, std::size_t bytes, uint64_t hash) {
    for (std::size_t at = 0; at < bytes; at += kHashPiece)
        hash = chained(hash, hashOfPiece(data + at, std::min(kHashPiece, bytes - at)));
    return hash;
}

// Whether the section lies inside a file of `size` bytes, after the header and aligned.
bool sectionInside(const FileSection& s, uint64_t size) {
    return s.offset % kAlign == 0 && s.offset >= kHeaderBytes && s.offset <= size &&
           s.bytes <= size - s.offset;
}

}  // namespace

uint64_t cacheHash(const void* data, std::size_t bytes, uint64_t seed) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    // Each step is a one-to-one map of the lane for a given word, so a lane that took in one
    // other word ends otherwise; the shift brings the product's high bits down to the low ones.
    const auto mix = [](uint64_t h, uint64_t word) {
        h = (h ^ word) * kMultiplier;
        return h ^ (h >> 32);
    };
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t lane[4] = {seed ^ 0x243F6A8885A308D3ull, seed ^ 0x13198A2E03707344ull,
                        seed ^ 0xA4093822299F31D0ull, seed ^ 0x082EFA98EC4E6C89ull};
    std::size_t at = 0;
    // Four lanes, so that the multiplications overlap: the whole cache is hashed at each start.
    for (; at + 32 <= bytes; at += 32)
        for (int k = 0; k < 4; ++k) {
            uint64_t word;
            std::memcpy(&word, p + at + 8 * k, sizeof word);
            lane[k] = mix(lane[k], word);
        }
    uint64_t h = mix(seed, bytes);
    for (const uint64_t l : lane) h = mix(h, l);
    for (; at < bytes; at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p + at, std::min<std::size_t>(8, bytes - at));
        h = mix(h, word);
    }
    return mix(h, kMultiplier);
}

QString snapshotCachePath(const QString& databasePath) {
    return databasePath + QStringLiteral(".搜索缓存");
}

qint64 databaseBirthMs(const QString& databasePath) {
    const QDateTime born = QFileInfo(databasePath).birthTime();
    return born.isValid() ? born.toMSecsSinceEpoch() : 0;
}

QByteArray newCacheMark() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

namespace {

// Where each section goes in a cache file of `snapshot`: after the header, in key order (where a
// scan reads the rows best), each aligned. Returns the file's size.
std::size_t layOutSections(FileHeader& h, const CatalogueSnapshot& snapshot) {
    std::size_t at = kHeaderBytes;
    for (uint32_t k = 0; k < Snapshot::kSectionCount; ++k) {
        const std::size_t bytes = snapshot.sectionBytesByKey(static_cast<Snapshot::Section>(k));
        h.sections[k] = {at, bytes};
        at = alignUp(at + bytes);
    }
    const FileSection& last = h.sections[Snapshot::kSectionCount - 1];
    return last.offset + last.bytes;
}

// The bytes of a cache file as they are written: to the file, when one may be written, and to a
// copy of this process's own, when one is asked for; each section hashed a piece at a time as
// its pieces come. Writing goes on while either still takes the bytes.
class CacheWriter {
public:
    CacheWriter(QSaveFile* file, PrivateCopy* own) : file_(file), own_(own) {}

    // Room for the header, then every section of `snapshot` in key order at its offset, with
    // zeros up to each next one; false when it stopped (cancelled, or nothing took the bytes).
    bool writeAll(const CatalogueSnapshot& snapshot, std::size_t fileBytes,
                  const std::atomic<bool>& cancel) {
        if (!write(zeros_.data(), kHeaderBytes)) return false;
        written_ = kHeaderBytes;
        return snapshot.sectionsByKey(
                   [&](Snapshot::Section k, const unsigned char* data, std::size_t bytes) {
                       if (cancel.load(std::memory_order_relaxed) || !endSectionsBefore(k))
                           return false;
                       // Only a section's last piece may be short, or a load would hash other
                       // pieces.
                       if (inSection_ % kHashPiece != 0 || bytes > kHashPiece) return false;
                       hash_ = chained(hash_, hashOfPiece(data, bytes));
                       inSection_ += bytes;
                       written_ += bytes;
                       return write(data, bytes);
                   }) &&
               endSectionsBefore(Snapshot::kSectionCount) && written_ == fileBytes;
    }
    uint64_t hash() const { return hash_; }
    bool fileWhole() const { return fileOk_; }
    bool ownWhole() const { return ownOk_; }

private:
    bool write(const void* data, std::size_t bytes) {
        if (ownOk_ && !own_->write(data, bytes)) ownOk_ = false;
        fileOk_ = fileOk_ && file_->write(static_cast<const char*>(data),
                                          static_cast<qint64>(bytes)) == static_cast<qint64>(bytes);
        return fileOk_ || ownOk_;
    }
    bool endSectionsBefore(uint32_t next) {
        for (; section_ < next; ++section_, inSection_ = 0) {
            const std::size_t pad = alignUp(written_) - written_;
            if (section_ + 1 < Snapshot::kSectionCount && pad) {
                if (!write(zeros_.data(), pad)) return false;
                written_ += pad;
            }
        }
        return true;
    }

    QSaveFile* file_;
    PrivateCopy* own_;
    bool fileOk_ = file_ != nullptr;
    bool ownOk_ = own_ != nullptr;
    const std::vector<char> zeros_ = std::vector<char>(kHeaderBytes, 0);
    uint64_t hash_ = kHashSeed;
    uint32_t section_ = 0;
    std::size_t inSection_ = 0;  // bytes of the section being written so far
    std::size_t written_ = 0;
};

// The header, hashes and all, at the start of the written file; then the database is given the
// new cache's mark (`claim`) and the file takes the old one's place. A file that cannot be
// finished takes the old cache with it; refused, the old cache is left: the database still holds
// its mark.
bool commitCacheFile(QSaveFile& file, const QString& cachePath, FileHeader& h,
                     const std::atomic<bool>& cancel, const std::function<bool()>& claim) {
    const auto failed = [&cachePath] {
        platform::removeMappedFile(cachePath);
        return false;
    };
    h.headerHash = hashOfHeader(h);
    std::vector<char> header(kHeaderBytes, 0);
    std::memcpy(header.data(), &h, sizeof h);
    if (!file.seek(0) || file.write(header.data(), static_cast<qint64>(kHeaderBytes)) !=
                             static_cast<qint64>(kHeaderBytes))
        return failed();
    if (cancel.load(std::memory_order_relaxed) || !claim()) return false;
    // The old cache may be held open by another program (on Windows it cannot be replaced then).
    if (!platform::makeWayForReplacing(cachePath) || !file.commit()) return failed();
    return true;
}

}  // namespace

bool writeSnapshotCache(const QString& cachePath, const CatalogueSnapshot& snapshot,
                        const CacheStamp& stamp, const std::atomic<bool>& cancel,
                        const std::function<bool()>& claim,
                        std::shared_ptr<const CatalogueSnapshot>* keyOrdered) {
    if (keyOrdered) keyOrdered->reset();
    FileHeader h{};
    stampHeader(h, stamp.owner, stamp.position);
    h.rows = snapshot.size();
    const std::size_t fileBytes = layOutSections(h, snapshot);
    platform::removeFilesMovedAside(cachePath);
    // QSaveFile writes beside the target and renames only on a whole write: a cache is either
    // the old one, the new one, or none, never a part. A rename into place would replace
    // whatever stands there, and QSaveFile writes a link's target instead: only a file of ours,
    // or nothing, is written over; anything else is left alone, and no cache is written.
    std::optional<QSaveFile> file;
    if (claim && platform::mayReplaceFile(cachePath)) {
        file.emplace(cachePath);
        if (!file->open(QIODevice::WriteOnly)) file.reset();
    }
    // The same bytes go to a copy of this process's own, which a search may read in place of
    // `snapshot`: the file may be changed by anyone, at any time.
    std::unique_ptr<PrivateCopy> own =
        keyOrdered ? std::make_unique<PrivateCopy>(cachePath, fileBytes) : nullptr;
    if (!file && !own) return false;
    CacheWriter out(file ? &*file : nullptr, own.get());
    const bool whole = out.writeAll(snapshot, fileBytes, cancel);
    if (cancel.load(std::memory_order_relaxed)) return false;  // the temporary goes
    if (whole && out.ownWhole() && own->finish()) {
        Snapshot::SectionView views[Snapshot::kSectionCount];
        for (uint32_t k = 0; k < Snapshot::kSectionCount; ++k)
            views[k] = {own->data() + h.sections[k].offset,
                        static_cast<std::size_t>(h.sections[k].bytes)};
        // Written from a copy that holds together, by this process, into bytes no one else
        // reaches: its sizes are all there is to look at.
        *keyOrdered = CatalogueSnapshot::fromSections(snapshot.size(), views,
                                                      std::shared_ptr<void>(std::move(own)),
                                                      CatalogueSnapshot::Check::SizesOnly);
    }
    if (!file) return false;
    if (!whole || !out.fileWhole()) {
        platform::removeMappedFile(cachePath);  // a cache that cannot be written anew goes
        return false;
    }
    h.contentHash = out.hash();
    return commitCacheFile(*file, cachePath, h, cancel, claim);
}

namespace {

bool headerFits(const FileHeader& h, const CacheOwner& owner) {
    FileHeader expected{};
    stampHeader(expected, owner, 0);
    return std::memcmp(h.magic, expected.magic, sizeof h.magic) == 0 &&
           h.format == expected.format && h.headerBytes == expected.headerBytes &&
           h.wordBytes == expected.wordBytes && h.byteOrder == expected.byteOrder &&
           h.sectionCount == expected.sectionCount && h.headerHash == hashOfHeader(h) &&
           h.readings == expected.readings && h.blobsMatch == expected.blobsMatch &&
           std::memcmp(h.identity, expected.identity, sizeof h.identity) == 0 &&
           std::memcmp(h.mark, expected.mark, sizeof h.mark) == 0 &&
           h.fileBirthMs == expected.fileBirthMs;
}

}  // namespace

CachedSnapshot loadSnapshotCache(const QString& cachePath, const CacheOwner& owner,
                                 const std::atomic<bool>& cancel) {
    CachedSnapshot result;
    platform::removeFilesMovedAside(cachePath);
    if (owner.identity.isEmpty() || owner.mark.isEmpty()) return result;
    QFile file;
    if (!platform::openRegularFile(file, cachePath)) return result;
    const qint64 size = file.size();
    FileHeader h;
    if (size < static_cast<qint64>(kHeaderBytes) ||
        file.read(reinterpret_cast<char*>(&h), sizeof h) != static_cast<qint64>(sizeof h) ||
        !headerFits(h, owner))
        return result;
    std::size_t end = kHeaderBytes;
    for (const FileSection& s : h.sections) {
        if (!sectionInside(s, static_cast<uint64_t>(size))) return result;
        end = std::max<std::size_t>(end, s.offset + s.bytes);
    }
    // Read into memory of the copy's own: a mapping of the file would share its pages with
    // whoever writes the file next, and lose them to whoever cuts it short (then every read of
    // them ends the process). On two threads, each taking its pages a piece at a time, reading
    // through a handle of its own (the copy out of the system's cache is half of the load) and
    // hashing each piece as it comes in. Should the second handle open another file (this one
    // replaced in between), its pieces fail the hash.
    auto image = std::make_shared<MemoryBlock>(end);
    if (!image->ok()) return result;
    struct Piece {
        std::size_t offset;
        std::size_t bytes;
    };
    std::vector<Piece> pieces;
    std::size_t total = 0;
    for (const FileSection& s : h.sections)
        for (std::size_t at = 0; at < s.bytes; at += kHashPiece) {
            pieces.push_back({static_cast<std::size_t>(s.offset) + at,
                              std::min<std::size_t>(kHashPiece, s.bytes - at)});
            total += pieces.back().bytes;
        }
    std::size_t half = 0;
    for (std::size_t before = 0; half < pieces.size() && 2 * before < total; ++half)
        before += pieces[half].bytes;
    std::vector<uint64_t> hashes(pieces.size());
    std::atomic<bool> failed{false};
    QFile secondFile;
    const bool two = total >= 2 * kHashPiece && platform::openRegularFile(secondFile, cachePath);
    const auto readPieces = [&](QFile& source, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (failed.load(std::memory_order_relaxed) || cancel.load(std::memory_order_relaxed))
                return failed.store(true);
            unsigned char* into = image->data() + pieces[i].offset;
            // A piece's pages just before it is read: the system zeroes each page it hands
            // over, and the read then writes over those zeros while they are still in the
            // processor's cache, where pages taken all at once first would have gone out to
            // memory and come back.
            image->takePagesOf(pieces[i].offset, pieces[i].bytes);
            const auto bytes = static_cast<qint64>(pieces[i].bytes);
            if (!source.seek(static_cast<qint64>(pieces[i].offset)) ||
                source.read(reinterpret_cast<char*>(into), bytes) != bytes)
                return failed.store(true);
            hashes[i] = hashOfPiece(into, pieces[i].bytes);
        }
    };
    bothAtOnce(
        two, [&] { readPieces(file, 0, half); },
        [&] { readPieces(two ? secondFile : file, half, pieces.size()); });
    if (failed.load()) return result;
    uint64_t hash = kHashSeed;
    for (const uint64_t pieceHash : hashes) hash = chained(hash, pieceHash);
    Snapshot::SectionView sections[Snapshot::kSectionCount];
    for (uint32_t k = 0; k < Snapshot::kSectionCount; ++k)
        sections[k] = {image->data() + h.sections[k].offset,
                       static_cast<std::size_t>(h.sections[k].bytes)};
    if (hash != h.contentHash) return result;
    result.snapshot = CatalogueSnapshot::fromSections(h.rows, sections, image);
    result.position = h.position;
    return result;
}

QByteArray sealCacheImage(QByteArray image, const CacheOwner& owner, qint64 position) {
    if (image.size() < static_cast<qsizetype>(kHeaderBytes))
        image.append(QByteArray(static_cast<qsizetype>(kHeaderBytes) - image.size(), '\0'));
    FileHeader h;
    std::memcpy(&h, image.constData(), sizeof h);
    stampHeader(h, owner, position);
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.constData());
    uint64_t hash = kHashSeed;
    for (const FileSection& s : h.sections)
        if (sectionInside(s, static_cast<uint64_t>(image.size())))
            hash = hashOfSection(bytes + s.offset, static_cast<std::size_t>(s.bytes), hash);
    h.contentHash = hash;
    h.headerHash = hashOfHeader(h);
    std::memcpy(image.data(), &h, sizeof h);
    return image;
}

std::pair<std::size_t, std::size_t> cacheSectionIn(const QByteArray& image, uint32_t section) {
    if (image.size() < static_cast<qsizetype>(sizeof(FileHeader)) ||
        section >= Snapshot::kSectionCount)
        return {0, 0};
    FileHeader h;
    std::memcpy(&h, image.constData(), sizeof h);
    return {static_cast<std::size_t>(h.sections[section].offset),
            static_cast<std::size_t>(h.sections[section].bytes)};
}

}  // namespace search
