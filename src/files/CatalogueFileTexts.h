#pragma once

#include <QString>
#include <vector>

#include "files/CatalogueFile.h"

namespace files {

// What the user is told when a file import ends, for every way it can end.
QString FileImportText(const FileImportResult& result);

// "第3、7、12行", at most the first 20 numbers, then "等共N行".
QString LineNumbersText(const std::vector<int>& lines);

}  // namespace files
