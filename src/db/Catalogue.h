#pragma once

namespace db {

class Database;

// Empties the catalogue and the copy history together, or neither (delete-all in the batch-edit
// window, a fresh shop import).
bool EmptyCatalogue(Database& db);

}  // namespace db
