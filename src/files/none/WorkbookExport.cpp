#include "files/WorkbookExport.h"

// A build without libxlsxwriter: workbooks are not written.
namespace files {

bool CanWriteWorkbooks() { return false; }

std::optional<QByteArray> CatalogueWorkbook(int, const std::function<search::ProductRow(int)>&,
                                            QString* error) {
    *error = QStringLiteral("这个版本的程序不能写 Excel 工作簿（.xlsx），请导出为 CSV 文件。");
    return std::nullopt;
}

}  // namespace files
