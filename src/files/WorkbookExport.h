#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "search/CatalogueSearch.h"

// The catalogue out as an Excel workbook (.xlsx). Where the build has libxlsxwriter
// (xlsxwriter/) it writes one; without it (none/) it says it cannot.
namespace files {

// Whether this build writes workbooks.
bool CanWriteWorkbooks();

// The rows as a workbook of one sheet, 商品列表, with the columns of CatalogueCsv (商品名称,
// 商品网址, 拼音) as text cells: a spreadsheet shows them as they are and runs none as a
// formula. nullopt with the reason in `error` when it cannot be made.
std::optional<QByteArray> CatalogueWorkbook(int rowCount,
                                            const std::function<search::ProductRow(int)>& row,
                                            QString* error);

}  // namespace files
