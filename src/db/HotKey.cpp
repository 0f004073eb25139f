#include "db/HotKey.h"

namespace db {

QString HotKey::name() const {
    QString name;
    if (modifiers & 1) name += QStringLiteral("Ctrl+");
    if (modifiers & 2) name += QStringLiteral("Shift+");
    if (modifiers & 4) name += QStringLiteral("Alt+");
    if (key == 192)
        name += QStringLiteral("~");
    else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        name += QChar(key);
    else
        name += QString::number(key);
    return name;
}

}  // namespace db
