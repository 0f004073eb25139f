#pragma once

#include <cstddef>

namespace search {

// The ways of scanning the copy, fastest last. The best one the processor has is what a search
// uses; tests and benchmarks may pick a slower one to compare.
enum class ScanPath { Portable, Sse2, Avx2 };
ScanPath bestScanPath();

// How a search scans its copy: each search's own, not the process's.
struct ScanOptions {
    // Taken if the processor has it, else the best one below it.
    ScanPath path = bestScanPath();
    // Copies of at least this many bytes of keys and names are scanned by two threads.
    std::size_t parallelBytes = std::size_t{1} << 20;
};

}  // namespace search
