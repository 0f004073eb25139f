/*
 * Computes the finder's expected results by scanning the rows one by one: plainLikeRows finds
 * plain matches, and withReadingRows appends those matched by reading.
 */
#include "support/ReferenceSearch.h"

#include <QByteArray>
#include <unordered_set>

#include "text/PinyinReadings.h"

namespace testsupport {

namespace {

// Lowers only A to Z. Bytes of multi-byte UTF-8 characters lie outside that range, so "AÉ" becomes
// "aÉ".
QByteArray foldedUpToNul(const QString& value) {
    QByteArray bytes = value.toUtf8();
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return bytes;
}

}  // namespace

std::vector<search::ProductRow> plainLikeRows(const std::vector<search::ProductRow>& byKey,
                                              const QString& text) {
    // The text is cut at a NUL as well; an empty needle matches every row.
    const QByteArray needle = foldedUpToNul(text);
    std::vector<search::ProductRow> rows;
    for (const search::ProductRow& row : byKey)
        if (foldedUpToNul(row.key).contains(needle) || foldedUpToNul(row.name).contains(needle))
            rows.push_back(row);
    return rows;
}

std::vector<search::ProductRow> withReadingRows(std::vector<search::ProductRow> first,
                                                const std::vector<search::ProductRow>& byKey,
                                                const QString& text) {
    std::unordered_set<qint64> found;
    for (const search::ProductRow& row : first) found.insert(row.id);
    // One pass per tier puts natural readings first. found needs no update, since a row has a
    // single tier and so matches in one pass at most.
    for (const text::ReadingTier tier :
         {text::ReadingTier::Natural, text::ReadingTier::OtherReadings})
        for (const search::ProductRow& row : byKey)
            if (!found.count(row.id) && text::ReadingTierOf(row.name, text) == tier)
                first.push_back(row);
    return first;
}

}  // namespace testsupport
