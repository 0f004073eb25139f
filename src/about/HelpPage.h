#pragma once

#include <QString>
#include <QStringList>

namespace about {

// Where the help page sits below a folder of the data dirs: share/lanzhou/help/index.html.
inline constexpr char16_t kHelpPageInData[] = u"lanzhou/help/index.html";

// The places the help page is looked for, in order: beside the program (help/index.html, as a
// Windows or portable copy ships it), in the share folder of the program's prefix
// (../share/lanzhou/help, as installed and as the build folder holds it), then in the XDG data
// folders.
QStringList HelpPageCandidates(const QString& programDir);

// The first candidate that exists, or empty.
QString FindHelpPage(const QString& programDir);

}  // namespace about
