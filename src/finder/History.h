#pragma once

#include <QString>
#include <vector>

#include "search/CatalogueSearch.h"

namespace db {
class Database;
}

namespace finder {

// The copy history keeps this many products; the oldest goes when a new one comes.
inline constexpr int kHistoryLimit = 13;

// The products last copied, newest first.
std::vector<search::ProductRow> HistoryRows(db::Database& db);

// A product was copied: it goes to the top of the history (a product already there moves up
// instead of showing twice; with the history full the oldest entry goes). One transaction, so a
// crash between the delete and the insert never loses the entry. False when it was not stored.
bool RecordCopy(db::Database& db, const QString& name, const QString& link);

}  // namespace finder
