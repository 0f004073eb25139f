#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/ScanOptions.h"
#include "text/PinyinReadings.h"

namespace search {

class CatalogueSnapshot;

// The finder's second rule (text::ReadingTierOf: a name read through the pinyin of its hanzi,
// 银行卡套 as yhkt, 无线网卡 as wxwangka, naturally or only through other readings), fast enough
// to run over the whole catalogue on every keystroke.
//
// Every character of a name becomes one 16-bit reading code, the characters the rule passes over
// left out: a hanzi the code of the readings it may take and of those its word gives it (so a
// code serves both tiers), an ASCII character its own code (letters in either case alike, ü as
// v), any other character one of 256 codes by a hash. Codes are laid out by first letter: for
// each letter the letter itself, the hanzi whose readings are one syllable starting with it in
// syllable order, then those with several; the hanzi whose readings start with different letters
// after all of them. So the codes a query can begin with mostly form a few ranges, which the
// vector scan tests 16 characters at a time.
using ReadingCode = uint16_t;
constexpr ReadingCode kRowEndCode = 0;  // after each row's codes; no query reads across it
// How many codes the table makes: every code a name is written in is below it, and a scan looks
// each one up in tables of this many entries.
std::size_t readingCodeCount();

// Writes the codes of one name, given as UTF-8 (decoded as QString::fromUtf8 decodes it), to
// `out`, which has room for `length` codes (a name has no more characters than bytes), and
// returns how many there are.
std::size_t writeReadingCodes(const unsigned char* utf8, std::size_t length, ReadingCode* out);
void appendReadingCodes(const unsigned char* utf8, std::size_t length,
                        std::vector<ReadingCode>& out);

// The letters a reading of these characters can begin with, bit 0 for 'a': for a hanzi the first
// letters of any of its readings, for an ASCII letter the letter. A query of one letter reads as
// exactly the names whose codes have its bit.
uint32_t readingLettersOf(const ReadingCode* codes, std::size_t count);
// The same by the natural readings alone: a query of one letter reads naturally as exactly the
// names whose codes have its bit here.
uint32_t naturalLettersOf(const ReadingCode* codes, std::size_t count);

// writeReadingCodes in the same pass as what the copy's build asks of each name besides: the
// readingLettersOf and naturalLettersOf of the codes written, and the ASCII bytes the name holds
// (byte b as bit b % 64 of ascii[b / 64]).
struct NameCodes {
    std::size_t written = 0;
    uint32_t letters = 0;
    uint32_t naturalLetters = 0;
    uint64_t ascii[2] = {0, 0};
};
// What writing a name's codes works in, kept by whoever writes many so that it is not taken
// anew for each. Owned by the caller, not by the thread: MinGW runs the destructors of
// thread_local objects after the C runtime has let go of the thread's heap state, and the frees
// they do there corrupt the heap.
struct NameScratch {
    std::vector<char32_t> chars;
    std::vector<uint8_t> masks;
};
NameCodes writeNameCodes(const unsigned char* utf8, std::size_t length, ReadingCode* out,
                         NameScratch& scratch);

// A query prepared for the reading rule.
class ReadingNeedle {
public:
    explicit ReadingNeedle(const QString& query);

    // False when no name can read as the query: it is empty once the characters passed over
    // are left out, or no character can begin it.
    bool canMatch() const { return possible_; }

    // The tier of a name, given as UTF-8, for the query.
    text::ReadingTier tierOfName(const unsigned char* utf8, std::size_t length) const;

    // How the query reads from codes[at] on; the row's codes end with kRowEndCode. When the
    // query needsName(), `chars` are the row's characters from codes[at] on (charactersOf).
    text::ReadingTier tierFrom(const ReadingCode* codes, std::size_t at,
                               const char32_t* chars = nullptr) const;
    // The best tier of any place of the row from codes[at] on.
    text::ReadingTier tierInRow(const ReadingCode* codes, std::size_t at,
                                const char32_t* chars = nullptr) const;
    // The characters of a name one for each of its codes, those passed over left out; false
    // when the name lacks a character of the query outside ASCII, and so reads as nothing.
    bool charactersOf(const QString& name, std::vector<char32_t>& chars) const;

    // For the scanners. A position can begin a reading only when its code is in `startRanges`
    // and either the next code is in `nextRanges` or its own is in `wholeRanges` (one character
    // reads as the whole query); the ranges may hold more codes than that, never fewer.
    struct Range {
        ReadingCode begin;
        ReadingCode length;
    };
    static constexpr int kMaxRanges = 4;
    // How many ranges each test gets at most: where a reading starts (the letter's codes and
    // those of the hanzi whose readings start with different letters), what follows it, and the
    // characters that take the whole query.
    static constexpr int kStartRanges = 2;
    static constexpr int kNextRanges = 4;
    static constexpr int kWholeRanges = 3;
    struct Ranges {
        Range range[kMaxRanges];
        int count = 0;
    };
    const Ranges& startRanges() const { return start_; }
    const Ranges& nextRanges() const { return next_; }
    const Ranges& wholeRanges() const { return whole_; }
    bool oneCharacter() const { return m_ == 1; }
    // The same tests, exact, one code at a time: bit 1 start, 2 next, 4 whole.
    uint8_t flags(ReadingCode code) const { return flags_[code]; }
    // Characters outside ASCII share codes (a hanzi with the hanzi of its readings, the others
    // by a hash): a query holding one needs the row's characters beside its codes.
    bool needsName() const { return needsName_; }
    // Short enough for tierFrom; a longer query is settled by tierOfName alone.
    bool byCodes() const { return byCodes_; }
    // For queries longer than the code-level matcher takes, and for confirming shared codes.
    text::ReadingTier tierOfName(const QString& name) const;
    // The letters every name that reads as the query has a reading beginning with (bit 0 for
    // 'a'): its first one, and each that no piece of a syllable can run across, so that every
    // way of reading the query starts a character there (cmdx: all four; wuxian: w and x).
    uint32_t requiredLetters() const { return requiredLetters_; }

private:
    QString query_;
    // The query's characters outside ASCII, each of which a name must hold to read as it (they
    // match only themselves): a cheap test before the whole rule.
    QStringList own_;
    std::size_t m_ = 0;
    bool possible_ = false;
    bool needsName_ = false;
    bool byCodes_ = false;  // short enough for the code-level matcher
    uint32_t requiredLetters_ = 0;
    // lcp[code * m_ + p]: the longest part of the query from p on that the character of `code`
    // can take (a prefix of one of its readings, or 1 for an ASCII character matching itself): by
    // its natural readings, and by any (a u of the query also for a v).
    std::vector<uint8_t> naturalLcp_;
    std::vector<uint8_t> anyLcp_;
    // Each character of the query outside ASCII, with the positions it stands at (bit p).
    std::vector<std::pair<char32_t, uint64_t>> ownAt_;
    std::vector<uint8_t> flags_;
    Ranges start_, next_, whole_;
};

// The rows a reading scan finds, each list in order: those the query reads naturally, and those
// it reads only through other readings.
struct ReadRows {
    std::vector<uint32_t>& natural;
    std::vector<uint32_t>& other;
};

// Appends to `out`, in order, the rows of [beginRow, endRow) whose name reads as the needle,
// leaving out the rows of the sorted list [skip, skipEnd) (those the first rule found); scanned
// as `path` does, or the best path below it the processor has.
void scanReadingRows(const CatalogueSnapshot& snapshot, const ReadingNeedle& needle,
                     uint32_t beginRow, uint32_t endRow, const uint32_t* skip,
                     const uint32_t* skipEnd, ReadRows out, ScanPath path);
// The same for the rows of the sorted list [rows, rowsEnd) alone.
void scanReadingRowList(const CatalogueSnapshot& snapshot, const ReadingNeedle& needle,
                        const uint32_t* rows, const uint32_t* rowsEnd, ReadRows out, ScanPath path);

}  // namespace search
