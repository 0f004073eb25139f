#include "files/CatalogueFileImport.h"

#include <QMetaObject>

namespace files {

CatalogueFileImport::CatalogueFileImport(QString databasePath, QObject* parent)
    : QObject(parent), databasePath_(std::move(databasePath)) {}

CatalogueFileImport::~CatalogueFileImport() {
    // The worker posts only to this object, which is whole until the join returns; what it
    // posted dies with it.
    if (run_) {
        run_->stop = true;
        run_->thread.join();
    }
}

bool CatalogueFileImport::start(const QString& filePath) {
    if (run_) return false;
    run_ = std::make_unique<Run>();
    Run* run = run_.get();
    run->thread = std::thread([this, run, filePath, databasePath = databasePath_] {
        const FileImportResult result =
            ImportCatalogueFile(filePath, databasePath, run->stop, [this, run](int permille) {
                if (run->stop) return;
                QMetaObject::invokeMethod(
                    this,
                    [this, run, permille] {
                        if (run_.get() == run && !run->stop) Q_EMIT progressChanged(permille);
                    },
                    Qt::QueuedConnection);
            });
        QMetaObject::invokeMethod(
            this, [this, run, result] { finish(run, result); }, Qt::QueuedConnection);
    });
    return true;
}

void CatalogueFileImport::stop() {
    if (run_) run_->stop = true;
}

void CatalogueFileImport::finish(Run* run, const FileImportResult& result) {
    if (run_.get() != run) return;
    run_->thread.join();  // it has nothing left to do but return
    run_.reset();
    Q_EMIT finished(result);
}

}  // namespace files
