#include "db/Catalogue.h"

#include "db/Database.h"

namespace db {

bool EmptyCatalogue(Database& db) {
    Transaction transaction(db);
    return transaction.active() && db.ExecuteSql(QStringLiteral("delete from 找链接")) &&
           db.ExecuteSql(QStringLiteral("delete from 找链接历史")) && transaction.commit();
}

}  // namespace db
