#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "search/ScanOptions.h"

namespace search {

class CatalogueSnapshot;
class ReadingNeedle;
class ScanHelper;
struct Needle;

// The first rule's rows and the second rule's (those read naturally, then those read only
// through other readings), each ascending: as ranks, or as places where a scan finds them.
struct FoundRows {
    std::vector<uint32_t> contained;
    std::vector<uint32_t> read;
    std::vector<uint32_t> readOther;
};

// How one search's scans of a copy are run: which scanner, and whether the copy is cut into
// pieces that this thread and a helper thread take in turn. The helper thread is kept for the
// life of the scheduler, so that a keystroke does not pay for starting one; it only ever runs
// while a scan here waits for it.
class ScanScheduler {
public:
    explicit ScanScheduler(ScanOptions options = {});
    ~ScanScheduler();
    ScanScheduler(const ScanScheduler&) = delete;
    ScanScheduler& operator=(const ScanScheduler&) = delete;

    // Takes effect from the next scan; a path the processor lacks becomes the best it has.
    void setOptions(ScanOptions options);
    const ScanOptions& options() const { return options_; }

    // The rows of `copy` containing the needle, in key order (as ranks), then, with `readings`,
    // the other rows whose name reads as it, by tier, each in key order too.
    FoundRows scan(const CatalogueSnapshot& copy, const Needle& needle,
                   const ReadingNeedle* readings);

private:
    // The same by place.
    FoundRows scanPlaces(const CatalogueSnapshot& copy, const Needle& needle,
                         const ReadingNeedle* readings);

    std::unique_ptr<ScanHelper> helper_;
    ScanOptions options_;
};

}  // namespace search
