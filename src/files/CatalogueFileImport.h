#pragma once

#include <QObject>
#include <QString>

#include "files/CatalogueFile.h"
#include "platform/BackgroundJob.h"

namespace files {

// Runs ImportCatalogueFile on a worker thread with a connection of its own, so a large file
// never stalls the window: reading, decoding and storing happen there, and progress and the end
// come back through the event loop. Stopping is taken at once; the run then ends without storing
// anything and reports Stopped.
class CatalogueFileImport : public QObject {
    Q_OBJECT
public:
    explicit CatalogueFileImport(QString databasePath, QObject* parent = nullptr);
    // A run still going is stopped and waited for; it stores nothing.
    ~CatalogueFileImport() override = default;

    // False while a run goes.
    bool start(const QString& filePath);
    void stop();
    bool isRunning() const { return job_.isRunning(); }

Q_SIGNALS:
    // Thousandths of the whole work.
    void progressChanged(int permille);
    void finished(const files::FileImportResult& result);

private:
    QString databasePath_;
    platform::BackgroundJob job_;
};

}  // namespace files

Q_DECLARE_METATYPE(files::FileImportResult)
