#include "search/ScanScheduler.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "search/ReadingScan.h"
#include "search/SearchScan.h"
#include "search/SearchSnapshot.h"

namespace search {

// One helper thread kept for the life of the search, so that a keystroke does not pay for
// starting a thread.
class ScanHelper {
public:
    ScanHelper() = default;
    ScanHelper(const ScanHelper&) = delete;
    ScanHelper& operator=(const ScanHelper&) = delete;
    ~ScanHelper() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // Runs `theirs` on the helper thread while the caller runs `ours`; returns when both are done.
    void runAlongside(const std::function<void()>& theirs, const std::function<void()>& ours) {
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
        {
            std::lock_guard lock(mutex_);
            job_ = &theirs;
        }
        wake_.notify_one();
        ours();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return job_ == nullptr; });
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || job_ != nullptr; });
            if (stop_) return;
            const std::function<void()>* job = job_;
            lock.unlock();
            (*job)();
            lock.lock();
            job_ = nullptr;
            done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()>* job_ = nullptr;
    bool stop_ = false;
    std::thread thread_;
};

namespace {

// Below one row in this many, scanning only the values the rows' letters leave is faster than
// scanning all of them (measured on the benchmark's catalogue). For the readings, one in 11: the
// rows a query of four letters a reading must begin a character with leaves (lanyaej) are read in
// half the time of one pass over every code, while those of two such letters (sj) are still
// more than one by one is worth.
constexpr std::size_t kFewRowsToContain = 32;
constexpr std::size_t kFewRowsToRead = 11;
// A catalogue scanned by two threads is cut into this many pieces.
constexpr std::size_t kScanPieces = 8;
// From this many rows found, turning places into ranks is worth a second thread.
constexpr std::size_t kRowsToRankAlongside = 65536;

// The places in [begin, end) whose rows contain the needle, and with `readings` the others
// whose name reads as it, by tier, each ascending.
void scanPart(const CatalogueSnapshot& s, const Needle& needle, const ReadingNeedle* readings,
              ScanPath path, uint32_t begin, uint32_t end, std::vector<uint32_t>& contained,
              ReadRows read) {
    // One letter or digit is settled by the rows' letters: the first keystroke of most
    // searches, and the one that finds the most rows. A reading of one letter is too.
    const int likeBit = likeLetterBit(needle);
    if (likeBit >= 0) {
        const bool letter = likeBit < CatalogueSnapshot::kLikeDigitBit;
        scanLetterRows(s, likeBit,
                       readings && letter ? CatalogueSnapshot::kReadingLetterBit + likeBit : -1,
                       begin, end, contained, read.natural, read.other);
        if (readings && !letter)
            scanReadingRows(s, *readings, begin, end, contained.data(),
                            contained.data() + contained.size(), read, path);
        return;
    }
    // Otherwise the rows' letters pick the values worth reading: only those with every letter
    // of the needle can contain it (an all-letter needle rules out nearly every name, whose
    // letters are in its key), only names with the letters every reading of it begins a
    // character with can read as it. When few are left, only they are touched; when many are,
    // one scan of all costs less than one of each (and touches much the same memory).
    const uint64_t likeNeed = likeLetters(needle);
    const uint64_t readNeed = readings ? uint64_t{readings->requiredLetters()}
                                             << CatalogueSnapshot::kReadingLetterBit
                                       : 0;
    const std::size_t rows = end - begin;
    std::vector<uint32_t> keyRows;
    std::vector<uint32_t> nameRows;
    {
        std::vector<uint32_t> may;
        const auto scanOne = [&](Field field, const uint64_t* letters,
                                 std::vector<uint32_t>& found) {
            if (likeNeed &&
                fewRowsWithLetters(letters, begin, end, likeNeed, rows / kFewRowsToContain, may))
                scanFieldList(s, field, needle, may.data(), may.data() + may.size(), found, path);
            else
                scanField(s, field, needle, begin, end, found, path);
        };
        scanOne(Field::Key, s.keyLetters(), keyRows);
        scanOne(Field::Name, s.nameLetters(), nameRows);
    }
    appendUnion(keyRows, nameRows, contained);
    if (!readings) return;
    // Those the first rule found are not read again.
    std::vector<uint32_t> mayRead;
    if (readNeed && fewRowsWithLetters(s.nameLetters(), begin, end, readNeed,
                                       rows / kFewRowsToRead + contained.size(), mayRead)) {
        const auto kept = std::set_difference(mayRead.begin(), mayRead.end(), contained.begin(),
                                              contained.end(), mayRead.begin());
        scanReadingRowList(s, *readings, mayRead.data(), mayRead.data() + (kept - mayRead.begin()),
                           read, path);
    } else {
        scanReadingRows(s, *readings, begin, end, contained.data(),
                        contained.data() + contained.size(), read, path);
    }
}

}  // namespace

ScanScheduler::ScanScheduler(ScanOptions options) : helper_(std::make_unique<ScanHelper>()) {
    setOptions(options);
}

ScanScheduler::~ScanScheduler() = default;

void ScanScheduler::setOptions(ScanOptions options) {
    options.path = std::min(options.path, bestScanPath());
    options_ = options;
}

FoundRows ScanScheduler::scan(const CatalogueSnapshot& s, const Needle& needle,
                              const ReadingNeedle* readings) {
    FoundRows found = scanPlaces(s, needle, readings);
    const auto contained = [&] { s.toRanks(found.contained); };
    const auto read = [&] {
        s.toRanks(found.read);
        s.toRanks(found.readOther);
    };
    if (found.contained.size() + found.read.size() + found.readOther.size() <
        kRowsToRankAlongside) {
        contained();
        read();
    } else {
        helper_->runAlongside(read, contained);
    }
    return found;
}

FoundRows ScanScheduler::scanPlaces(const CatalogueSnapshot& s, const Needle& needle,
                                    const ReadingNeedle* readings) {
    const ScanPath path = options_.path;
    const auto both = [&](uint32_t begin, uint32_t end, std::vector<uint32_t>& contained,
                          ReadRows read) {
        scanPart(s, needle, readings, path, begin, end, contained, read);
    };
    FoundRows found;
    const uint32_t count = s.size();
    if (count < 2 || s.textSize() < options_.parallelBytes) {
        both(0, count, found.contained, ReadRows{found.read, found.readOther});
        return found;
    }
    // Two threads take the pieces (of about equal bytes) one at a time, so that neither
    // waits for the other when one part of the catalogue costs more than another; the
    // pieces' rows come back in order.
    const std::size_t total = s.textSize();
    uint32_t bounds[kScanPieces + 1] = {};
    bounds[kScanPieces] = count;
    for (std::size_t k = 1; k < kScanPieces; ++k) {
        uint32_t lo = bounds[k - 1];
        uint32_t hi = count;  // textBefore(lo) <= target < textBefore(hi)
        const std::size_t target = total / kScanPieces * k;
        while (hi - lo > 1) {
            const uint32_t m = lo + (hi - lo) / 2;
            (s.textBefore(m) <= target ? lo : hi) = m;
        }
        bounds[k] = lo;
    }
    std::vector<uint32_t> pieceRows[kScanPieces];
    std::vector<uint32_t> pieceRead[kScanPieces];
    std::vector<uint32_t> pieceOther[kScanPieces];
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < kScanPieces;)
            both(bounds[k], bounds[k + 1], pieceRows[k], ReadRows{pieceRead[k], pieceOther[k]});
    };
    helper_->runAlongside(work, work);
    const auto gather = [](std::vector<uint32_t>(&pieces)[kScanPieces], std::vector<uint32_t>& to) {
        std::size_t n = 0;
        for (const auto& piece : pieces) n += piece.size();
        to.reserve(n);
        for (const auto& piece : pieces) to.insert(to.end(), piece.begin(), piece.end());
    };
    gather(pieceRows, found.contained);
    gather(pieceRead, found.read);
    gather(pieceOther, found.readOther);
    return found;
}

}  // namespace search
