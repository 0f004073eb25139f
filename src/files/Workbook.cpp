/*
 * Turns the bytes of an .xlsx into rows of cell text. Workbook::open lists the archive, follows
 * the relationships from the package to the main part and on to the sheets and shared strings, and
 * keeps the result in Workbook::Data. Workbook::rows then makes a SheetRows, which pulls one sheet
 * through an EntryDevice into an XML reader, so a sheet is not held whole. The archive has a
 * single open entry, so starting a part or a sheet ends the reading of the one before. What fails
 * while opening is told in a WorkbookProblem, later failures by failed().
 */
#include "files/Workbook.h"

#include <QDir>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstring>
#include <limits>

#include "files/WorkbookZip.h"

namespace files {

namespace {

// Excel's General format shows at most this many significant digits.
constexpr int kShownDigits = 15;
// A number written out with more zeros than this keeps its exponent: no cell shows it so.
constexpr int kMaxZeros = 30;
// A sheet's size per row, when it does not say how many it holds.
constexpr qint64 kBytesPerRow = 100;

bool startsWith(QByteArrayView bytes, QByteArrayView prefix) {
    return bytes.size() >= prefix.size() &&
           std::memcmp(bytes.data(), prefix.data(), static_cast<size_t>(prefix.size())) == 0;
}

// Unpacks one entry of the archive for an XML reader, at most `limit` bytes, and says why it
// ended early: a damaged entry, or a stop.
class EntryDevice : public QIODevice {
public:
    // Keeps references to the archive and the stop flag, so both must outlive the device.
    EntryDevice(ZipArchive& zip, qint64 size, const std::atomic<bool>& stop)
        : zip_(zip), size_(size), stop_(stop) {}
    bool start(const QString& name) {
        return zip_.openEntry(name) && open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    bool damaged() const { return damaged_; }
    bool stopped() const { return stopped_; }
    // Counts unpacked bytes against the stated size: 50 of 200 bytes give 250. An empty entry
    // counts as finished, which also avoids dividing by zero.
    int permille() const {
        return size_ > 0 ? static_cast<int>(std::min<qint64>(read_ * 1000 / size_, 1000)) : 1000;
    }

protected:
    qint64 readData(char* data, qint64 max) override {
        // The end is sticky: the archive closes an entry at its end, and asking it again would
        // give -1 and look like damage.
        if (ended_) return -1;
        // Looked at before each chunk, so a stop takes effect at the reader's next request for
        // bytes.
        if (stop_) {
            stopped_ = ended_ = true;
            return -1;
        }
        const qint64 got = zip_.read(data, max);
        // Bytes beyond the stated size count as damage, so a limit checked against that size also
        // holds for what really unpacks.
        if (got <= 0 || read_ + got > size_) {
            damaged_ = got < 0 || read_ + got > size_;
            ended_ = true;
            return got == 0 ? 0 : -1;
        }
        read_ += got;
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ZipArchive& zip_;
    qint64 size_;
    const std::atomic<bool>& stop_;
    qint64 read_ = 0;
    bool ended_ = false;
    bool damaged_ = false;
    bool stopped_ = false;
};

// The text of a string item (<si>, <is>) whose start the reader has just read: its <t>
// elements, directly or in runs (<r>), without the phonetic guides (<rPh>) of East Asian text.
QString richText(QXmlStreamReader& xml) {
    // Depth starts at 1 for the item already entered. Reading a <t> or skipping an element
    // consumes its end tag too, so only other elements change the depth: two runs holding "A" and
    // "B" take it through 1, 2, 1, 2, 1, 0 and give "AB".
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (xml.name() == u"t") {
                    text += xml.readElementText();
                } else if (xml.name() == u"rPh" || xml.name() == u"phoneticPr") {
                    xml.skipCurrentElement();
                } else {
                    ++depth;
                }
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            default:
                break;
        }
    }
    return text.contains(u"_x") ? UnescapeWorkbookText(text) : text;
}

// The attribute of that local name, whatever its namespace.
QStringView attribute(const QXmlStreamAttributes& attributes, QStringView name) {
    // Matching the local name finds r:id as "id" whatever prefix the file chose. The view returned
    // points into `attributes`, so it must be used while they live.
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == name) return a.value();
    return {};
}

// The column of a cell reference ("AB12" is 27), -1 when it gives none.
int columnOf(QStringView reference) {
    // Letters are digits of base 26 that run from 1 to 26: for "AB12", A gives 1, B gives 1 * 26 +
    // 2 = 28, the digit ends the loop, and the index is 27.
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size(); ++i) {
        const QChar c = reference[i];
        if (c < u'A' || c > u'Z') break;
        column = column * 26 + (c.unicode() - u'A' + 1);
        // One past the last valid index, which readCells drops; stopping here also keeps a long
        // run of letters from overflowing. "XFD" reaches exactly 16384 and still passes as index
        // 16383.
        if (column > kMaxWorkbookColumns) return kMaxWorkbookColumns;
    }
    return i == 0 ? -1 : column - 1;
}

// The row of a cell range's end ("A1:C100" is 100), -1 when it gives none.
qint64 lastRowOf(QStringView range) {
    // Without a colon lastIndexOf gives -1, so the slice starts at 0 and a single cell such as
    // "B7" is its own end, row 7.
    const QStringView end = range.sliced(range.lastIndexOf(u':') + 1);
    qsizetype i = 0;
    while (i < end.size() && end[i].isLetter()) ++i;
    bool ok = false;
    const qint64 row = end.sliced(i).toLongLong(&ok);
    return ok ? row : -1;
}

// The folder of a part ("xl/workbook.xml" is "xl") and the part a relationship names from it.
QString folderOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}
QString resolve(const QString& folder, QStringView target) {
    // A leading slash means the package's root, and entry names are compared without it. Other
    // targets start from the part's folder: "xl" with "../docProps/app.xml" becomes
    // "docProps/app.xml".
    if (target.startsWith(u'/')) return QDir::cleanPath(target.sliced(1).toString());
    return QDir::cleanPath(folder.isEmpty() ? target.toString() : folder + u'/' + target);
}
// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty name stands for the package
// itself and gives "_rels/.rels".
QString relationshipsOf(const QString& part) {
    const QString folder = folderOf(part);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") +
           part.sliced(part.lastIndexOf(u'/') + 1) + QStringLiteral(".rels");
}

// The target is already an entry name of the archive, as resolve made it, not the text in the
// file.
struct Relationship {
    QString type;  // the last word of its type: worksheet, sharedStrings, officeDocument
    QString target;
};

QString damagedPart(const QString& what) {
    return QStringLiteral("工作簿中的%1已损坏，无法读取。").arg(what);
}

}  // namespace

SpreadsheetKind SpreadsheetKindOf(QByteArrayView bytes) {
    // The second signature is that of the end record, with which a zip without entries begins.
    if (startsWith(bytes, "PK\x03\x04") || startsWith(bytes, "PK\x05\x06"))
        return SpreadsheetKind::Zip;
    if (!startsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return SpreadsheetKind::None;
    // A workbook with a password to open it is encrypted into a compound file's stream of this
    // name, which the file's directory spells in UTF-16.
    static const QByteArray encrypted = [] {
        QByteArray name;
        for (const char c : QByteArrayView("EncryptedPackage")) name.append(c).append('\0');
        return name;
    }();
    // Searches all the bytes given: if they stop before the file's directory, an encrypted
    // workbook is reported as a plain compound file.
    return QByteArrayView(bytes).indexOf(encrypted) >= 0 ? SpreadsheetKind::EncryptedWorkbook
                                                         : SpreadsheetKind::CompoundFile;
}

// Works on the decimal digits as text, never through a double, so no digit changes except by the
// rounding below. For "6.66928944715E+11" the digits are 666928944715 with the point after 1; the
// exponent moves it to 12, the end of the digits, so no point is written.
QString WorkbookNumberText(QStringView value) {
    // sign, digits, point, digits, exponent
    qsizetype i = 0;
    const qsizetype n = value.size();
    const bool negative = i < n && value[i] == u'-';
    if (i < n && (value[i] == u'-' || value[i] == u'+')) ++i;
    QString digits;
    qsizetype point = -1;  // digits before the point
    for (; i < n; ++i) {
        const QChar c = value[i];
        if (c >= u'0' && c <= u'9') {
            digits += c;
        } else if (c == u'.' && point < 0) {
            // A second point ends the loop with text left over, so "1.2.3" is given back as it is.
            point = digits.size();
        } else {
            break;
        }
    }
    if (point < 0) point = digits.size();
    qint64 exponent = 0;
    if (i < n && (value[i] == u'e' || value[i] == u'E')) {
        bool ok = false;
        exponent = value.sliced(i + 1).toLongLong(&ok);
        if (!ok) return value.toString();
        i = n;
    }
    // Left-over text or no digits at all means no number. Doubles end near 1E+308, so the bound on
    // the exponent leaves ordinary cell values alone and keeps the arithmetic on `at` small.
    if (i != n || digits.isEmpty() || exponent > 400 || exponent < -400) return value.toString();
    // The digits without leading zeros; `point` counts where the point falls among them.
    qint64 at = point + exponent;
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == u'0') ++lead;
    // Each zero dropped moves the point one place left: "0.0012" has digits 00012 and the point at
    // 1; without three zeros they are 12 and the point is at -2.
    digits.remove(0, lead);
    at -= lead;
    // Only zeros were there; the sign goes as well, so "-0.00" shows 0.
    if (digits.isEmpty()) return QStringLiteral("0");
    // Rounded to the digits a cell shows, half away from zero.
    if (digits.size() > kShownDigits) {
        // The first digit cut off decides: 0.30000000000000004 has a 0 there and becomes 0.3, once
        // the loop further down has dropped the zeros.
        const bool up = digits[kShownDigits] >= u'5';
        digits.truncate(kShownDigits);
        // Carries leftwards through nines. With sixteen nines after the point, all fifteen kept
        // turn to 0, a 1 goes in front and the point moves from 0 to 1, so the result is 1.
        for (qsizetype k = digits.size() - 1; up; --k) {
            if (k < 0) {
                digits.prepend(u'1');
                ++at;
                break;
            }
            if (digits[k] == u'9') {
                digits[k] = u'0';
            } else {
                digits[k] = QChar(digits[k].unicode() + 1);
                break;
            }
        }
    }
    while (digits.endsWith(u'0') && digits.size() > at && digits.size() > 1) digits.chop(1);
    // Compares the zeros that would have to be added on either side: 1E+30 is written out with
    // thirty of them, 1E+31 stays as it came.
    if (at > kMaxZeros + digits.size() || at < -kMaxZeros) return value.toString();
    QString text = negative ? QStringLiteral("-") : QString();
    // The three cases are a point before the digits (12 with the point at -2 is 0.0012), at or
    // past their end (12 at 4 is 1200), and among them (125 at 2 is 12.5).
    if (at <= 0) {
        text += QStringLiteral("0.") + QString(static_cast<qsizetype>(-at), u'0') + digits;
    } else if (at >= digits.size()) {
        text += digits + QString(static_cast<qsizetype>(at - digits.size()), u'0');
    } else {
        text += digits.left(static_cast<qsizetype>(at)) + u'.' +
                digits.sliced(static_cast<qsizetype>(at));
    }
    return text;
}

QString UnescapeWorkbookText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is seven characters long, so the last of them, at i + 6, must still lie inside
        // the text.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = text.sliced(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                // The result is not scanned again, so "_x005F_x000D_" gives the literal text
                // "_x000D_" and not a carriage return.
                out += QChar(static_cast<char16_t>(code));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

struct Workbook::Data {
    struct Sheet {
        QString name;
        QString part;
        qint64 size = 0;
        // Stays -1 until Workbook::rows has opened the sheet and found a usable dimension; until
        // then sheetRowsAbout estimates.
        qint64 rows = -1;  // as its dimension says
    };
    std::unique_ptr<ZipArchive> zip;
    std::vector<Sheet> sheets;
    // The shared strings, one after another, and where each starts.
    QString strings;
    // Holds one entry more than there are strings, so string i runs from starts[i] to starts[i +
    // 1]: "ab", "" and "c" give 0, 2, 2, 3. The leading 0 must stay, as stringCount subtracts it.
    std::vector<quint32> starts{0};

    qsizetype stringCount() const { return static_cast<qsizetype>(starts.size()) - 1; }
    QString sharedString(qsizetype i) const {
        // An index outside the table gives empty text, so the cell that names it is treated as an
        // empty one.
        if (i < 0 || i >= stringCount()) return {};
        const auto at = static_cast<size_t>(i);
        return strings.sliced(starts[at], starts[at + 1] - starts[at]);
    }

    // Reads the part `name` (at most `limit` bytes unpacked) with `parse`. False with `problem`
    // set when it is missing (and `required`), too large, damaged, or the read was stopped.
    template <typename Parse>
    bool readPart(const QString& name, const QString& what, qint64 limit, bool required,
                  const std::atomic<bool>& stop, WorkbookProblem& problem, Parse&& parse) {
        const qint64 size = zip->entrySize(name);
        if (size < 0) {
            // A missing optional part is a success: `parse` is not called, and what it would fill
            // stays empty.
            if (!required) return true;
            problem.kind = WorkbookProblem::Kind::Damaged;
            problem.detail = QStringLiteral("工作簿中缺少%1（%2）。").arg(what, name);
            return false;
        }
        if (size > limit) {
            problem = {WorkbookProblem::Kind::TooLarge, {}, what, size, limit};
            return false;
        }
        EntryDevice device(*zip, size, stop);
        if (!device.start(name)) {
            problem.kind = WorkbookProblem::Kind::Damaged;
            problem.detail = damagedPart(what);
            return false;
        }
        QXmlStreamReader xml(&device);
        // `parse` returns nothing and must read until atEnd: errors are looked for only
        // afterwards, and the checksum is compared only when the entry has been read to its end.
        parse(xml);
        // Asked before damage, because a stop cuts the XML short and the reader then reports an
        // error too.
        if (device.stopped()) {
            problem.kind = WorkbookProblem::Kind::Stopped;
            return false;
        }
        // Both are needed: XML can be well formed and still fail the checksum, and bytes that
        // unpack well can be broken XML.
        if (device.damaged() || xml.hasError()) {
            problem.kind = WorkbookProblem::Kind::Damaged;
            problem.detail = damagedPart(what);
            return false;
        }
        return true;
    }

    std::vector<std::pair<QString, Relationship>> relationships(const QString& part,
                                                                const std::atomic<bool>& stop,
                                                                WorkbookProblem& problem,
                                                                bool& ok) {
        std::vector<std::pair<QString, Relationship>> out;
        const QString folder = folderOf(part);
        // Not required, since a part without relationships has no such file; the list is then
        // empty and `ok` true. When `ok` is false the list may hold only the first few.
        ok = readPart(relationshipsOf(part), QStringLiteral("关系表"), kMaxWorkbookPartBytes, false,
                      stop, problem, [&](QXmlStreamReader& xml) {
                          while (!xml.atEnd()) {
                              if (xml.readNext() != QXmlStreamReader::StartElement ||
                                  xml.name() != u"Relationship")
                                  continue;
                              const QXmlStreamAttributes a = xml.attributes();
                              // An external target is an address outside the archive, so it must
                              // not be resolved to an entry name.
                              if (attribute(a, u"TargetMode") == u"External") continue;
                              // The type is a URI of which only the last segment is kept, so the
                              // standard's different namespaces for the same type compare equal.
                              const QStringView type = attribute(a, u"Type");
                              out.emplace_back(
                                  attribute(a, u"Id").toString(),
                                  Relationship{type.sliced(type.lastIndexOf(u'/') + 1).toString(),
                                               resolve(folder, attribute(a, u"Target"))});
                          }
                      });
        return out;
    }
};

namespace {

// The rows of one sheet, read as it unpacks.
class SheetRows : public RecordSource {
public:
    // Opens the entry at once, but a constructor cannot return the failure, so it is kept in
    // `started_` for begin(), which must be called before next().
    SheetRows(const Workbook::Data& data, const QString& sheetName, const QString& part,
              qint64 size, const std::atomic<bool>& stop)
        : data_(data), sheetName_(sheetName), device_(*data.zip, size, stop), xml_(&device_) {
        started_ = device_.start(part);
    }
    // Reads up to the sheet's data; false when the sheet cannot be opened. `rows` gets the
    // number of rows its dimension gives.
    bool begin(qint64& rows) {
        if (!started_) return false;
        while (!xml_.atEnd()) {
            if (xml_.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml_.name() == u"dimension") {
                // The attributes are a temporary and the view points into them, so the reference
                // has to be parsed within this statement.
                rows = lastRowOf(attribute(xml_.attributes(), u"ref"));
            } else if (xml_.name() == u"sheetData") {
                inData_ = true;
                return true;
            }
        }
        // A sheet without data holds no rows; a damaged one says so when it is read.
        return true;
    }

    // Gives the next row that has text. Once it returns false it keeps doing so, and the caller
    // asks failed() whether that was the end or an error.
    bool next(CsvRecord& record) override {
        record.broken = false;
        while (inData_ && !xml_.atEnd()) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (token == QXmlStreamReader::EndElement && xml_.name() == u"sheetData") {
                // The rest is read too, so that the entry's checksum is compared at its end.
                while (!xml_.atEnd()) xml_.readNext();
                break;
            }
            if (token != QXmlStreamReader::StartElement || xml_.name() != u"row") continue;
            bool numbered = false;
            const qint64 r = attribute(xml_.attributes(), u"r").toLongLong(&numbered);
            // A row without a number follows the one before: after row 5 it is row 6. The count
            // also advances over rows left out, so line numbers match the sheet.
            row_ = numbered && r > 0 ? r : row_ + 1;
            // readCells only ever widens the record, so cells of the previous row would show
            // through if they stayed.
            record.fields.clear();
            // The half-read row is dropped and `whole_` is not moved, so the message names the
            // last row that was given out.
            if (!readCells(record.fields)) break;  // the sheet ends inside the row
            if (record.fields.empty()) continue;   // a row of empty cells
            record.line = static_cast<int>(std::min<qint64>(row_, std::numeric_limits<int>::max()));
            whole_ = record.line;
            return true;
        }
        inData_ = false;
        return false;
    }
    int permille() const override { return device_.permille(); }
    QString failed() const override {
        // A stop is no failure, and it must be asked first because the cut-off XML also leaves an
        // error in the reader.
        if (device_.stopped()) return {};
        if (device_.damaged() || !started_ ||
            (xml_.hasError() && xml_.error() != QXmlStreamReader::NoError))
            return whole_ > 0 ? QStringLiteral("工作表“%1”第%2行之后的内容已损坏，无法读取。")
                                    .arg(sheetName_)
                                    .arg(whole_)
                              : QStringLiteral("工作表“%1”已损坏，无法读取。").arg(sheetName_);
        return {};
    }

private:
    // Reads the cells of a row up to its end; false when the sheet ends before it.
    bool readCells(std::vector<QString>& fields) {
        // Where a cell without a reference goes: one after the cell before it, or the first
        // column.
        int column = 0;
        while (!xml_.atEnd()) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (token == QXmlStreamReader::EndElement && xml_.name() == u"row") return true;
            if (token != QXmlStreamReader::StartElement) continue;
            if (xml_.name() != u"c") {
                // Skipped with its children, so a <c> nested in some extension is not taken for a
                // cell of the row.
                xml_.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes a = xml_.attributes();
            const int at = columnOf(attribute(a, u"r"));
            // Cells left out of the file make gaps: after A1, a cell D1 goes to index 3, and
            // resizing fills 1 and 2 with empty text.
            column = at >= 0 ? at : column;
            const QString type = attribute(a, u"t").toString();
            QString value;
            QString inlineText;
            bool hasInline = false;
            while (!xml_.atEnd()) {
                const QXmlStreamReader::TokenType t = xml_.readNext();
                // Every child is consumed with its own end tag below, so the first end tag seen
                // here is the cell's.
                if (t == QXmlStreamReader::EndElement) break;  // of the cell
                if (t != QXmlStreamReader::StartElement) continue;
                if (xml_.name() == u"v") {
                    value = xml_.readElementText();
                } else if (xml_.name() == u"is") {
                    inlineText = richText(xml_);
                    hasInline = true;
                } else {
                    xml_.skipCurrentElement();  // a formula, an extension
                }
            }
            QString text;
            if (type == u"s") {
                bool ok = false;
                // The value is an index into the shared strings, from 0; a missing or malformed
                // one leaves the text empty.
                const qsizetype i = value.toLongLong(&ok);
                if (ok) text = data_.sharedString(i);
            } else if (type == u"inlineStr" || hasInline) {
                text = inlineText;
            } else if (type == u"str" || type == u"e" || type == u"d") {
                text =
                    type == u"str" && value.contains(u"_x") ? UnescapeWorkbookText(value) : value;
            } else if (type == u"b") {
                // A cell with formatting but no value must stay empty instead of showing FALSE,
                // hence the next line.
                text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                if (value.isEmpty()) text.clear();
            } else if (!value.isEmpty()) {
                text = WorkbookNumberText(value);
            }
            // Empty cells do not widen the record, so a row that has only formatted cells ends up
            // without fields and next() leaves it out.
            if (!text.isEmpty() && column < kMaxWorkbookColumns) {
                const auto c = static_cast<size_t>(column);
                if (fields.size() <= c) fields.resize(c + 1);
                fields[c] = std::move(text);
            }
            ++column;
        }
        return false;
    }

    const Workbook::Data& data_;
    QString sheetName_;
    // Must be declared before `xml_`, which is built with its address and destroyed before it.
    EntryDevice device_;
    QXmlStreamReader xml_;
    bool started_ = false;
    bool inData_ = false;
    // The number of the last row begun, whether or not it was given out.
    qint64 row_ = 0;
    int whole_ = 0;  // the last row read whole
};

}  // namespace

Workbook::Workbook(std::unique_ptr<Data> data) : d_(std::move(data)) {}
// Defined here, where Data is complete, because the unique_ptr needs the whole type to delete it.
Workbook::~Workbook() = default;

std::unique_ptr<Workbook> Workbook::open(QByteArrayView bytes, const std::atomic<bool>& stop,
                                         WorkbookProblem& problem) {
    problem = {};
    auto d = std::make_unique<Data>();
    ZipOpen opened = ZipOpen::NotZip;
    d->zip = OpenZipArchive(bytes, opened);
    // Asked before the null check, since both cases give no archive but the user needs different
    // advice.
    if (opened == ZipOpen::Unsupported) {
        problem.kind = WorkbookProblem::Kind::Unsupported;
        return nullptr;
    }
    if (!d->zip) {
        problem.kind = WorkbookProblem::Kind::Damaged;
        problem.detail = QStringLiteral(
            "文件不是完整的压缩包（工作簿就是一个压缩包），可能没有下载或复制完整。");
        return nullptr;
    }
    // The package names its main part; Excel's is xl/workbook.xml.
    bool ok = true;
    QString main = QStringLiteral("xl/workbook.xml");
    for (const auto& [id, rel] : d->relationships(QString(), stop, problem, ok))
        if (rel.type == u"officeDocument") main = rel.target;
    // Checked before `main` is used, as the loop may have run over an incomplete list.
    if (!ok) return nullptr;
    // The main part of a binary workbook (.xlsb) is a .bin entry, which the XML reader could not
    // parse.
    if (d->zip->entrySize(main) < 0 || !main.endsWith(QStringLiteral(".xml"))) {
        problem.kind = WorkbookProblem::Kind::NotWorkbook;
        return nullptr;
    }
    // The main part gives only names and relationship ids, in the order the user sees; the entries
    // behind them become known from its relationships, read next.
    std::vector<std::pair<QString, QString>> sheets;  // name, relationship
    if (!d->readPart(main, QStringLiteral("工作簿目录"), kMaxWorkbookPartBytes, true, stop, problem,
                     [&](QXmlStreamReader& xml) {
                         while (!xml.atEnd()) {
                             if (xml.readNext() != QXmlStreamReader::StartElement ||
                                 xml.name() != u"sheet")
                                 continue;
                             const QXmlStreamAttributes a = xml.attributes();
                             sheets.emplace_back(attribute(a, u"name").toString(),
                                                 attribute(a, u"id").toString());
                         }
                     }))
        return nullptr;
    const auto rels = d->relationships(main, stop, problem, ok);
    if (!ok) return nullptr;
    QHash<QString, Relationship> byId;
    QString strings;
    for (const auto& [id, rel] : rels) {
        byId.insert(id, rel);
        if (rel.type == u"sharedStrings") strings = rel.target;
    }
    for (const auto& [name, id] : sheets) {
        const auto rel = byId.constFind(id);
        // Chart sheets and the like hold no cells.
        if (rel == byId.cend() || rel->type != u"worksheet") continue;
        // Only the size is noted here. Its limit is checked in rows(), so one oversized sheet does
        // not keep the others from being read.
        const qint64 size = d->zip->entrySize(rel->target);
        if (size < 0) {
            problem.kind = WorkbookProblem::Kind::Damaged;
            problem.detail = QStringLiteral("工作簿中缺少工作表“%1”的内容。").arg(name);
            return nullptr;
        }
        d->sheets.push_back({name, rel->target, size, -1});
    }
    // A workbook without shared text may lack this part, so neither a missing relationship nor a
    // missing entry is a problem.
    if (!strings.isEmpty() &&
        !d->readPart(strings, QStringLiteral("共享文字表"), kMaxSharedStringsBytes, false, stop,
                     problem, [&](QXmlStreamReader& xml) {
                         while (!xml.atEnd()) {
                             if (xml.readNext() != QXmlStreamReader::StartElement ||
                                 xml.name() != u"si")
                                 continue;
                             d->strings += richText(xml);
                             // Pushed for empty items too: cells refer to strings by position, and
                             // leaving one out would shift those after it.
                             d->starts.push_back(static_cast<quint32>(d->strings.size()));
                         }
                     }))
        return nullptr;
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<Workbook>(new Workbook(std::move(d)));
}

int Workbook::sheetCount() const { return static_cast<int>(d_->sheets.size()); }

QString Workbook::sheetName(int sheet) const {
    return d_->sheets.at(static_cast<size_t>(sheet)).name;
}

// Until a dimension is known the size decides: a sheet of 6000 unpacked bytes counts as 60 rows.
// An index out of range throws from at().
qint64 Workbook::sheetRowsAbout(int sheet) const {
    const Data::Sheet& s = d_->sheets.at(static_cast<size_t>(sheet));
    return s.rows >= 0 ? s.rows : s.size / kBytesPerRow;
}

std::unique_ptr<RecordSource> Workbook::rows(int sheet, const std::atomic<bool>& stop,
                                             WorkbookProblem& problem) {
    problem = {};
    Data::Sheet& s = d_->sheets.at(static_cast<size_t>(sheet));
    if (s.size > kMaxSheetBytes) {
        problem = {WorkbookProblem::Kind::TooLarge,
                   {},
                   QStringLiteral("工作表“%1”").arg(s.name),
                   s.size,
                   kMaxSheetBytes};
        return nullptr;
    }
    // Building it opens the sheet's entry and so closes the one an earlier source was reading.
    auto rows = std::make_unique<SheetRows>(*d_, s.name, s.part, s.size, stop);
    // begin() writes the dimension's row count into the sheet, so sheetRowsAbout is better
    // informed from here on.
    if (!rows->begin(s.rows)) {
        problem.kind = WorkbookProblem::Kind::Damaged;
        problem.detail = QStringLiteral("工作表“%1”已损坏，无法读取。").arg(s.name);
        return nullptr;
    }
    return rows;
}

bool CanReadWorkbooks() { return ZipArchivesSupported(); }

}  // namespace files
