/*
 * Turns the result of an import into the Chinese message for the user, choosing the text by status
 * and filling it from the fields that belong to that status. It keeps no state and only reads the
 * result. LineNumbersText shortens lists of line numbers, so that a file with thousands of bad
 * lines still gives a short message.
 */
#include "files/CatalogueFileTexts.h"

#include <QStringList>

namespace files {

namespace {
// Exactly this many lines are listed in full with no tail; the tail starts with one more.
constexpr size_t kLinesShown = 20;

// Divides as double to keep the fraction: 1572864 bytes give "1.5".
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1024 * 1024), 'f', 1); }

QString unreadableLine(const std::vector<int>& lines) {
    return QStringLiteral("无法读取的行：") + LineNumbersText(lines);
}
}  // namespace

// An empty list would give "第行", so callers test for that before they call.
QString LineNumbersText(const std::vector<int>& lines) {
    QStringList numbers;
    for (size_t i = 0; i < lines.size() && i < kLinesShown; ++i)
        numbers << QString::number(lines[i]);
    QString text = QStringLiteral("第") + numbers.join(u'、') + QStringLiteral("行");
    // The tail gives the size of the whole list, not of the rest: 25 lines show the first 20
    // numbers and then "等，共25行".
    if (lines.size() > kLinesShown)
        text += QStringLiteral("等，共%1行").arg(static_cast<qulonglong>(lines.size()));
    return text;
}

QString FileImportText(const FileImportResult& result) {
    using Status = FileImportResult::Status;
    // There is no default case, so a compiler that checks enum switches can point out a new status
    // without a text. For a status other than Imported the import has set added and alreadyThere
    // to 0, which is why only the first case prints them.
    switch (result.status) {
        case Status::Imported: {
            QString text = QStringLiteral(
                               "表格导入完成！\r\n\r\n新增商品数量：%1\r\n"
                               "已有的商品（网址相同，未重复导入）：%2")
                               .arg(result.added)
                               .arg(result.alreadyThere);
            // sheetCount stays 0 for text files and is 1 for a workbook of one sheet; the name is
            // told only where there was a choice of sheets.
            if (result.sheetCount > 1)
                text += QStringLiteral("\r\n读取的工作表：“%1”").arg(result.sheetName);
            if (!result.skippedLines.empty())
                text +=
                    QStringLiteral("\r\n表头在第%1行，已跳过它前面的行：").arg(result.headerLine) +
                    LineNumbersText(result.skippedLines);
            if (!result.headerLines.empty())
                text += QStringLiteral("\r\n已跳过重复的表头行：") +
                        LineNumbersText(result.headerLines);
            // An empty item number gives just the front part of the link, so the message shows the
            // form of the links made and follows ItemLinkFromId if that changes.
            if (result.linksFromIds > 0)
                text += QStringLiteral("\r\n由商品ID生成网址的商品：%1（%2商品ID）")
                            .arg(result.linksFromIds)
                            .arg(ItemLinkFromId(u""));
            if (!result.unreadableLines.empty())
                text += QStringLiteral("\r\n") + unreadableLine(result.unreadableLines);
            return text;
        }
        case Status::Stopped:
            return QStringLiteral("已停止导入表格，未导入任何商品。");
        case Status::TooLarge:
            // The size is shown with one decimal, the limit as a whole number:
            // kMaxCatalogueFileBytes divides evenly to 64.
            return QStringLiteral("文件太大（%1 MB），无法导入！表格文件最大为 %2 MB。")
                .arg(megabytes(result.fileBytes))
                .arg(kMaxCatalogueFileBytes / (1024 * 1024));
        case Status::FileUnreadable:
            // The error is either one of the import's own sentences, such as for a folder or a
            // missing file, or what QFile reported when a read failed.
            return QStringLiteral("无法读取这个文件，未导入任何商品！\r\n\r\n") + result.error;
        case Status::ChangedWhileRead:
            return QStringLiteral(
                "文件在读取时被改动了（可能有其他程序正在保存、复制或同步这个文件），"
                "未导入任何商品！\r\n\r\n请等那个程序写完这个文件后再导入。");
        case Status::Empty:
            return QStringLiteral("文件是空的，没有可导入的商品。");
        case Status::Binary:
            return QStringLiteral(
                "这个文件不是文本格式的表格，无法导入！\r\n\r\n"
                "请选择 CSV 表格文件、用制表符分隔的文本文件，或每行一个链接（或“名称, "
                "链接”）的文本文件。");
        case Status::Spreadsheet:
            // Reached only when SpreadsheetKindOf found no spreadsheet but DecodeCatalogueBytes
            // then met the opening bytes of one; the kinds recognised earlier have their own texts
            // below.
            return QStringLiteral(
                "这是表格软件（如 Excel）自己格式的文件，无法直接导入！\r\n\r\n"
                "请在表格软件中把它“另存为”CSV 格式后再导入。");
        case Status::MixedEncoding:
            // Both numbers are set here: the decoder reports mixed encodings only after it has
            // found a valid UTF-8 line with a wide character and a line that is not UTF-8.
            return QStringLiteral(
                       "文件中混用了不同的文字编码（第%1行是 UTF-8 编码，第%2行不是），"
                       "无法正确读取，未导入任何商品！\r\n\r\n请把文件另存为 UTF-8 编码后再导入。")
                .arg(result.utf8Line)
                .arg(result.otherLine);
        case Status::UnknownEncoding:
            return QStringLiteral(
                "无法识别文件的文字编码（既不是 UTF-8，也不是 GBK），未导入任何商品！\r\n\r\n"
                "请把文件另存为 UTF-8 编码后再导入。");
        case Status::NoLinkColumn:
            return QStringLiteral(
                "文件中找不到商品网址（以 http:// 或 https:// 开头的链接）或商品ID，"
                "未导入任何商品！");
        case Status::NothingReadable:
            // The import keeps the unreadable lines when it sets this status. An empty list means
            // that no line even failed as a product, so there are no numbers to show.
            if (result.unreadableLines.empty())
                return QStringLiteral("文件中没有商品，未导入任何商品。");
            return QStringLiteral("没有读到可以导入的商品，未导入任何商品！\r\n\r\n") +
                   unreadableLine(result.unreadableLines);
        case Status::DatabaseFailed:
            return QStringLiteral("无法写入数据库，未导入任何商品！\r\n\r\n数据库信息：") +
                   result.error;
        case Status::OldWorkbook:
            return QStringLiteral(
                "这是旧版 Excel 工作簿（.xls），无法直接导入！\r\n\r\n"
                "请用 Excel 或 WPS 表格打开它，选“文件”→“另存为”，保存类型选“Excel 工作簿 "
                "(*.xlsx)”或“CSV (逗号分隔) (*.csv)”，再导入保存好的文件。");
        case Status::EncryptedWorkbook:
            return QStringLiteral(
                "这个工作簿设置了打开密码，无法导入！\r\n\r\n"
                "请在 Excel 或 WPS 表格中打开它，取消密码后保存（或另存为 CSV 格式），再导入。");
        case Status::NotWorkbook:
            return QStringLiteral(
                "这个文件是压缩包，但不是 Excel 工作簿（.xlsx），无法导入！\r\n\r\n"
                "如果它是其他表格软件的文件（如 .ods、.xlsb），请在表格软件中把它另存为“Excel "
                "工作簿 (*.xlsx)”或 CSV 格式后再导入。");
        case Status::WorkbookDamaged:
            // The detail comes from opening the workbook or choosing its sheet, or from the row
            // source when it fails halfway through the rows.
            return QStringLiteral("这个工作簿已损坏，无法读取，未导入任何商品！\r\n\r\n") +
                   result.error;
        case Status::WorkbookTooLarge:
            // sheetName holds no sheet's name in this case: the import puts the name of the part
            // that unpacks too large there, and %1 shows it.
            return QStringLiteral(
                       "工作簿太大，无法导入！\r\n\r\n%1解压后有 %2 MB，最大为 %3 MB。"
                       "请删去不需要的行、列或工作表，或把商品所在的工作表另存为 CSV "
                       "格式后再导入。")
                .arg(result.sheetName)
                .arg(megabytes(result.unpackedBytes))
                .arg(result.unpackedLimit / (1024 * 1024));
        case Status::WorkbookUnsupported:
            return QStringLiteral(
                "这是 Excel 工作簿（.xlsx），这个版本的程序不能直接读取！\r\n\r\n"
                "请在表格软件中把它“另存为”CSV 格式后再导入。");
        case Status::EmptyWorkbook:
            return QStringLiteral("工作簿中的工作表都是空的，没有可导入的商品。");
    }
    // Reached only by a value outside the enum's names, as each named status returns above.
    return {};
}

}  // namespace files
