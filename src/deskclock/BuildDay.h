#pragma once

#include <QDate>

namespace deskclock {

// The (UTC) day this program was built.
QDate BuildDay();

}  // namespace deskclock
