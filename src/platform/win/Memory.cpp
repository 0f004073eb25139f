#include "platform/Memory.h"

#include <cstdlib>

// Windows has no call that moves pages from one place to another: blocks come from the heap,
// and growing one copies it. Nor does it have files without a name that a mapping keeps: the
// search copy's own bytes stay in memory.
namespace platform {

unsigned char* takePages(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    return static_cast<unsigned char*>(std::calloc(bytes, 1));
}

void givePages(unsigned char* data, std::size_t) { std::free(data); }

std::size_t pageSize() { return 4096; }
bool canMovePages() { return false; }
unsigned char* resizePages(unsigned char*, std::size_t, std::size_t) { return nullptr; }
bool movePages(unsigned char*, std::size_t, unsigned char*) { return false; }
bool takePagesNow(unsigned char*, std::size_t) { return false; }
void returnFreeHeap() {}

NamelessFile::NamelessFile(const QString&) {}
NamelessFile::~NamelessFile() = default;
bool NamelessFile::write(const void*, std::size_t) { return false; }
const unsigned char* NamelessFile::map(std::size_t) { return nullptr; }

}  // namespace platform
