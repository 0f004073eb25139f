#pragma once

#include <QSignalSpy>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

#include "db/Database.h"
#include "db/Schema.h"
#include "search/CatalogueSearch.h"

namespace testsupport {

// Waits (with the event loop running) until the search answers from its copy; false when no
// copy came within `ms`.
inline bool waitForIndex(search::CatalogueSearch& search, int ms = 60000) {
    if (search.indexReady()) return true;
    QSignalSpy loaded(&search, &search::CatalogueSearch::indexLoaded);
    return loaded.wait(ms) && search.indexReady();
}

// A fresh catalogue file at `path` holding these names and keys, each with a link of its own
// (https://x/1, https://x/2, …); false when it could not be made.
inline bool writeCatalogue(const QString& path,
                           const std::vector<std::pair<QString, QVariant>>& rows) {
    if (db::createFromTemplate(path) != db::TemplateResult::Created) return false;
    db::Database db;
    if (!db.OpenDatabase(path)) return false;
    db::Transaction tx(db);
    int i = 0;
    for (const auto& [name, key] : rows)
        if (!db.ExecuteSql(
                QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                {name, key, QStringLiteral("https://x/%1").arg(++i)}))
            return false;
    return tx.commit();
}

}  // namespace testsupport
