#pragma once

#include <cstddef>
#include <vector>

namespace text {

// Room for `n` values of T that a function works in while it reads one product name: on the
// stack for a name of usual length, on the heap beyond. Values start unset (trivial T) or as T's
// default, and are the caller's to fill.
//
// It stands where a thread_local vector would keep its memory from call to call: MinGW runs the
// destructors of thread_local objects after a thread's emulated TLS is gone, and a worker thread
// that used one (a build of the search copy, an import) then corrupts the heap as it ends.
template <typename T, std::size_t N = 128>
class ScratchBuffer {
public:
    explicit ScratchBuffer(std::size_t n) : n_(n) {
        if (n > N) heap_.resize(n);
    }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    T* data() { return n_ > N ? heap_.data() : local_; }
    T& operator[](std::size_t i) { return data()[i]; }
    std::size_t size() const { return n_; }

private:
    std::size_t n_;
    T local_[N];
    std::vector<T> heap_;
};

}  // namespace text
