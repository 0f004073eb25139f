#include "files/WorkbookExport.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

// Workbooks through libxlsxwriter. It writes to a file of its own name, and keeps its working
// files in a folder it is given (on Windows its default is the root of drive C:, where a user
// may not write); both go to a folder of our own, and the finished workbook is handed back as
// bytes, to be written whole or not at all as a CSV export is.
namespace files {

namespace {

struct WorkbookCloser {
    void operator()(lxw_workbook* w) const { workbook_close(w); }
};

QString errorText(lxw_error error) {
    return QStringLiteral("写工作簿时出错（%1）。").arg(QString::fromUtf8(lxw_strerror(error)));
}

// A spreadsheet reads "_x0041_" in a cell's text as the character it names; text that holds
// such a sequence of its own gets its "_" escaped (as _x005F_), so that it reads as written.
QString escapeLiteralEscapes(const QString& text) {
    if (!text.contains(u"_x")) return text;
    const auto hex = [](QChar c) {
        return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
    };
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && hex(text[i + 2]) &&
            hex(text[i + 3]) && hex(text[i + 4]) && hex(text[i + 5]) && text[i + 6] == u'_')
            out += QStringLiteral("_x005F_");
        else
            out += text[i];
    }
    return out;
}

}  // namespace

bool CanWriteWorkbooks() { return true; }

std::optional<QByteArray> CatalogueWorkbook(int rowCount,
                                            const std::function<search::ProductRow(int)>& row,
                                            QString* error) {
    // The header takes the first row.
    if (rowCount >= static_cast<int>(LXW_ROW_MAX)) {
        *error = QStringLiteral("Excel 工作簿最多能放 %1 个商品，请导出为 CSV 文件。")
                     .arg(LXW_ROW_MAX - 1);
        return std::nullopt;
    }
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        *error = QStringLiteral("无法建立临时文件夹：%1").arg(folder.errorString());
        return std::nullopt;
    }
    // libxlsxwriter opens the file with the C library's fopen, which on Windows takes names in
    // the system's ANSI code page: a Chinese name there is "????" on any Windows that is not set
    // to Chinese. No one sees this name, so it is plain ASCII.
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("catalogue.xlsx")));
    QByteArray work = QFile::encodeName(QDir::toNativeSeparators(folder.path()));
    lxw_workbook_options options{};
    options.tmpdir = work.data();
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
        workbook_new_opt(path.constData(), &options));
    lxw_worksheet* sheet = workbook ? workbook_add_worksheet(workbook.get(), "商品列表") : nullptr;
    if (!sheet) {
        *error = QStringLiteral("无法建立工作簿。");
        return std::nullopt;
    }
    lxw_format* bold = workbook_add_format(workbook.get());
    format_set_bold(bold);
    worksheet_set_column(sheet, 0, 0, 48, nullptr);
    worksheet_set_column(sheet, 1, 1, 50, nullptr);
    worksheet_set_column(sheet, 2, 2, 20, nullptr);
    lxw_error failed = LXW_NO_ERROR;
    const auto put = [&](lxw_row_t r, lxw_col_t c, const QString& text, lxw_format* format) {
        if (failed != LXW_NO_ERROR) return;
        // An empty string is no cell (a product added by hand has no key).
        if (text.isEmpty()) return;
        failed = worksheet_write_string(sheet, r, c,
                                        escapeLiteralEscapes(text).toUtf8().constData(), format);
    };
    put(0, 0, QStringLiteral("商品名称"), bold);
    put(0, 1, QStringLiteral("商品网址"), bold);
    put(0, 2, QStringLiteral("拼音"), bold);
    for (int r = 0; r < rowCount && failed == LXW_NO_ERROR; ++r) {
        const search::ProductRow product = row(r);
        const auto at = static_cast<lxw_row_t>(r + 1);
        put(at, 0, product.name, nullptr);
        put(at, 1, product.link, nullptr);
        put(at, 2, product.key, nullptr);
    }
    if (failed != LXW_NO_ERROR) {
        *error = errorText(failed);
        return std::nullopt;
    }
    if (const lxw_error closed = workbook_close(workbook.release()); closed != LXW_NO_ERROR) {
        *error = errorText(closed);
        return std::nullopt;
    }
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

}  // namespace files
