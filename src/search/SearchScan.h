#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "search/ScanOptions.h"

namespace search {

class CatalogueSnapshot;

// A search text prepared for scanning: its UTF-8 bytes with ASCII letters in lower case (what
// SQLite's LIKE ignores), and the two byte positions that the first pass filters on.
struct Needle {
    std::string folded;
    std::size_t first = 0;
    std::size_t second = 0;
};

Needle makeNeedle(const QByteArray& utf8);

// The rows below are a copy's places (CatalogueSnapshot): the order its scanning views hold.

// Appends to `out`, in order, the rows of [beginRow, endRow) whose key or name contains the
// needle, ASCII letters matching either case, scanning as `path` does (or the best path below it
// the processor has). The needle must not be empty.
void scanRows(const CatalogueSnapshot& snapshot, const Needle& needle, uint32_t beginRow,
              uint32_t endRow, std::vector<uint32_t>& out, ScanPath path);

// The same for one of the two values.
enum class Field { Key, Name };
void scanField(const CatalogueSnapshot& snapshot, Field field, const Needle& needle,
               uint32_t beginRow, uint32_t endRow, std::vector<uint32_t>& out, ScanPath path);
// And for the rows of the sorted list [rows, rowsEnd) alone.
void scanFieldList(const CatalogueSnapshot& snapshot, Field field, const Needle& needle,
                   const uint32_t* rows, const uint32_t* rowsEnd, std::vector<uint32_t>& out,
                   ScanPath path);
// Appends the rows of either sorted list to `out`, in order, each once.
void appendUnion(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                 std::vector<uint32_t>& out);

// The ASCII letters and digits of the needle as bits of CatalogueSnapshot::keyLetters() and
// nameLetters(): a value lacking one of them cannot contain it.
uint64_t likeLetters(const Needle& needle);

// Puts in `out` the rows of [beginRow, endRow) whose `letters` include all of `need`, if they
// are fewer than `few`; returns false, as soon as it is clear, when they are not.
bool fewRowsWithLetters(const uint64_t* letters, uint32_t beginRow, uint32_t endRow, uint64_t need,
                        std::size_t few, std::vector<uint32_t>& out);

// For a needle of one ASCII letter or digit, the bit of the rows' letters that says a value
// contains it; -1 for any other needle.
int likeLetterBit(const Needle& needle);

// The rows scanRows finds for such a needle, from the rows' letters alone, appended to
// `contained`; with `readingBit` >= 0, the other rows whose name naturally reads as the letter
// (the key's letters have that bit) are appended to `read`, and those whose name reads as it
// only through other readings (the name's letters alone have it) to `readOther`.
void scanLetterRows(const CatalogueSnapshot& snapshot, int likeBit, int readingBit,
                    uint32_t beginRow, uint32_t endRow, std::vector<uint32_t>& contained,
                    std::vector<uint32_t>& read, std::vector<uint32_t>& readOther);

}  // namespace search
