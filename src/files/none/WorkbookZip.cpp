#include "files/WorkbookZip.h"

// A build without a zip library: no workbook is read.
namespace files {

std::unique_ptr<ZipArchive> OpenZipArchive(QByteArrayView, ZipOpen& status) {
    status = ZipOpen::Unsupported;
    return nullptr;
}

bool ZipArchivesSupported() { return false; }

}  // namespace files
