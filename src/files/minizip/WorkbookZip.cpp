/*
 * Reads zip archives from a block of memory by giving minizip its own set of file functions.
 * OpenZipArchive builds a MinizipArchive, whose open() walks the archive once and lists its
 * entries under lower-cased names. Later lookups use that list: openEntry jumps to a stored
 * position, and read unpacks from there until the end, where it closes the entry itself. One
 * position in memory serves the whole archive, so entries are read one after another, not side by
 * side.
 */
#include "files/WorkbookZip.h"

#include <unzip.h>

#include <QHash>
#include <algorithm>
#include <cstring>
#include <limits>

// Zip archives through minizip (zlib's contrib), over the bytes in memory: the file was read
// whole, and compared, before it is unpacked.
namespace files {

namespace {

// An archive of more entries is no workbook (one of Excel's holds a few dozen, a few thousand
// with pictures); listing them all would cost for nothing.
constexpr qint64 kMaxEntries = 65536;

// `at` stays between 0 and the size: seekMemory refuses anything else and readMemory advances only
// by what it copied.
struct Memory {
    QByteArrayView bytes;
    qint64 at = 0;
};

voidpf ZCALLBACK openMemory(voidpf opaque, const void*, int mode) {
    // The name is ignored, and the Memory passed as `opaque` becomes the stream the other
    // functions receive. Writing is refused with null.
    return (mode & ZLIB_FILEFUNC_MODE_WRITE) ? nullptr : opaque;
}

uLong ZCALLBACK readMemory(voidpf, voidpf stream, void* buf, uLong size) {
    auto* m = static_cast<Memory*>(stream);
    // Cut to what is left: with 10 bytes, a position of 8 and a request for 5, it copies 2. At the
    // end it gives 0.
    const qint64 n = std::clamp<qint64>(m->bytes.size() - m->at, 0, static_cast<qint64>(size));
    if (n > 0) std::memcpy(buf, m->bytes.data() + m->at, static_cast<size_t>(n));
    m->at += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK writeMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellMemory(voidpf, voidpf stream) {
    return static_cast<ZPOS64_T>(static_cast<Memory*>(stream)->at);
}

long ZCALLBACK seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* m = static_cast<Memory*>(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = m->at;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = m->bytes.size();
    // Checked while still unsigned, so a huge offset cannot turn negative in the cast or overflow
    // the sum below.
    if (offset > static_cast<ZPOS64_T>(m->bytes.size())) return -1;
    const qint64 to = base + static_cast<qint64>(offset);
    if (to < 0 || to > m->bytes.size()) return -1;
    m->at = to;
    return 0;
}

// Nothing to release, as the bytes belong to the caller.
int ZCALLBACK closeMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK errorMemory(voidpf, voidpf) { return 0; }

class MinizipArchive : public ZipArchive {
public:
    explicit MinizipArchive(QByteArrayView bytes) : memory_{bytes, 0} {}
    ~MinizipArchive() override {
        if (!zip_) return;
        // An entry left half read is closed before the archive it belongs to.
        if (open_) unzCloseCurrentFile(zip_);
        unzClose(zip_);
    }

    bool open() {
        zlib_filefunc64_def io{};
        io.zopen64_file = openMemory;
        io.zread_file = readMemory;
        io.zwrite_file = writeMemory;
        io.ztell64_file = tellMemory;
        io.zseek64_file = seekMemory;
        io.zclose_file = closeMemory;
        io.zerror_file = errorMemory;
        // minizip keeps this address for later reads, so the archive object must stay where it is;
        // OpenZipArchive makes it on the heap.
        io.opaque = &memory_;
        zip_ = unzOpen2_64("", &io);
        if (!zip_) return false;
        unz_global_info64 global{};
        if (unzGetGlobalInfo64(zip_, &global) != UNZ_OK || global.number_entry > kMaxEntries)
            return false;
        for (int at = unzGoToFirstFile(zip_); at == UNZ_OK; at = unzGoToNextFile(zip_)) {
            unz_file_info64 info{};
            char name[1024];
            if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK)
                return false;
            Entry entry;
            if (unzGetFilePos64(zip_, &entry.pos) != UNZ_OK) return false;
            // A size beyond qint64 would turn negative and could pass for a missing entry; held at
            // the maximum, it fails the callers' size limits instead.
            entry.size =
                info.uncompressed_size > static_cast<ZPOS64_T>(std::numeric_limits<qint64>::max())
                    ? std::numeric_limits<qint64>::max()
                    : static_cast<qint64>(info.uncompressed_size);
            // Bit 0 of a zip entry's flags marks it as encrypted.
            entry.encrypted = (info.flag & 1) != 0;
            const size_t length = std::min<size_t>(info.size_filename, sizeof name - 1);
            // Of entries whose names differ only in case, the one listed last replaces the others.
            entries_.insert(QString::fromUtf8(name, static_cast<qsizetype>(length)).toLower(),
                            entry);
        }
        return true;
    }

    qint64 entrySize(const QString& name) const override {
        const auto e = entries_.constFind(name.toLower());
        return e == entries_.cend() ? -1 : e->size;
    }

    bool openEntry(const QString& name) override {
        if (open_) unzCloseCurrentFile(zip_);
        open_ = false;
        const auto e = entries_.constFind(name.toLower());
        // No password is ever given to minizip, so an encrypted entry is refused here and not
        // unpacked into noise.
        if (e == entries_.cend() || e->encrypted) return false;
        unz64_file_pos pos = e->pos;
        if (unzGoToFilePos64(zip_, &pos) != UNZ_OK || unzOpenCurrentFile(zip_) != UNZ_OK)
            return false;
        // Set only once the entry is really open, because the destructor and the next openEntry
        // close whatever this flag claims.
        open_ = true;
        return true;
    }

    qint64 read(char* into, qint64 max) override {
        if (!open_) return -1;
        // minizip returns the count as an int, so a larger request is cut to fit; a caller may get
        // less than it asked for.
        const auto want =
            static_cast<unsigned>(std::min<qint64>(max, std::numeric_limits<int>::max()));
        const int got = unzReadCurrentFile(zip_, into, want);
        if (got > 0) return got;
        // At its end the entry's checksum is compared.
        const int closed = unzCloseCurrentFile(zip_);
        open_ = false;
        // Zero means the end only if closing found the checksum right. The entry is closed either
        // way, so a further read gives -1 until openEntry is called again.
        return got == 0 && closed == UNZ_OK ? 0 : -1;
    }

private:
    struct Entry {
        unz64_file_pos pos{};
        qint64 size = 0;
        bool encrypted = false;
    };
    Memory memory_;
    unzFile zip_ = nullptr;
    bool open_ = false;
    QHash<QString, Entry> entries_;
};

}  // namespace

std::unique_ptr<ZipArchive> OpenZipArchive(QByteArrayView bytes, ZipOpen& status) {
    auto archive = std::make_unique<MinizipArchive>(bytes);
    // Any failure to list the archive counts as NotZip, including too many entries; the destructor
    // closes what was opened so far.
    if (!archive->open()) {
        status = ZipOpen::NotZip;
        return nullptr;
    }
    status = ZipOpen::Opened;
    return archive;
}

bool ZipArchivesSupported() { return true; }

}  // namespace files
