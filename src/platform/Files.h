#pragma once

#include <QString>

#include "platform/RegularFile.h"

class QFile;

// What may stand at a path, and taking a file away that another program may hold open: for the
// search copy's cache file beside the database.
namespace platform {

// Whether a writer may put a file of its own at `path`: nothing is there, or a regular file
// (not a link, whose target a rename-into-place writer would write instead).
bool mayReplaceFile(const QString& path);

// Takes the file at `path` away, even while another program holds it open (or an older version
// of this one maps it): on Windows, where such a file cannot be deleted, it is first renamed to a
// free name beside it (ending in movedAsideSuffix()) and deleted there if it can be, else later
// by removeFilesMovedAside. True when no file is at `path` now; anything other than a file (a
// folder) is left alone.
bool removeMappedFile(const QString& path);
// Makes way for a rename onto `path` (QSaveFile's commit) while the file there may be held open:
// on Windows that file is removed with removeMappedFile, since such a file cannot be replaced
// there; elsewhere the rename itself replaces it, at once and whole. False when the way is not
// free.
bool makeWayForReplacing(const QString& path);
// Deletes the files removeMappedFile left beside `path` that nothing holds any more.
void removeFilesMovedAside(const QString& path);
inline QString movedAsideSuffix() { return QStringLiteral(".待删"); }

}  // namespace platform
