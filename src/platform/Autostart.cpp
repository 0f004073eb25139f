#include <QCoreApplication>
#include <utility>

#include "platform/Autostart.h"

namespace platform {

Autostart::Autostart(QString program) : program_(std::move(program)) {}

QString Autostart::runningProgram() { return QCoreApplication::applicationFilePath(); }

}  // namespace platform
