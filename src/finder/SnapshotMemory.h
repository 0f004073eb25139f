#pragma once

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

class QFile;

namespace finder {

// Memory for the catalogue's copy, taken from the system in large blocks of their own rather
// than from the heap, so that a copy (or a build's scratch) that goes away gives its pages back
// at once, and a heap fragmented by one build cannot keep the next one's peak. Where the system
// has no such call the heap serves.
class MemoryBlock {
public:
    MemoryBlock() = default;
    // `bytes` zero bytes; only the pages written are ever taken from the system.
    explicit MemoryBlock(std::size_t bytes);
    ~MemoryBlock();
    MemoryBlock(MemoryBlock&& other) noexcept;
    MemoryBlock& operator=(MemoryBlock&& other) noexcept;
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool ok() const { return !failed_; }
    // Keeps the first `used` bytes and room for `bytes` in all, moving them when it must.
    bool resize(std::size_t bytes, std::size_t used);
    // Puts the first `moreUsed` bytes of `more` right after the first `used` bytes here, growing
    // the block as it must, and empties `more`. Where the system can move pages (Linux), those of
    // `more` are moved rather than copied: only a page's worth of bytes is copied, and the rest
    // shifted within pages `more` had taken already, so that no fresh page is touched for them.
    bool appendMoving(std::size_t used, MemoryBlock& more, std::size_t moreUsed);

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    bool failed_ = false;
};

// An array of trivially copyable values in a MemoryBlock that grows without a copy where the
// system can move pages (and by doubling elsewhere).
template <typename T>
class BlockArray {
public:
    explicit BlockArray(std::size_t capacity = 1024) : block_(capacity * sizeof(T)) {}
    bool ok() const { return block_.ok(); }
    std::size_t size() const { return size_; }
    T* data() { return reinterpret_cast<T*>(block_.data()); }
    const T* data() const { return reinterpret_cast<const T*>(block_.data()); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    bool push_back(const T& value) {
        if ((size_ + 1) * sizeof(T) > block_.size() && !grow(size_ + 1)) return false;
        data()[size_++] = value;
        return true;
    }
    // Room for `count` more values, returned uninitialised (zero on first use).
    T* append(std::size_t count) {
        if ((size_ + count) * sizeof(T) > block_.size() && !grow(size_ + count)) return nullptr;
        T* at = data() + size_;
        size_ += count;
        return at;
    }
    // Drops the values from the `count`-th on.
    void truncate(std::size_t count) { size_ = std::min(size_, count); }
    // Appends the values of `more` and empties it, moving its pages (MemoryBlock::appendMoving).
    bool appendMoving(BlockArray& more) {
        if (!block_.appendMoving(size_ * sizeof(T), more.block_, more.size_ * sizeof(T)))
            return false;
        size_ += more.size_;
        more.size_ = 0;
        return true;
    }
    void release() {
        block_ = MemoryBlock();
        size_ = 0;
    }
    // The block itself, for a caller that keeps the values where they are.
    MemoryBlock take() {
        size_ = 0;
        return std::move(block_);
    }

private:
    bool grow(std::size_t atLeast) {
        std::size_t capacity = std::max<std::size_t>(block_.size() / sizeof(T), 1024);
        while (capacity < atLeast) capacity *= 2;
        return block_.resize(capacity * sizeof(T), size_ * sizeof(T));
    }
    MemoryBlock block_;
    std::size_t size_ = 0;
};

// A file mapped read-only into memory for as long as this lives. On Windows a mapped file can be
// neither replaced nor deleted, but it can be renamed: this mapping lets it be (no handle is kept
// open, and the one opened for the mapping shares deletion), so that removeMappedFile can take it
// out of the way of a new one while its old contents are still read here.
class MappedFile {
public:
    explicit MappedFile(const QString& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool ok() const { return data_ != nullptr; }

private:
    std::unique_ptr<QFile> file_;  // the file Qt maps, where Qt maps it (not on Windows)
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Takes the file at `path` away, even while a MappedFile maps it: on Windows, where such a file
// cannot be deleted, it is first renamed to a free name beside it (ending in ".待删") and deleted
// there if it can be, else later by removeFilesMovedAside. True when no file is at `path` now;
// anything other than a file (a folder) is left alone.
bool removeMappedFile(const QString& path);
// Makes way for a rename onto `path` (QSaveFile's commit) while a MappedFile may map the file
// there: on Windows that file is removed with removeMappedFile, since a mapped file cannot be
// replaced there; elsewhere the rename itself replaces it, at once and whole, and the mapping
// keeps the old contents. False when the way is not free.
bool makeWayForReplacing(const QString& path);
// Deletes the files removeMappedFile left beside `path` that nothing maps any more.
void removeFilesMovedAside(const QString& path);

// Gives the heap's free pages back to the system where the C library can (glibc's malloc_trim):
// after a build, whose many small allocations (SQLite's, Qt's) leave holes in the heap.
void returnFreeMemory();

}  // namespace finder
