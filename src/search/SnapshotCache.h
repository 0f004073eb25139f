#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace search {

class CatalogueSnapshot;

// The finder's copy of the catalogue kept in a file beside the database, so that a start reads it
// back in a fraction of a second instead of reading and sorting the whole table. It is only ever a
// cache: written after a build, checked whole when read, and ignored (then written anew) when it
// is missing, of another format or program build, of another database, or damaged. The database
// and its backups never depend on it, and it can be deleted at any time.

// "<database file name>.搜索缓存" beside the database: never a name the program, SQLite or the
// backups folder take for a database.
QString snapshotCachePath(const QString& databasePath);

// Whose a cache is: the database it was made from (its own random name and the file's birth time
// where the file system keeps one), and the mark that database was given as the cache was
// written. A database holding that mark is the one the cache was written from or a later state
// of it (the mark changes with each cache written, and only then): a copy of the file put back
// over it from before (a restore from outside the program, cat backup > db, same file and birth
// time), however many changes were made to it after, holds another mark, and the cache is not
// taken.
struct CacheOwner {
    QByteArray identity;
    qint64 fileBirthMs = 0;
    QByteArray mark;
};
// What a cache depends on: its owner, and the change count its copy stands for.
struct CacheStamp {
    CacheOwner owner;
    qint64 position = 0;
};
// The birth time of the database file in ms, or 0 where the file system does not say.
qint64 databaseBirthMs(const QString& databasePath);
// A new mark, random, for the next cache written.
QByteArray newCacheMark();

// Writes `snapshot` to `cachePath` under a temporary name and renames it into place. Before the
// rename, `claim()` is asked to give the database the stamp's mark (which makes every cache before
// this one useless): only when it says it did does the file take its place. False (and no
// temporary left behind) when `cancel` turns true or `claim()` says no, the old cache then kept,
// or when anything else fails, the old cache then taken away as well; and when something other
// than a file stands at `cachePath` (a folder, a link, a FIFO), which is left alone.
// With `keyOrdered`, it receives the same rows in key order as written, in bytes no other program
// can reach (PrivateCopy), whether or not the file itself took its place; null when that copy
// could not be made. Without `claim`, that copy alone is made, and no file.
bool writeSnapshotCache(const QString& cachePath, const CatalogueSnapshot& snapshot,
                        const CacheStamp& stamp, const std::atomic<bool>& cancel,
                        const std::function<bool()>& claim,
                        std::shared_ptr<const CatalogueSnapshot>* keyOrdered = nullptr);

// The hash the cache file is checked by: the same in every process and every run, as a file that
// outlives the process needs (Qt's qHashBits is seeded anew in each process).
uint64_t cacheHash(const void* data, std::size_t bytes, uint64_t seed);

struct CachedSnapshot {
    std::shared_ptr<const CatalogueSnapshot> snapshot;  // null: no usable cache
    qint64 position = 0;
};
// The copy kept at `cachePath` when it is a regular file, whole, made by this build of the
// program and stamped with `owner`. The file is read into memory of the copy's own and checked
// there, whole: whatever another program does to the file afterwards (cut it short, write over
// it in place, replace it) does not reach the copy. `cancel` stops the read.
CachedSnapshot loadSnapshotCache(const QString& cachePath, const CacheOwner& owner,
                                 const std::atomic<bool>& cancel);

// For tests: `image`, the bytes of a cache file, made to pass every check a start makes of the
// file as a whole, as a file crafted with the program's own (public) hash would: stamped with
// `owner` and this build's format, its hashes worked out anew; its sections are left as they are,
// and they alone must then keep a scan inside its tables.
QByteArray sealCacheImage(QByteArray image, const CacheOwner& owner, qint64 position);
// For tests: where the header of `image` says its section `section` lies, as {offset, bytes};
// {0, 0} without a header.
std::pair<std::size_t, std::size_t> cacheSectionIn(const QByteArray& image, uint32_t section);

}  // namespace search
