#include "platform/Memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

unsigned char* takePages(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // No large-page hint: in a virtual machine that gives free memory back to its host, a fresh
    // 2 MiB page was measured at six times the cost of its 512 small pages, and the first build
    // after a start takes all its memory fresh.
    return static_cast<unsigned char*>(p);
}

void givePages(unsigned char* data, std::size_t bytes) {
    if (data) munmap(data, bytes);
}

std::size_t pageSize() {
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

#if defined(__linux__)

bool canMovePages() { return true; }

unsigned char* resizePages(unsigned char* data, std::size_t bytes, std::size_t newBytes) {
    // The pages move with their contents, but only those of one mapping: a block that took
    // another's pages (movePages) is two, and is copied instead.
    void* moved = mremap(data, bytes, newBytes, MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : static_cast<unsigned char*>(moved);
}

bool movePages(unsigned char* from, std::size_t bytes, unsigned char* to) {
    return mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED;
}

bool takePagesNow(unsigned char* data, std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    return madvise(data, bytes, MADV_POPULATE_WRITE) == 0;
#else
    (void)data;
    (void)bytes;
    return false;
#endif
}

#else

bool canMovePages() { return false; }
unsigned char* resizePages(unsigned char*, std::size_t, std::size_t) { return nullptr; }
bool movePages(unsigned char*, std::size_t, unsigned char*) { return false; }
bool takePagesNow(unsigned char*, std::size_t) { return false; }

#endif

void returnFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace {

int namelessFileIn(const QString& folder) {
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
    return -1;
}

}  // namespace

NamelessFile::NamelessFile(const QString& folder) : fd_(namelessFileIn(folder)) {}

NamelessFile::~NamelessFile() {
    if (fd_ >= 0) close(fd_);
    if (mapped_) munmap(const_cast<unsigned char*>(mapped_), mappedBytes_);
}

bool NamelessFile::write(const void* data, std::size_t bytes) {
    if (fd_ < 0) return false;
    const auto* p = static_cast<const char*>(data);
    while (bytes) {
        const ssize_t n = ::write(fd_, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

const unsigned char* NamelessFile::map(std::size_t bytes) {
    if (fd_ < 0) return nullptr;
    void* at = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd_, 0);
    // The mapping keeps the file for as long as it lives.
    close(fd_);
    fd_ = -1;
    if (at == MAP_FAILED) return nullptr;
    mapped_ = static_cast<const unsigned char*>(at);
    mappedBytes_ = bytes;
    return mapped_;
}

}  // namespace platform
