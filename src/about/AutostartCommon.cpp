#include <QCoreApplication>
#include <utility>

#include "about/Autostart.h"

namespace about {

Autostart::Autostart(QString program) : program_(std::move(program)) {}

QString Autostart::runningProgram() { return QCoreApplication::applicationFilePath(); }

}  // namespace about
