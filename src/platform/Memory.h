#pragma once

#include <QString>
#include <cstddef>

// Memory taken from the system in whole pages, for the search copy's large blocks: given back,
// they go back to the system at once, and where the system can move pages (Linux) a block grows
// or takes another's bytes without copying them. Where it cannot, the caller copies.
namespace platform {

// `bytes` zero bytes of memory of their own (not from the heap); null when there are none to be
// had. Only the pages written are ever taken from the system.
unsigned char* takePages(std::size_t bytes);
// Gives back the pages of [data, data + bytes): all that takePages gave, or (where pages can be
// moved) the whole pages at its end.
void givePages(unsigned char* data, std::size_t bytes);

// The size of a page, and whether this system moves pages instead of copying their bytes.
std::size_t pageSize();
bool canMovePages();
// Pages of takePages made `newBytes` long, their bytes kept, moved where they must be: the new
// place, or null where the system cannot (nothing changed then).
unsigned char* resizePages(unsigned char* data, std::size_t bytes, std::size_t newBytes);
// Moves the whole pages of [from, from + bytes) over those at `to` (page aligned), which they
// replace; `from` is no longer mapped after. False where the system cannot: nothing moved.
bool movePages(unsigned char* from, std::size_t bytes, unsigned char* to);
// Has the system back [data, data + bytes), page aligned, with pages now rather than as each is
// first written; false where it cannot be asked (before Linux 5.14, elsewhere).
bool takePagesNow(unsigned char* data, std::size_t bytes);

// Gives the heap's free pages back to the system where the C library can (glibc's malloc_trim):
// after a build, whose many small allocations (SQLite's, Qt's) leave holes in the heap.
void returnFreeHeap();

// A file in a folder that has no name there, so that no other program can open it, cut it short
// or write into it: written once, front to back, then mapped to read. Made without a name where
// the file system can, else named at random and its name removed at once; none on a system
// without such files (isOpen() false).
class NamelessFile {
public:
    explicit NamelessFile(const QString& folder);
    ~NamelessFile();
    NamelessFile(const NamelessFile&) = delete;
    NamelessFile& operator=(const NamelessFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // All of `bytes`, after what was written before; false when they could not be written.
    bool write(const void* data, std::size_t bytes);
    // The first `bytes` bytes, mapped to read for as long as this object lives; the file itself is
    // closed (the mapping keeps it). Null when the mapping failed.
    const unsigned char* map(std::size_t bytes);

private:
    int fd_ = -1;
    const unsigned char* mapped_ = nullptr;
    std::size_t mappedBytes_ = 0;
};

}  // namespace platform
