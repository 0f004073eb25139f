#include "settings/DailyBackup.h"

#include <QMetaObject>

namespace settings {

DailyBackup::DailyBackup(QString databasePath, QObject* parent)
    : QObject(parent), databasePath_(std::move(databasePath)) {}

DailyBackup::~DailyBackup() {
    // The worker posts only to this object, whole until the join returns.
    if (worker_.joinable()) worker_.join();
}

void DailyBackup::startIfDue(const QDateTime& now) {
    if (worker_.joinable()) return;
    worker_ = std::thread([this, now, path = databasePath_] {
        db::BackupResult result;
        if (db::HasDailyBackup(path, now.date()))
            result.status = db::BackupResult::Status::NothingToKeep;
        else
            result = db::BackUpDatabase(path, db::BackupReason::Daily, now);
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                worker_.join();  // it has nothing left to do but return
                Q_EMIT finished(result);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace settings
