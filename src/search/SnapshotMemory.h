#pragma once

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace platform {
class NamelessFile;
}

namespace search {

// Memory for the catalogue's copy, taken from the system in large blocks of their own rather
// than from the heap, so that a copy (or a build's scratch) that goes away gives its pages back
// at once, and a heap fragmented by one build cannot keep the next one's peak. Where the system
// has no such call the heap serves (platform/Memory.h).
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
    // Takes the pages of [from, from + bytes) now, for a part about to be filled whole: one call
    // costs far less than a fault on each page as it is first written, and two threads can take
    // two parts at once. Pages already taken keep their bytes.
    void takePagesOf(std::size_t from, std::size_t bytes);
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

// Bytes that only this process holds, for a copy of the catalogue that no other program can
// change while it is read: written once, front to back, then read through data(). On POSIX
// systems they go to a file without a name in the folder of `nearPath` (no other program can
// open it, cut it short or write into it), mapped once written, so that its pages come in from
// the file system's cache as a scan first needs them and are given back to it under memory
// pressure; elsewhere, or where no such file can be made, they go to memory of this process.
class PrivateCopy {
public:
    PrivateCopy(const QString& nearPath, std::size_t bytes);
    ~PrivateCopy();
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    bool ok() const { return !failed_; }
    // The next `bytes` bytes; false (and not ok() from then on) when they do not fit or cannot
    // be written.
    bool write(const void* data, std::size_t bytes);
    // Ends the writing: true when every byte was written; data() then holds them.
    bool finish();
    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<platform::NamelessFile> file_;  // null where there is none
    MemoryBlock memory_;
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t written_ = 0;
    bool failed_ = false;
};

}  // namespace search
