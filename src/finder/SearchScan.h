#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace finder {

class CatalogueSnapshot;

// A search text prepared for scanning: its UTF-8 bytes with ASCII letters in lower case (what
// SQLite's LIKE ignores), and the two byte positions that the first pass filters on.
struct Needle {
    std::string folded;
    std::size_t first = 0;
    std::size_t second = 0;
};

Needle makeNeedle(const QByteArray& utf8);

// Appends to `out`, in order, the rows of [beginRow, endRow) whose key or name contains the
// needle, ASCII letters matching either case. The needle must not be empty.
void scanRows(const CatalogueSnapshot& snapshot, const Needle& needle, uint32_t beginRow,
              uint32_t endRow, std::vector<uint32_t>& out);

// The ways of scanning, fastest last. The best one the processor has is chosen at start;
// tests and benchmarks may pick a slower one to compare.
enum class ScanPath { Portable, Sse2, Avx2 };
ScanPath bestScanPath();
ScanPath scanPath();
// Takes `path` if the processor has it, else the best one below it.
void setScanPath(ScanPath path);

// Catalogues of at least this many bytes are scanned by two threads.
std::size_t parallelScanBytes();
void setParallelScanBytes(std::size_t bytes);

}  // namespace finder
