/*
 * Wraps ImportCatalogueFile in a BackgroundJob: each progress call becomes a posted signal, and
 * the result travels in the returned closure that emits finished.
 */
#include "files/CatalogueFileImport.h"

namespace files {

CatalogueFileImport::CatalogueFileImport(QString databasePath, QObject* parent)
    : QObject(parent), databasePath_(std::move(databasePath)) {}

bool CatalogueFileImport::start(const QString& filePath) {
    // The path is copied into the job, so the worker never reads databasePath_.
    return job_.start(
        [this, filePath, databasePath = databasePath_](const platform::BackgroundJob::Run& run) {
            const FileImportResult result = ImportCatalogueFile(
                filePath, databasePath, run.cancelled(), [this, &run](int permille) {
                    run.post([this, permille] { Q_EMIT progressChanged(permille); });
                });
            return [this, result] { Q_EMIT finished(result); };
        });
}

void CatalogueFileImport::stop() { job_.cancel(); }

}  // namespace files
