/*
 * Splits delimited text into records in one forward pass over a view, and guesses the delimiter
 * beforehand. The reader's position and line number persist between calls of next() and must move
 * together, since each record is labelled with the line it starts on. Within a call a local cursor
 * runs ahead, and the position is stored only when the record ends or is given up. An empty line
 * still yields a record, with one empty field.
 */
#include "files/CsvReader.h"

namespace files {

bool CsvReader::lineBreakAt(qsizetype at) const {
    return at < text_.size() && (text_[at] == u'\n' || text_[at] == u'\r');
}

void CsvReader::skipLineBreak() {
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == u'\r') {
        ++pos_;
        if (pos_ < text_.size() && text_[pos_] == u'\n') ++pos_;
        ++line_;
    } else if (text_[pos_] == u'\n') {
        ++pos_;
        ++line_;
    }
}

void CsvReader::countLines(qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i) {
        // A CR LF pair counts once, at its LF; a CR counts by itself when no LF follows within the
        // range. So "a\r\nb\rc" adds 2.
        if (text_[i] == u'\n' || (text_[i] == u'\r' && (i + 1 >= to || text_[i + 1] != u'\n')))
            ++line_;
    }
}

bool CsvReader::next(CsvRecord& record) {
    record.fields.clear();
    record.broken = false;
    record.line = line_;
    const qsizetype n = text_.size();
    if (pos_ >= n) return false;
    const qsizetype start = pos_;
    const int startLine = line_;
    qsizetype p = pos_;
    for (;;) {
        // Blanks before a field's opening quote belong to no field.
        qsizetype q = p;
        while (q < n && (text_[q] == u' ' || text_[q] == u'\t') && text_[q] != delimiter_) ++q;
        if (q < n && text_[q] == u'"') {
            p = q + 1;
            QString value;
            bool closed = false;
            while (!closed) {
                const qsizetype quote = text_.indexOf(u'"', p);
                if (quote < 0) break;  // never closes
                value += text_.sliced(p, quote - p);
                countLines(p, quote);
                p = quote + 1;
                if (p < n && text_[p] == u'"') {
                    value += u'"';
                    ++p;
                } else {
                    closed = true;
                }
            }
            while (closed && p < n && (text_[p] == u' ' || text_[p] == u'\t') &&
                   text_[p] != delimiter_)
                ++p;
            // Blanks after the closing quote are already skipped, so "ab" ,1 is accepted while
            // "ab"x,1 breaks the record.
            if (!closed || (p < n && text_[p] != delimiter_ && !lineBreakAt(p))) {
                // The record is given up on its first line; the next one starts on the line
                // after it.
                record.fields.clear();
                record.broken = true;
                line_ = startLine;
                pos_ = start;
                while (pos_ < n && !lineBreakAt(pos_)) ++pos_;
                skipLineBreak();
                if (pos_ >= n) line_ = startLine + 1;
                return true;
            }
            record.fields.push_back(std::move(value));
        } else {
            qsizetype end = p;
            while (end < n && text_[end] != delimiter_ && !lineBreakAt(end)) ++end;
            record.fields.push_back(text_.sliced(p, end - p).trimmed().toString());
            p = end;
        }
        if (p >= n) {
            pos_ = p;
            return true;
        }
        // A delimiter always promises another field: "a," at the end of the text goes round once
        // more and gives "a" and an empty field.
        if (text_[p] == delimiter_) {
            ++p;
            continue;
        }
        pos_ = p;
        skipLineBreak();
        return true;
    }
}

QChar DetectDelimiter(QStringView text) {
    bool quoted = false;
    bool seen = false;   // something on the line besides blanks
    bool comma = false;  // a comma outside quotes on the line
    int lines = 0;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            seen = true;
        } else if (!quoted && (c == u'\n' || c == u'\r')) {
            // The LF of a CR LF finds `seen` already cleared, so the pair does not count as two
            // lines. A line with a comma decides only at its end, because a later tab on it still
            // wins.
            if (comma || (seen && ++lines == 10)) break;
            seen = false;
        } else if (!quoted && c == u'\t') {
            return u'\t';
        } else if (!quoted && c == u',') {
            comma = seen = true;
        } else if (!c.isSpace()) {
            seen = true;
        }
    }
    return u',';
}

}  // namespace files
