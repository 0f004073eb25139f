#include "db/FileProblems.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

#include "db/Backup.h"

namespace db {

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

QString withWords(const QString& sentence, const QString& words) {
    if (words.isEmpty()) return sentence + u'。';
    return sentence + u'（' + sqliteReason(words) + QStringLiteral("）。");
}

// A file that holds no catalogue of ours goes out of the way, and the program makes a new one in
// its place; what the backups hold can be brought back into that one.
QString makeRoomAdvice(const QString& path, const QString& what) {
    QString advice = QStringLiteral("请把") + what +
                     QStringLiteral("移到别处或改名，再重新启动澜舟，澜舟会在这里新建一个数据库。");
    const QString backups = backupFolder(path);
    if (QFileInfo(backups).isDir())
        advice += QStringLiteral("以前的备份在文件夹“%1”中，可以在“软件设置”页用“恢复备份…”找回。")
                      .arg(native(backups));
    return advice;
}

}  // namespace

QString sqliteReason(const QString& words) {
    const QString text = QStringLiteral("SQLite：") + words;
    if (words == QLatin1String(sqlite3_errstr(SQLITE_FULL)))
        return QStringLiteral("磁盘空间不足，") + text;
    return text;
}

FileProblem openProblem(const QString& path, OpenFailure why, const QString& words) {
    const QFileInfo file(path);
    const QString again = QStringLiteral("，再重新启动澜舟。");
    switch (why) {
        case OpenFailure::Folder:
            return {QStringLiteral("这是一个文件夹，不是数据库文件。"),
                    makeRoomAdvice(path, QStringLiteral("这个文件夹"))};
        case OpenFailure::NotRegular:
            return {file.isSymLink()
                        ? QStringLiteral("这是指向“%1”的链接，而那不是普通文件，是设备、"
                                         "管道之类的特殊文件。")
                              .arg(native(file.symLinkTarget()))
                        : QStringLiteral("这不是普通文件，是设备、管道之类的特殊文件。"),
                    makeRoomAdvice(path, file.isSymLink() ? QStringLiteral("这个链接")
                                                          : QStringLiteral("它"))};
        case OpenFailure::NoPermission:
            return {QStringLiteral("没有读取这个文件的权限。"),
                    QStringLiteral("请让当前用户可以读取这个文件（修改它的权限或所有者）") + again};
        case OpenFailure::Empty:
            return {QStringLiteral("文件是空的（0 字节），里面没有任何数据。"),
                    makeRoomAdvice(path, QStringLiteral("这个空文件"))};
        case OpenFailure::NotDatabase:
            return {withWords(QStringLiteral("这个文件已经损坏，或者不是数据库文件"), words),
                    makeRoomAdvice(path, QStringLiteral("这个文件（不要删除，里面也许还有数据）"))};
        case OpenFailure::NotOurs:
            return {QStringLiteral("这是一个数据库，但不是澜舟的数据库（缺少澜舟的表）。"),
                    makeRoomAdvice(path, QStringLiteral("这个文件"))};
        case OpenFailure::Locked:
            return {withWords(QStringLiteral("数据库正被其他程序锁定"), words),
                    QStringLiteral("请关闭正在使用它的程序") + again};
        case OpenFailure::Missing:
            return {QStringLiteral("文件不存在。"),
                    QStringLiteral("请把数据库文件放回这里，或者直接重新启动澜舟，"
                                   "澜舟会在这里新建一个数据库。")};
        case OpenFailure::None:
        case OpenFailure::Other:
            break;
    }
    return {withWords(QStringLiteral("SQLite 无法打开这个文件"), words),
            QStringLiteral("请检查这个文件和它所在的文件夹") + again};
}

QString startFailureText(const QString& path, const FileProblem& problem, bool creating) {
    return (creating ? QStringLiteral("无法新建数据库！") : QStringLiteral("数据库连接失败！")) +
           QStringLiteral("\r\n\r\n数据库文件：“") + native(path) + QStringLiteral("”\r\n原因：") +
           problem.cause + QStringLiteral("\r\n\r\n") + problem.advice;
}

}  // namespace db
