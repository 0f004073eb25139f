#pragma once

#include <QString>

namespace about {

// Where the about page points. The values are fixed when the program is built (see
// src/about/CMakeLists.txt); any of them may be empty, and the page then says that it is not set
// instead of opening nothing.
struct Contact {
    QString homePageUrl;      // the maker's home page; 检查新版本! shows it
    QString authorEmail;      // the mail link
    QString authorImAccount;  // the author's account on the marketplace's messaging service
    // The messaging service's on-line status query; the percent-encoded account is appended.
    // Plain http only: the import's fetch speaks nothing else. Empty: no query is ever made.
    QString imStatusUrl;
};

// The values this build was made with.
Contact BuiltInContact();

}  // namespace about
