#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/RegularFile.h"

namespace platform {

namespace {

// The Exec value that runs `program` with no arguments, or empty when a desktop entry cannot
// hold it. The argument is always quoted; inside the quotes ", `, $ and \ take a backslash, and
// as Exec is also a string value every backslash is doubled once more; % stands for a field
// code unless doubled.
QString execValue(const QString& program) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
        if (c == u'\\')
            quoted += u"\\\\\\\\";
        else if (c == u'"' || c == u'`' || c == u'$')
            quoted += u"\\\\" % QString(c);
        else if (c == u'%')
            quoted += u"%%";
        else
            quoted += c;
    }
    return quoted + u'"';
}

// More than any desktop entry holds; what lies beyond is not read (on the window's thread).
constexpr qint64 kMostEntryBytes = 64 * 1024;

// A desktop's own "startup applications" switch leaves the entry and marks it. Only a regular
// file is read, opened without waiting: a FIFO put at the path would hold the window for ever.
bool switchedOff(const QString& path) {
    QFile file;
    if (!openRegularFile(file, path)) return true;
    const QByteArray entry = file.read(kMostEntryBytes);
    bool inMainGroup = false;
    for (const QByteArray& raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const QByteArray key = line.left(line.indexOf('=')).trimmed();
        const QByteArray value = line.mid(line.indexOf('=') + 1).trimmed();
        if (key == "Hidden" && value == "true") return true;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return true;
    }
    return false;
}

}  // namespace

QString Autostart::location() const {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart/lanzhou.desktop"));
}

bool Autostart::isEnabled() const {
    const QString path = location();
    return QFileInfo(path).isFile() && !switchedOff(path);
}

bool Autostart::setEnabled(bool on) {
    const QString path = location();
    if (!on) {
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) QFile::remove(path);
        return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();
    }
    const QString exec = execValue(program_);
    if (program_.isEmpty() || exec.isEmpty()) return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    const QString entry =
        u"[Desktop Entry]\n"
        u"Type=Application\n"
        u"Name=澜舟\n"
        u"Comment=登录时启动澜舟，在托盘中待命\n"
        u"Exec=" %
        exec %
        u"\n"
        u"Icon=lanzhou\n"
        u"Terminal=false\n"
        u"X-GNOME-Autostart-enabled=true\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = entry.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) return false;
    return isEnabled();
}

}  // namespace platform
