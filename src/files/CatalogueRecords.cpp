#include <QSet>
#include <algorithm>
#include <deque>
#include <optional>

#include "files/CatalogueFile.h"
#include "files/CsvReader.h"
#include "files/Workbook.h"

// Reading the products of a file's records: finding the header, its columns or the columns the
// cells themselves show, and each line's name and link.
namespace files {

namespace {

// How often the readers look at the stop flag and report progress.
constexpr int kCheckEvery = 256;
// The header is looked for in this many non-blank lines.
constexpr int kHeaderLines = 10;
// A header without a link column: the column of links is looked for in this many lines, or in
// the lines that hold this many cells.
constexpr int kLookAhead = 1000;
constexpr qsizetype kLookAheadCells = qsizetype(1) << 21;

bool sameWord(const QString& cell, const QStringList& words) {
    const QString trimmed = cell.trimmed();
    return std::any_of(words.begin(), words.end(), [&](const QString& w) {
        return trimmed.compare(w, Qt::CaseInsensitive) == 0;
    });
}

int columnOf(const CsvRecord& header, const QStringList& words) {
    for (size_t i = 0; i < header.fields.size(); ++i)
        if (sameWord(header.fields[i], words)) return static_cast<int>(i);
    return -1;
}

bool isBlank(const CsvRecord& record) {
    return std::all_of(record.fields.begin(), record.fields.end(),
                       [](const QString& f) { return f.trimmed().isEmpty(); });
}

qsizetype codePoints(const QString& text) {
    qsizetype n = text.size();
    for (const QChar c : text)
        if (c.isLowSurrogate()) --n;
    return n;
}

QString cellAt(const CsvRecord& record, int i) {
    return i >= 0 && i < static_cast<int>(record.fields.size())
               ? record.fields[static_cast<size_t>(i)]
               : QString();
}

// Turns records into products: by the columns a header named, or by content.
class RowReader {
public:
    RowReader(const RecordRules& rules, FileReadResult& result) : rules_(rules), result_(result) {}

    // Takes `record` as the header when it names a column. False when it names none.
    bool takeHeader(const CsvRecord& record) {
        const int link = columnOf(record, LinkHeaders());
        const int name = columnOf(record, NameHeaders());
        const int id = columnOf(record, ItemIdHeaders());
        if (link < 0 && name < 0 && id < 0) return false;
        byColumns_ = true;
        linkColumn_ = link;
        nameColumn_ = name;
        idColumn_ = id;
        result_.headerLine = record.line;
        return true;
    }
    // What the header left open is settled from the first lines: the column of links (without a
    // header: whether there are links at all).
    bool needsLookAhead() const { return !settled_ && (!byColumns_ || linkColumn_ < 0); }
    // Settles the columns from `records`. False when a header names no column of links or item
    // numbers and no column holds any.
    bool settle(const std::vector<CsvRecord>& records) {
        settled_ = true;
        if (!byColumns_) {
            const bool anyLink =
                std::any_of(records.begin(), records.end(), [](const CsvRecord& r) {
                    return std::any_of(r.fields.begin(), r.fields.end(),
                                       [](const QString& f) { return IsProductLink(f); });
                });
            // Without links the lines are read by content all the same, and say so at the end.
            if (!anyLink) idColumn_ = idColumnByContent(records);
            return true;
        }
        if (chooseLinkColumn(records)) return true;
        if (idColumn_ < 0) idColumn_ = idColumnByContent(records);
        return idColumn_ >= 0;
    }

    // Hands the record's product to `sink`; false when the sink refused it.
    bool take(const CsvRecord& record, const std::function<bool(const FileProduct&)>& sink) {
        if (record.broken) {
            ++dataRecords_;
            ++brokenRecords_;
            result_.unreadableLines.push_back(record.line);
            return true;
        }
        if (isBlank(record)) return true;
        FileProduct product;
        product.line = record.line;
        if (byColumns_) {
            product.link = cellAt(record, linkColumn_).trimmed();
            if (!IsProductLink(product.link)) {
                const QString id = ItemIdOf(cellAt(record, idColumn_));
                if (id.isEmpty()) {
                    if (repeatsHeader(record)) {
                        result_.headerLines.push_back(record.line);
                        return true;
                    }
                    ++dataRecords_;
                    unreadable(record);
                    return true;
                }
                product.link = ItemLinkFromId(id);
                product.fromId = true;
            }
            ++dataRecords_;
            product.name = cellAt(record, nameColumn_);
        } else if (idColumn_ >= 0) {
            ++dataRecords_;
            const QString id = ItemIdOf(cellAt(record, idColumn_));
            if (id.isEmpty()) {
                unreadable(record);
                return true;
            }
            product.link = ItemLinkFromId(id);
            product.fromId = true;
            const auto k = static_cast<size_t>(idColumn_);
            product.name = joined(record.fields, 0, std::min(k, record.fields.size()));
            if (product.name.isEmpty() && k < record.fields.size())
                product.name = joined(record.fields, k + 1, record.fields.size());
        } else {
            ++dataRecords_;
            const auto& f = record.fields;
            const auto at = std::find_if(f.begin(), f.end(),
                                         [](const QString& cell) { return IsProductLink(cell); });
            if (at == f.end()) {
                unreadable(record);
                return true;
            }
            const auto k = static_cast<size_t>(at - f.begin());
            product.link = at->trimmed();
            product.name = joined(f, 0, k);
            if (product.name.isEmpty()) product.name = joined(f, k + 1, f.size());
        }
        ++linksSeen_;
        if (rules_.spreadsheetEscapes) product.name = UnescapeSpreadsheetCell(product.name);
        if (product.name.trimmed().isEmpty()) product.name = product.link;
        if (codePoints(product.name) > kMaxNameLength) {
            result_.unreadableLines.push_back(record.line);
            return true;
        }
        if (!sink(product)) return false;
        ++result_.products;
        if (product.fromId) ++result_.linksFromIds;
        return true;
    }
    int linksSeen() const { return linksSeen_; }
    int dataRecords() const { return dataRecords_; }
    int brokenRecords() const { return brokenRecords_; }

private:
    QString joined(const std::vector<QString>& fields, size_t from, size_t to) const {
        QString out;
        for (size_t i = from; i < to; ++i) {
            if (i > from) out += rules_.joiner;
            out += fields[i];
        }
        return out.trimmed();
    }
    void unreadable(const CsvRecord& record) { result_.unreadableLines.push_back(record.line); }
    // The header's column names again (a second header in another language, a file put
    // together from two).
    bool repeatsHeader(const CsvRecord& record) const {
        return sameWord(cellAt(record, nameColumn_), NameHeaders()) ||
               sameWord(cellAt(record, linkColumn_), LinkHeaders()) ||
               sameWord(cellAt(record, idColumn_), ItemIdHeaders());
    }
    // The lines that hold products: neither blank, broken nor the header again.
    bool isProductLine(const CsvRecord& r) const {
        return !r.broken && !isBlank(r) && !(byColumns_ && repeatsHeader(r));
    }
    // The column holding the most links among `records`; false when none holds any.
    bool chooseLinkColumn(const std::vector<CsvRecord>& records) {
        std::vector<int> links;
        for (const CsvRecord& r : records)
            for (size_t i = 0; i < r.fields.size(); ++i)
                if (static_cast<int>(i) != nameColumn_ && IsProductLink(r.fields[i])) {
                    if (links.size() <= i) links.resize(i + 1);
                    ++links[i];
                }
        const auto best = std::max_element(links.begin(), links.end());
        if (best == links.end() || *best == 0) return false;
        linkColumn_ = static_cast<int>(best - links.begin());
        return true;
    }
    // The column that holds an item number on every line of products; of several, the one with
    // the most different numbers (a category's number repeats, an item's does not). -1: none.
    int idColumnByContent(const std::vector<CsvRecord>& records) const {
        size_t columns = 0;
        int lines = 0;
        for (const CsvRecord& r : records)
            if (isProductLine(r)) {
                columns = std::max(columns, r.fields.size());
                ++lines;
            }
        int best = -1;
        qsizetype bestDistinct = 0;
        for (size_t c = 0; c < columns && lines > 0; ++c) {
            if (static_cast<int>(c) == nameColumn_) continue;
            QSet<QString> numbers;
            bool every = true;
            for (const CsvRecord& r : records) {
                if (!isProductLine(r)) continue;
                const QString id = ItemIdOf(cellAt(r, static_cast<int>(c)));
                if (id.isEmpty()) {
                    every = false;
                    break;
                }
                numbers.insert(id);
            }
            if (every && numbers.size() > bestDistinct) {
                best = static_cast<int>(c);
                bestDistinct = numbers.size();
            }
        }
        return best;
    }

    const RecordRules& rules_;
    FileReadResult& result_;
    bool byColumns_ = false;
    bool settled_ = false;
    int nameColumn_ = -1;
    int linkColumn_ = -1;
    int idColumn_ = -1;
    int linksSeen_ = 0;
    int dataRecords_ = 0;  // non-blank records after the header
    int brokenRecords_ = 0;
};

}  // namespace

bool NamesProductColumns(const CsvRecord& record) {
    return !record.broken && columnOf(record, NameHeaders()) >= 0 &&
           (columnOf(record, LinkHeaders()) >= 0 || columnOf(record, ItemIdHeaders()) >= 0);
}

FileReadResult ReadCatalogueRecords(RecordSource& source, const RecordRules& rules,
                                    const std::function<bool(const FileProduct&)>& sink,
                                    const std::atomic<bool>& stop,
                                    const std::function<void(int)>& progress) {
    FileReadResult result;
    RowReader rows(rules, result);
    // Records read ahead of their turn: the lines searched for the header, then those that wait
    // for the columns to be settled.
    std::deque<CsvRecord> queued;
    bool ended = false;
    int n = 0;
    // The next record, queued or from the source; false at the end, or stopped (status set).
    const auto next = [&](CsvRecord& record) {
        if (++n % kCheckEvery == 0) {
            if (stop) {
                result.status = FileReadResult::Status::Stopped;
                return false;
            }
            if (progress) progress(source.permille());
        }
        if (!queued.empty()) {
            record = std::move(queued.front());
            queued.pop_front();
            return true;
        }
        if (ended || source.next(record)) return !ended;
        ended = true;
        if (stop) {
            result.status = FileReadResult::Status::Stopped;
        } else if (const QString failure = source.failed(); !failure.isEmpty()) {
            result.status = FileReadResult::Status::SourceFailed;
            result.failure = failure;
        }
        return false;
    };
    const auto done = [&] { return result.status != FileReadResult::Status::Read; };

    // The header: the first of the first lines that names the product's columns; else a first
    // line that names any of them.
    std::vector<CsvRecord> head;
    CsvRecord record;
    for (int lines = 0; lines < kHeaderLines && next(record);) {
        if (record.broken || !isBlank(record)) ++lines;
        head.push_back(std::move(record));
    }
    if (done()) return result;
    auto header = std::find_if(head.begin(), head.end(), NamesProductColumns);
    if (header != head.end()) {
        for (auto r = head.begin(); r != header; ++r)
            if (r->broken || !isBlank(*r)) result.skippedLines.push_back(r->line);
        rows.takeHeader(*header);
        head.erase(head.begin(), header + 1);
    } else if (const auto first =
                   std::find_if(head.begin(), head.end(),
                                [](const CsvRecord& r) { return !r.broken && !isBlank(r); });
               first != head.end() && rows.takeHeader(*first)) {
        head.erase(first);
    }
    for (CsvRecord& r : head) queued.push_back(std::move(r));

    // What the header leaves open is settled from the first lines, which wait for it. Their
    // cells are counted too: a few lines of thousands of empty cells are enough to look at.
    if (rows.needsLookAhead()) {
        std::vector<CsvRecord> ahead;
        qsizetype cells = 0;
        while (static_cast<int>(ahead.size()) < kLookAhead && cells < kLookAheadCells &&
               next(record)) {
            cells += static_cast<qsizetype>(record.fields.size());
            ahead.push_back(std::move(record));
        }
        if (done()) return result;
        if (!rows.settle(ahead)) {
            result.status = FileReadResult::Status::NoLinkColumn;
            return result;
        }
        for (CsvRecord& r : ahead) queued.push_back(std::move(r));
    }
    while (next(record)) {
        if (!rows.take(record, sink)) {
            result.status = FileReadResult::Status::Aborted;
            return result;
        }
    }
    if (done()) return result;
    // A header alone holds no products, and broken lines may hide the links; lines that are
    // whole and without a single link hold no link column.
    if (rows.linksSeen() == 0 && rows.dataRecords() > 0 && rows.brokenRecords() == 0)
        result.status = FileReadResult::Status::NoLinkColumn;
    if (progress) progress(1000);
    return result;
}

FileReadResult ReadCatalogueText(QStringView text,
                                 const std::function<bool(const FileProduct&)>& sink,
                                 const std::atomic<bool>& stop,
                                 const std::function<void(int)>& progress) {
    const QChar delimiter = DetectDelimiter(text);
    CsvSource source(text, delimiter);
    return ReadCatalogueRecords(source, RecordRules{delimiter, true}, sink, stop, progress);
}

int ChooseWorkbookSheet(Workbook& workbook, const std::atomic<bool>& stop,
                        WorkbookProblem& problem) {
    int firstWithCells = -1;
    for (int i = 0; i < workbook.sheetCount(); ++i) {
        const std::unique_ptr<RecordSource> rows = workbook.rows(i, stop, problem);
        if (!rows) return -1;
        CsvRecord record;
        for (int seen = 0; seen < kHeaderLines && rows->next(record);) {
            if (isBlank(record)) continue;
            if (firstWithCells < 0) firstWithCells = i;
            if (NamesProductColumns(record)) return i;
            ++seen;
        }
        if (stop) {
            problem.kind = WorkbookProblem::Kind::Stopped;
            return -1;
        }
        if (const QString failure = rows->failed(); !failure.isEmpty()) {
            problem.kind = WorkbookProblem::Kind::Damaged;
            problem.detail = failure;
            return -1;
        }
    }
    return firstWithCells;
}

}  // namespace files
