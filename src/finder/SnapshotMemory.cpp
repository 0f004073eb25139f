#include "finder/SnapshotMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#define LANZHOU_MMAP 1
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace finder {

namespace {

unsigned char* takePages(std::size_t bytes) {
    if (bytes == 0) return nullptr;
#ifdef LANZHOU_MMAP
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // No large-page hint: in a virtual machine that gives free memory back to its host, a fresh
    // 2 MiB page was measured at six times the cost of its 512 small pages, and the first build
    // after a start takes all its memory fresh.
    return static_cast<unsigned char*>(p);
#else
    return static_cast<unsigned char*>(std::calloc(bytes, 1));
#endif
}

void givePages(unsigned char* data, std::size_t bytes) {
    if (!data) return;
#ifdef LANZHOU_MMAP
    munmap(data, bytes);
#else
    (void)bytes;
    std::free(data);
#endif
}

}  // namespace

MemoryBlock::MemoryBlock(std::size_t bytes)
    : data_(takePages(bytes)), size_(data_ ? bytes : 0), failed_(bytes && !data_) {}

MemoryBlock::~MemoryBlock() {
    if (data_) givePages(data_, size_);
}

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      failed_(std::exchange(other.failed_, false)) {}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
    if (this != &other) {
        if (data_) givePages(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        failed_ = std::exchange(other.failed_, false);
    }
    return *this;
}

void MemoryBlock::takePagesOf(std::size_t from, std::size_t bytes) {
    if (from >= size_) return;
    bytes = std::min(bytes, size_ - from);
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t begin = from / page * page;
    if (madvise(data_ + begin, from + bytes - begin, MADV_POPULATE_WRITE) == 0) return;
#endif
    // Where the system cannot be asked (before Linux 5.14), a write to each page takes it: of
    // the byte it holds, so that nothing written already changes.
    volatile unsigned char* bytesHere = data_;
    for (std::size_t at = from; at < from + bytes; at += 4096) bytesHere[at] = bytesHere[at];
}

bool MemoryBlock::resize(std::size_t bytes, std::size_t used) {
    if (!data_) {
        *this = MemoryBlock(bytes);
        return data_ != nullptr;
    }
#if defined(__linux__)
    // The pages move with their contents, but only those of one mapping: a block that took
    // another's pages (appendMoving) is two, and is copied instead.
    void* moved = mremap(data_, size_, bytes, MREMAP_MAYMOVE);
    if (moved != MAP_FAILED) {
        data_ = static_cast<unsigned char*>(moved);
        size_ = bytes;
        return true;
    }
#endif
    MemoryBlock bigger(bytes);
    if (!bigger.data_) return false;
    std::memcpy(bigger.data_, data_, std::min(used, bytes));
    *this = std::move(bigger);
    return true;
}

bool MemoryBlock::appendMoving(std::size_t used, MemoryBlock& more, std::size_t moreUsed) {
    if (moreUsed == 0) {
        more = MemoryBlock();
        return true;
    }
    if (!data_ || used == 0) {
        // Nothing here to keep: the other block's bytes already stand where they belong.
        *this = std::move(more);
        return true;
    }
#if defined(__linux__)
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // The bytes of `more` go where this block's last, partly used page begins, after that page's
    // bytes: shifted up by as many within `more`, that page copied in front, and then its pages
    // moved over this block's from there on (which therefore must reach that far).
    const std::size_t within = used % page;
    const std::size_t from = used - within;
    const std::size_t moved = (within + moreUsed + page - 1) / page * page;
    if (more.size_ < within + moreUsed && !more.resize(within + moreUsed, moreUsed)) return false;
    if (size_ < from + moved && !resize(from + moved, used)) return false;
    std::memmove(more.data_ + within, more.data_, moreUsed);
    std::memcpy(more.data_, data_ + from, within);
    void* at = mremap(more.data_, moved, moved, MREMAP_MAYMOVE | MREMAP_FIXED, data_ + from);
    if (at == MAP_FAILED) {
        // Nothing moved: the bytes go over by a copy after all.
        std::memcpy(data_ + used, more.data_ + within, moreUsed);
        more = MemoryBlock();
        return true;
    }
    // What was reserved for `more` beyond the pages moved stays where it was.
    const std::size_t reserved = (more.size_ + page - 1) / page * page;
    if (reserved > moved) munmap(more.data_ + moved, reserved - moved);
    more.data_ = nullptr;
    more.size_ = 0;
    return true;
#else
    if (size_ < used + moreUsed && !resize(used + moreUsed, used)) return false;
    std::memcpy(data_ + used, more.data_, moreUsed);
    more = MemoryBlock();
    return true;
#endif
}

#ifdef _WIN32

namespace {

std::wstring nativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

}  // namespace

bool mayReplaceFile(const QString& path) {
    const QFileInfo info(path);
    return !info.exists() || (info.isFile() && !info.isSymLink());
}

bool removeMappedFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return true;
    if (!info.isFile()) return false;
    QString aside;
    for (int attempt = 0; attempt < 8; ++attempt) {
        aside = path + QLatin1Char('.') +
                QString::number(QRandomGenerator::global()->generate64(), 36) +
                QStringLiteral(".待删");
        if (MoveFileExW(nativePath(path).c_str(), nativePath(aside).c_str(), 0)) {
            // Fails while the file is held open; removeFilesMovedAside tries again later.
            DeleteFileW(nativePath(aside).c_str());
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return !QFileInfo::exists(path);
}

bool makeWayForReplacing(const QString& path) { return removeMappedFile(path); }

#else

bool mayReplaceFile(const QString& path) {
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

bool removeMappedFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return true;
    return info.isFile() && QFile::remove(path);
}

bool makeWayForReplacing(const QString&) { return true; }

#endif

namespace {

// A file in `folder` that has no name there: made without one where the file system can, else
// named at random and its name removed at once; -1 where neither works (or the system has no
// such files).
int namelessFileIn(const QString& folder) {
#ifdef LANZHOU_MMAP
    const QByteArray dir = QFile::encodeName(folder);
#ifdef O_TMPFILE
    const int fd = open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray name = dir + "/.lanzhou-" +
                                QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
                                ".copy";
        const int named = open(name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (named >= 0) {
            if (unlink(name.constData()) == 0) return named;
            close(named);
            return -1;
        }
        if (errno != EEXIST) return -1;
    }
#else
    (void)folder;
#endif
    return -1;
}

}  // namespace

PrivateCopy::PrivateCopy(const QString& nearPath, std::size_t bytes)
    : fd_(bytes ? namelessFileIn(QFileInfo(nearPath).absolutePath()) : -1), size_(bytes) {
    if (fd_ >= 0) return;
    memory_ = MemoryBlock(bytes);
    failed_ = !memory_.ok();
}

PrivateCopy::~PrivateCopy() {
#ifdef LANZHOU_MMAP
    if (fd_ >= 0) close(fd_);
    if (mapped_) munmap(const_cast<unsigned char*>(data_), size_);
#endif
}

bool PrivateCopy::write(const void* data, std::size_t bytes) {
    if (failed_ || bytes > size_ - written_) return !(failed_ = true);
    if (fd_ < 0) {
        std::memcpy(memory_.data() + written_, data, bytes);
        written_ += bytes;
        return true;
    }
#ifdef LANZHOU_MMAP
    const auto* p = static_cast<const char*>(data);
    while (bytes) {
        const ssize_t n = ::write(fd_, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return !(failed_ = true);
        p += n;
        bytes -= static_cast<std::size_t>(n);
        written_ += static_cast<std::size_t>(n);
    }
#endif
    return true;
}

bool PrivateCopy::finish() {
    if (failed_ || written_ != size_) return false;
    if (fd_ < 0) {
        data_ = memory_.data();
        return true;
    }
#ifdef LANZHOU_MMAP
    void* at = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
    // The mapping keeps the file for as long as it lives.
    close(fd_);
    fd_ = -1;
    if (at == MAP_FAILED) return !(failed_ = true);
    data_ = static_cast<const unsigned char*>(at);
    mapped_ = true;
#endif
    return true;
}

void removeFilesMovedAside(const QString& path) {
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QLatin1Char('.');
    QDir dir = info.dir();
    const QStringList names =
        dir.entryList({QStringLiteral("*.待删")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (name.startsWith(prefix)) dir.remove(name);  // a file still held stays till next time
}

void returnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace finder
