#pragma once

#include <QString>

#include "db/Database.h"

// What the user is told when the database cannot be opened or made at start: which file, why,
// and what to do about it. "Put the program beside the database" helps nobody whose database
// is a folder, a link to a device, or in a folder that cannot be written.
namespace db {

struct FileProblem {
    QString cause;   // one sentence: what is wrong with the file or its folder
    QString advice;  // one sentence: what the user can do before starting again
};

// SQLite's words for a failure, as the user reads them: "SQLite：<words>", after the cause in
// the user's own words where SQLite's name a known one (a full disk).
QString sqliteReason(const QString& words);

// Why OpenDatabase refused the file at `path`; `words` are SQLite's, where it had any.
FileProblem openProblem(const QString& path, OpenFailure why, const QString& words);

// The whole message: the file, the cause and the advice. `creating`: the file was to be made
// (first start), not opened.
QString startFailureText(const QString& path, const FileProblem& problem, bool creating);

}  // namespace db
