#include "settings/DailyBackup.h"

namespace settings {

DailyBackup::DailyBackup(QString databasePath, QObject* parent)
    : QObject(parent), databasePath_(std::move(databasePath)) {}

void DailyBackup::startIfDue(const QDateTime& now) {
    // The copy is not cancelled (it is whole or gone): the job waits for it at the end.
    worker_.start([this, now, path = databasePath_](const platform::BackgroundJob::Run&) {
        db::BackupResult result;
        if (db::HasDailyBackup(path, now.date()))
            result.status = db::BackupResult::Status::NothingToKeep;
        else
            result = db::BackUpDatabase(path, db::BackupReason::Daily, now);
        return [this, result] { Q_EMIT finished(result); };
    });
}

}  // namespace settings
