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

// The same for the rows of the sorted list [rows, rowsEnd) alone.
void scanRowList(const CatalogueSnapshot& snapshot, const Needle& needle, const uint32_t* rows,
                 const uint32_t* rowsEnd, std::vector<uint32_t>& out);

// The ASCII letters and digits of the needle as CatalogueSnapshot::rowLetters() bits: a row
// lacking one of them cannot contain it.
uint64_t likeLetters(const Needle& needle);

// Fills `a` with the rows of [beginRow, endRow) whose letters include all of `needA`, and `b`
// likewise for `needB`; a list whose need is 0 is left empty.
void rowsWithLetters(const CatalogueSnapshot& snapshot, uint32_t beginRow, uint32_t endRow,
                     uint64_t needA, std::vector<uint32_t>& a, uint64_t needB,
                     std::vector<uint32_t>& b);

// For a needle of one ASCII letter or digit, the bit of CatalogueSnapshot::rowLetters() that
// says a row contains it; -1 for any other needle.
int likeLetterBit(const Needle& needle);

// The rows scanRows finds for such a needle, from the per-row letters alone, appended to
// `contained`; with `readingBit` >= 0, the other rows with that bit are appended to `read`.
void scanLetterRows(const CatalogueSnapshot& snapshot, int likeBit, int readingBit,
                    uint32_t beginRow, uint32_t endRow, std::vector<uint32_t>& contained,
                    std::vector<uint32_t>& read);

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
