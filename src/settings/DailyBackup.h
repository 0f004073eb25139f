#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include "db/Backup.h"
#include "platform/BackgroundJob.h"

namespace settings {

// The day's copy of the database, made at the first start of each day on a worker thread with a
// connection of its own, so that start-up never waits for a large catalogue to be copied. The
// start of a day is told by the folder: a day without a daily copy in it has not started yet.
class DailyBackup : public QObject {
    Q_OBJECT
public:
    explicit DailyBackup(QString databasePath, QObject* parent = nullptr);
    // Waits for a copy being made; it is whole or gone.
    ~DailyBackup() override = default;

    // Starts the copy for the day of `now` unless that day has one (or one is being made).
    void startIfDue(const QDateTime& now);
    bool isRunning() const { return worker_.isRunning(); }

Q_SIGNALS:
    // A copy was looked at: written, nothing to keep, already there for the day, or failed.
    void finished(const db::BackupResult& result);

private:
    QString databasePath_;
    platform::BackgroundJob worker_;
};

}  // namespace settings

Q_DECLARE_METATYPE(db::BackupResult)
