#pragma once

#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>

namespace search {

// Below this many rows (the changed rows a search reads again) a second thread costs more than
// it saves.
inline constexpr std::size_t kRowsForThreads = 8192;

// Runs `work` on this thread and, when `two`, on a second one at once; returns when both are
// done. Without a thread to be had it runs once, here, which must do all the work alone.
template <typename Work>
void onTwoThreads(bool two, const Work& work) {
    std::thread second;
    if (two) {
        try {
            second = std::thread(work);
        } catch (const std::system_error&) {
        }
    }
    work();
    if (second.joinable()) second.join();
}

// Runs `first` here and `second` on another thread at once, or after it where there is no thread
// to be had.
template <typename First, typename Second>
void bothAtOnce(bool two, const First& first, const Second& second) {
    std::atomic<int> turn{0};
    onTwoThreads(two, [&] {
        if (turn.fetch_add(1) == 0)
            first();
        else
            second();
    });
    if (turn.load() == 1) second();
}

}  // namespace search
