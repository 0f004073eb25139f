/*
 * Turns the result of a catalogue import into the Chinese message for the user. The status picks
 * the wording, and the counts, sizes, line numbers or error text that go with that status are
 * filled in from the same result. The functions keep no state and only read what they are given,
 * so the result must be complete before it is passed in.
 */
#include "finder/CatalogueFileTexts.h"

#include <QStringList>

namespace finder {

namespace {
constexpr size_t kLinesShown = 20;

QString unreadableLine(const std::vector<int>& lines) {
    return QStringLiteral("无法读取的行：") + LineNumbersText(lines);
}
}  // namespace

// Lists the numbers in the order given and adds the total only when some were left out: 23 lines
// give the first 20 and then 等，共23行, while exactly 20 give no total. An empty list would give 第行
// with no number, so FileImportText checks for that before it asks.
QString LineNumbersText(const std::vector<int>& lines) {
    QStringList numbers;
    for (size_t i = 0; i < lines.size() && i < kLinesShown; ++i)
        numbers << QString::number(lines[i]);
    QString text = QStringLiteral("第") + numbers.join(u'、') + QStringLiteral("行");
    if (lines.size() > kLinesShown)
        text += QStringLiteral("等，共%1行").arg(static_cast<qulonglong>(lines.size()));
    return text;
}

QString FileImportText(const FileImportResult& result) {
    using Status = FileImportResult::Status;
    switch (result.status) {
        case Status::Imported: {
            QString text = QStringLiteral(
                               "表格导入完成！\r\n\r\n新增商品数量：%1\r\n"
                               "已有的商品（网址相同，未重复导入）：%2")
                               .arg(result.added)
                               .arg(result.alreadyThere);
            // Unreadable lines do not undo an import: the other products are stored, and these
            // lines are named below the counts.
            if (!result.unreadableLines.empty())
                text += QStringLiteral("\r\n") + unreadableLine(result.unreadableLines);
            return text;
        }
        case Status::Stopped:
            return QStringLiteral("已停止导入表格，未导入任何商品。");
        case Status::TooLarge:
            // The file's size is shown to one decimal, the limit as a whole number: 70,000,000
            // bytes read as 66.8 MB against 64 MB.
            return QStringLiteral("文件太大（%1 MB），无法导入！表格文件最大为 %2 MB。")
                .arg(QString::number(double(result.fileBytes) / (1024 * 1024), 'f', 1))
                .arg(kMaxCatalogueFileBytes / (1024 * 1024));
        case Status::FileUnreadable:
            // The error is appended, not passed through arg(), so a percent sign in it can't be
            // taken for a placeholder.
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
            return QStringLiteral(
                "这是表格软件（如 Excel）自己格式的文件，无法直接导入！\r\n\r\n"
                "请在表格软件中把它“另存为”CSV 格式后再导入。");
        case Status::MixedEncoding:
            // Each arg() fills the lowest placeholder left, so the UTF-8 line must come first.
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
                "文件中找不到商品网址（以 http:// 或 https:// 开头的链接），未导入任何商品！");
        case Status::NothingReadable:
            // With no unreadable lines there is nothing to list, so the message just says that the
            // file holds no products.
            if (result.unreadableLines.empty())
                return QStringLiteral("文件中没有商品，未导入任何商品。");
            return QStringLiteral("没有读到可以导入的商品，未导入任何商品！\r\n\r\n") +
                   unreadableLine(result.unreadableLines);
        case Status::DatabaseFailed:
            return QStringLiteral("无法写入数据库，未导入任何商品！\r\n\r\n数据库信息：") +
                   result.error;
    }
    // Reached only when the status holds none of the values above; the text is then empty.
    return {};
}

}  // namespace finder
