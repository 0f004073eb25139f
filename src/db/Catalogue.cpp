#include "db/Catalogue.h"

#include "db/Backup.h"
#include "db/Database.h"
#include "db/Schema.h"

namespace db {

EmptyResult EmptyCatalogue(Database& db) {
    EmptyResult result;
    Transaction transaction(db);
    if (!transaction.active()) {
        result.error = db.lastError();
        return result;
    }
    const BackupResult backup = BackUpDatabase(db.path(), BackupReason::BeforeDeleteAll);
    if (!backup.ok()) {
        result.status = EmptyResult::Status::BackupFailed;
        result.error = backup.error;
        return result;
    }
    result.backupPath = backup.path;
    if (DeleteCatalogueRows(db) && transaction.commit()) {
        result.status = EmptyResult::Status::Emptied;
        return result;
    }
    result.error = db.lastError();
    return result;
}

bool DeleteCatalogueRows(Database& db) {
    BulkCatalogueChange bulk(db);
    return bulk.active() && db.ExecuteSql(QStringLiteral("delete from 找链接")) &&
           db.ExecuteSql(QStringLiteral("delete from 找链接历史")) && bulk.finish();
}

}  // namespace db
