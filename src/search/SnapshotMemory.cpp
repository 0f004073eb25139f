#include "search/SnapshotMemory.h"

#include <QFileInfo>
#include <cstring>
#include <utility>

#include "platform/Memory.h"

namespace search {

MemoryBlock::MemoryBlock(std::size_t bytes)
    : data_(platform::takePages(bytes)), size_(data_ ? bytes : 0), failed_(bytes && !data_) {}

MemoryBlock::~MemoryBlock() {
    if (data_) platform::givePages(data_, size_);
}

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      failed_(std::exchange(other.failed_, false)) {}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
    if (this != &other) {
        if (data_) platform::givePages(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        failed_ = std::exchange(other.failed_, false);
    }
    return *this;
}

void MemoryBlock::takePagesOf(std::size_t from, std::size_t bytes) {
    if (from >= size_) return;
    bytes = std::min(bytes, size_ - from);
    const std::size_t begin = from / platform::pageSize() * platform::pageSize();
    if (platform::takePagesNow(data_ + begin, from + bytes - begin)) return;
    // Where the system cannot be asked, a write to each page takes it: of the byte it holds, so
    // that nothing written already changes.
    volatile unsigned char* bytesHere = data_;
    for (std::size_t at = from; at < from + bytes; at += 4096) bytesHere[at] = bytesHere[at];
}

bool MemoryBlock::resize(std::size_t bytes, std::size_t used) {
    if (!data_) {
        *this = MemoryBlock(bytes);
        return data_ != nullptr;
    }
    if (unsigned char* moved = platform::resizePages(data_, size_, bytes)) {
        data_ = moved;
        size_ = bytes;
        return true;
    }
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
    if (!platform::canMovePages()) {
        if (size_ < used + moreUsed && !resize(used + moreUsed, used)) return false;
        std::memcpy(data_ + used, more.data_, moreUsed);
        more = MemoryBlock();
        return true;
    }
    const std::size_t page = platform::pageSize();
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
    if (!platform::movePages(more.data_, moved, data_ + from)) {
        // Nothing moved: the bytes go over by a copy after all.
        std::memcpy(data_ + used, more.data_ + within, moreUsed);
        more = MemoryBlock();
        return true;
    }
    // What was reserved for `more` beyond the pages moved stays where it was.
    const std::size_t reserved = (more.size_ + page - 1) / page * page;
    if (reserved > moved) platform::givePages(more.data_ + moved, reserved - moved);
    more.data_ = nullptr;
    more.size_ = 0;
    return true;
}

PrivateCopy::PrivateCopy(const QString& nearPath, std::size_t bytes) : size_(bytes) {
    if (bytes) {
        file_ = std::make_unique<platform::NamelessFile>(QFileInfo(nearPath).absolutePath());
        if (file_->isOpen()) return;
        file_.reset();
    }
    memory_ = MemoryBlock(bytes);
    failed_ = !memory_.ok();
}

PrivateCopy::~PrivateCopy() = default;

bool PrivateCopy::write(const void* data, std::size_t bytes) {
    if (failed_ || bytes > size_ - written_) return !(failed_ = true);
    if (!file_) {
        std::memcpy(memory_.data() + written_, data, bytes);
    } else if (!file_->write(data, bytes)) {
        return !(failed_ = true);
    }
    written_ += bytes;
    return true;
}

bool PrivateCopy::finish() {
    if (failed_ || written_ != size_) return false;
    if (!file_) {
        data_ = memory_.data();
        return true;
    }
    data_ = file_->map(size_);
    if (!data_) return !(failed_ = true);
    return true;
}

}  // namespace search
