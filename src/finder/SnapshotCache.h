#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace finder {

class CatalogueSnapshot;

// The finder's copy of the catalogue kept in a file beside the database, so that a start maps it
// back in a few milliseconds instead of reading and sorting the whole table. It is only ever a
// cache: written after a build, checked whole when read, and ignored (then written anew) when it
// is missing, of another format or program build, of another database, or damaged. The database
// and its backups never depend on it, and it can be deleted at any time.

// "<database file name>.搜索缓存" beside the database: never a name the program, SQLite or the
// backups folder take for a database.
QString snapshotCachePath(const QString& databasePath);

// What a cache depends on: the database it was made from (its own random name and the file's
// birth time where the file system keeps one) and the change count its copy stands for.
struct CacheStamp {
    QByteArray identity;
    qint64 fileBirthMs = 0;
    qint64 position = 0;
};
// The birth time of the database file in ms, or 0 where the file system does not say.
qint64 databaseBirthMs(const QString& databasePath);

// Writes `snapshot` to `cachePath` under a temporary name and renames it into place, even while
// the old cache there is mapped. False (and no temporary left behind) when `cancel` turns true,
// the old cache then kept, or when anything fails, the old cache then taken away as well.
// `contentHash`, when given, receives the hash of what was written.
bool writeSnapshotCache(const QString& cachePath, const CatalogueSnapshot& snapshot,
                        const CacheStamp& stamp, const std::atomic<bool>& cancel,
                        uint64_t* contentHash = nullptr);

// The hash the cache file is checked by: the same in every process and every run, as a file that
// outlives the process needs (Qt's qHashBits is seeded anew in each process).
uint64_t cacheHash(const void* data, std::size_t bytes, uint64_t seed);

struct CachedSnapshot {
    std::shared_ptr<const CatalogueSnapshot> snapshot;  // null: no usable cache
    qint64 position = 0;
};
// The copy kept at `cachePath` when its file is whole and was made by this build of the program
// from the database named `identity` (born at `fileBirthMs`); its sections stay in the mapped
// file.
CachedSnapshot loadSnapshotCache(const QString& cachePath, const QByteArray& identity,
                                 qint64 fileBirthMs);
// The same for the file this process has just written, whose content hash was `writtenHash`:
// only the header is read and checked (it must carry that hash), not the sections, whose pages
// stay unread until a search needs them. Reading them all to check them would take a second
// copy's worth of memory into the process while the copy they were written from is still held.
CachedSnapshot loadWrittenSnapshotCache(const QString& cachePath, const QByteArray& identity,
                                        qint64 fileBirthMs, uint64_t writtenHash);

}  // namespace finder
