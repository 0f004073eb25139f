#include "finder/SnapshotCache.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <vector>

#include "finder/ReadingScan.h"
#include "finder/SearchSnapshot.h"
#include "finder/SnapshotMemory.h"

namespace finder {

namespace {

using Snapshot = CatalogueSnapshot;

constexpr char kMagic[16] = "lanzhou copy\n\x1a";
// Moves with every change of the layout below or of what the sections hold, or of the hash.
constexpr uint32_t kFormat = 4;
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
        return cacheHash(codes.data(), n * sizeof(ReadingCode), letters);
    }();
    return value;
}

bool blobsMatch() { return sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") == 0; }

void putIdentity(FileHeader& h, const QByteArray& identity) {
    std::memset(h.identity, 0, sizeof h.identity);
    std::memcpy(
        h.identity, identity.constData(),
        std::min<std::size_t>(sizeof h.identity - 1, static_cast<std::size_t>(identity.size())));
}

uint64_t hashOfHeader(const FileHeader& h) {
    return cacheHash(&h, offsetof(FileHeader, headerHash), kHashSeed);
}

std::size_t alignUp(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

// The content hash takes each section in the pieces the copy hands it over in as it is written.
constexpr std::size_t kHashPiece = Snapshot::kPieceByKey;

uint64_t hashOfSection(const unsigned char* data, std::size_t bytes, uint64_t hash) {
    for (std::size_t at = 0; at < bytes; at += kHashPiece)
        hash = cacheHash(data + at, std::min(kHashPiece, bytes - at), hash);
    return hash;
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

bool writeSnapshotCache(const QString& cachePath, const CatalogueSnapshot& snapshot,
                        const CacheStamp& stamp, const std::atomic<bool>& cancel,
                        uint64_t* contentHash) {
    FileHeader h{};
    std::memcpy(h.magic, kMagic, sizeof h.magic);
    h.format = kFormat;
    h.headerBytes = kHeaderBytes;
    h.wordBytes = sizeof(std::size_t);
    h.byteOrder = kByteOrder;
    h.readings = readingFingerprint();
    h.blobsMatch = blobsMatch();
    h.rows = snapshot.size();
    h.position = stamp.position;
    h.fileBirthMs = stamp.fileBirthMs;
    putIdentity(h, stamp.identity);
    h.sectionCount = Snapshot::kSectionCount;
    // The rows go to the file in key order, where a scan reads them best.
    std::size_t at = kHeaderBytes;
    for (uint32_t k = 0; k < Snapshot::kSectionCount; ++k) {
        const std::size_t bytes = snapshot.sectionBytesByKey(static_cast<Snapshot::Section>(k));
        h.sections[k] = {at, bytes};
        at = alignUp(at + bytes);
    }
    removeFilesMovedAside(cachePath);
    // A cache that cannot be written anew takes the old one with it, which would otherwise hold
    // the change log back; a cancelled write leaves the old one, still good for the next start.
    const auto failed = [&cachePath, &cancel] {
        if (!cancel.load(std::memory_order_relaxed)) removeMappedFile(cachePath);
        return false;
    };
    // QSaveFile writes beside the target and renames only on a whole write: a cache is either
    // the old one, the new one, or none, never a part.
    QSaveFile file(cachePath);
    if (!file.open(QIODevice::WriteOnly)) return failed();
    const auto write = [&file](const void* data, std::size_t bytes) {
        return file.write(static_cast<const char*>(data), static_cast<qint64>(bytes)) ==
               static_cast<qint64>(bytes);
    };
    std::vector<char> header(kHeaderBytes, 0);
    if (!write(header.data(), kHeaderBytes)) return failed();
    // Each section's bytes, hashed a piece at a time as they come, then the zeros up to the next.
    uint64_t hash = kHashSeed;
    uint32_t section = 0;
    std::size_t inSection = 0;  // bytes of it so far
    std::size_t written = kHeaderBytes;
    const auto endSectionsBefore = [&](uint32_t next) {
        for (; section < next; ++section, inSection = 0) {
            const std::size_t pad = alignUp(written) - written;
            if (section + 1 < Snapshot::kSectionCount && pad) {
                if (!write(header.data(), pad)) return false;
                written += pad;
            }
        }
        return true;
    };
    const bool whole = snapshot.sectionsByKey(
        [&](Snapshot::Section k, const unsigned char* data, std::size_t bytes) {
            if (cancel.load(std::memory_order_relaxed) || !endSectionsBefore(k)) return false;
            // Only a section's last piece may be short, or a load would hash other pieces.
            if (inSection % kHashPiece != 0 || bytes > kHashPiece) return false;
            hash = cacheHash(data, bytes, hash);
            inSection += bytes;
            written += bytes;
            return write(data, bytes);
        });
    if (cancel.load(std::memory_order_relaxed)) return false;  // the temporary goes
    const FileSection& last = h.sections[Snapshot::kSectionCount - 1];
    if (!whole || !endSectionsBefore(Snapshot::kSectionCount) ||
        written != last.offset + last.bytes)
        return failed();
    h.contentHash = hash;
    h.headerHash = hashOfHeader(h);
    std::memcpy(header.data(), &h, sizeof h);
    if (!file.seek(0) || !write(header.data(), kHeaderBytes)) return failed();
    // The old cache may be mapped by the copy in use (or still held by a search's rows).
    if (!makeWayForReplacing(cachePath) || !file.commit()) return failed();
    if (contentHash) *contentHash = hash;
    return true;
}

namespace {

CachedSnapshot loadCache(const QString& cachePath, const QByteArray& identity, qint64 fileBirthMs,
                         const uint64_t* writtenHash) {
    CachedSnapshot result;
    removeFilesMovedAside(cachePath);
    if (identity.isEmpty() || !QFileInfo::exists(cachePath)) return result;
    auto file = std::make_shared<MappedFile>(cachePath);
    if (!file->ok() || file->size() < kHeaderBytes) return result;
    FileHeader h;
    std::memcpy(&h, file->data(), sizeof h);
    FileHeader expected{};
    putIdentity(expected, identity);
    if (std::memcmp(h.magic, kMagic, sizeof h.magic) != 0 || h.format != kFormat ||
        h.headerBytes != kHeaderBytes || h.wordBytes != sizeof(std::size_t) ||
        h.byteOrder != kByteOrder || h.sectionCount != Snapshot::kSectionCount ||
        h.headerHash != hashOfHeader(h) || h.readings != readingFingerprint() ||
        h.blobsMatch != static_cast<uint32_t>(blobsMatch()) ||
        std::memcmp(h.identity, expected.identity, sizeof h.identity) != 0 ||
        h.fileBirthMs != fileBirthMs || (writtenHash && h.contentHash != *writtenHash))
        return result;
    Snapshot::SectionView sections[Snapshot::kSectionCount];
    uint64_t hash = kHashSeed;
    for (uint32_t k = 0; k < Snapshot::kSectionCount; ++k) {
        const FileSection& s = h.sections[k];
        if (s.offset % kAlign != 0 || s.offset < kHeaderBytes || s.offset > file->size() ||
            s.bytes > file->size() - s.offset)
            return result;
        sections[k] = {file->data() + s.offset, static_cast<std::size_t>(s.bytes)};
        if (!writtenHash) hash = hashOfSection(sections[k].data, sections[k].bytes, hash);
    }
    if (!writtenHash && hash != h.contentHash) return result;
    result.snapshot = CatalogueSnapshot::fromSections(
        h.rows, sections, file,
        writtenHash ? CatalogueSnapshot::Check::SizesOnly : CatalogueSnapshot::Check::Whole);
    result.position = h.position;
    return result;
}

}  // namespace

CachedSnapshot loadSnapshotCache(const QString& cachePath, const QByteArray& identity,
                                 qint64 fileBirthMs) {
    return loadCache(cachePath, identity, fileBirthMs, nullptr);
}

CachedSnapshot loadWrittenSnapshotCache(const QString& cachePath, const QByteArray& identity,
                                        qint64 fileBirthMs, uint64_t writtenHash) {
    return loadCache(cachePath, identity, fileBirthMs, &writtenHash);
}

}  // namespace finder
