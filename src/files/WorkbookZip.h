#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>

// The zip archive a workbook is made of, read from memory one entry at a time. Where the build
// has a zip library (minizip/), OpenZipArchive opens archives; without one (none/) it says so,
// and workbooks are refused with a message that tells the user what to do instead.
namespace files {

class ZipArchive {
public:
    virtual ~ZipArchive() = default;
    // The unpacked size the archive gives for its entry `name` (compared without regard to
    // case, as the workbook's parts are named); -1 when it has no such entry.
    virtual qint64 entrySize(const QString& name) const = 0;
    // Opens the entry for reading, closing the one open before. False when it cannot be read.
    virtual bool openEntry(const QString& name) = 0;
    // The next unpacked bytes of the open entry, at most `max`: how many, 0 at its end (its
    // checksum held), -1 when the entry is damaged. Never more than its size.
    virtual qint64 read(char* into, qint64 max) = 0;
};

enum class ZipOpen { Opened, NotZip, Unsupported };

// Opens the archive held in `bytes`, which must outlive it; nullptr with `status` otherwise.
std::unique_ptr<ZipArchive> OpenZipArchive(QByteArrayView bytes, ZipOpen& status);

// Whether this build opens zip archives at all.
bool ZipArchivesSupported();

}  // namespace files
