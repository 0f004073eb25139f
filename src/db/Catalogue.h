#pragma once

#include <QString>

namespace db {

class Database;

struct EmptyResult {
    enum class Status {
        Emptied,
        BackupFailed,  // no copy could be made, so nothing was deleted; `error` says why
        Failed,        // the database refused; nothing was deleted
    };
    Status status = Status::Failed;
    QString backupPath;  // the copy made first; empty when there was nothing to keep
    QString error;
    bool ok() const { return status == Status::Emptied; }
};

// Empties the catalogue and the copy history together, or neither (delete-all in the batch-edit
// window), after copying the database into its backup folder: nothing is deleted without its
// copy. The copy is made while this connection holds the write lock, so it holds exactly what
// the emptying removes.
EmptyResult EmptyCatalogue(Database& db);

// Deletes every product and the copy history, inside the caller's transaction, as one bulk
// change of the catalogue (BulkCatalogueChange); no backup. False when the database refused.
bool DeleteCatalogueRows(Database& db);

}  // namespace db
