#pragma once

#include <QString>
#include <optional>

#include "finder/CatalogueSearch.h"

namespace db {
class Database;
}

// The catalogue edited by hand, one product at a time. Each edit says whether it reached the
// database; one that matched no row (the product went meanwhile) did not.
namespace finder {

// Stores a product's new name and link by its ID, with the key made from the new name.
// Returns that key, or nothing when the row was not updated.
std::optional<QString> UpdateProduct(db::Database& db, qint64 id, const QString& name,
                                     const QString& link);

// Deletes the product by its ID (another may share its name) and the history entries of exactly
// this product (same name and link), in one transaction.
bool DeleteProduct(db::Database& db, const ProductRow& product);

// Adds a product typed by hand. It gets no key: it is found by its name until renamed in the
// grid. Returns its ID.
std::optional<qint64> AddProduct(db::Database& db, const QString& name, const QString& link);

}  // namespace finder
