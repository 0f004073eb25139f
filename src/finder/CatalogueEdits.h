#pragma once

#include <QString>
#include <optional>

#include "search/CatalogueSearch.h"

namespace db {
class Database;
}

// The catalogue edited by hand, one product at a time. Each edit says whether it reached the
// database; one that matched no row (the product went meanwhile) did not. The hand paths store
// nothing the imports would refuse: every name gets its search key, a link must be a web address
// (CatalogueFile's IsProductLink) held by no other product.
namespace finder {

// What a hand edit came to.
struct EditOutcome {
    enum class Status {
        Stored,
        Refused,  // `reason` says why, in words for the user; nothing was written
        Failed,   // the database did not take it (or the product is gone)
    };
    Status status = Status::Failed;
    QString reason;
    search::ProductRow product;  // as stored, with its ID and key
    bool stored() const { return status == Status::Stored; }
};

// Why `link` cannot be the link of product `ownId` (0 for a new one), in words for the user;
// nothing when it can. Read through `db`, inside the caller's transaction when there is one.
std::optional<QString> LinkRefusal(db::Database& db, const QString& link, qint64 ownId = 0);

// Stores a product's new name and link by its ID, with the key made from the new name. Blanks
// around both are dropped.
EditOutcome UpdateProduct(db::Database& db, qint64 id, const QString& name, const QString& link);

// Deletes the product by its ID (another may share its name) and the history entries of exactly
// this product (same name and link), in one transaction.
bool DeleteProduct(db::Database& db, const search::ProductRow& product);

// Adds a product typed by hand, with the key made from its name. Blanks around both are dropped.
EditOutcome AddProduct(db::Database& db, const QString& name, const QString& link);

}  // namespace finder
