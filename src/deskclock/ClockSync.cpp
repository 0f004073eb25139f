/*
 * Turns a network time result into the clock move it calls for, decides whether that move needs a
 * question, and words the question and the outcome for the user. Nothing here sets the clock.
 */
#include "deskclock/ClockSync.h"

#include <cstdlib>

namespace deskclock {

namespace {

// "3 天 2 小时", "1 小时 5 分", to the largest two units.
QString DurationText(qint64 ms) {
    // The sign is dropped and seconds are cut off. 1590 minutes read as 1 day 2 hours, the other
    // 30 minutes left out; 90 minutes read as 1 hour 30 minutes.
    const qint64 minutes = std::llabs(ms) / 60000;
    const qint64 days = minutes / 1440, hours = minutes / 60 % 24, rest = minutes % 60;
    if (days > 0) return QStringLiteral("%1 天 %2 小时").arg(days).arg(hours);
    return QStringLiteral("%1 小时 %2 分").arg(hours).arg(rest);
}

}  // namespace

// A clock 5000 ms ahead has to move by -5000.
qint64 SyncDeltaMs(const NetworkTimeResult& result) { return -result.aheadMs; }

// Works for moves both ways; exactly one hour is not asked about.
bool MoveNeedsAsking(qint64 deltaMs) { return std::llabs(deltaMs) > kAskBeforeMovingMs; }

QString MoveQuestionText(const NetworkTimeResult& result) {
    return QStringLiteral(
               "网络时间与本机时间相差 %1：\n本机时间：%2\n网络时间：%3\n\n"
               "要把本机时间改为网络时间吗？")
        .arg(DurationText(SyncDeltaMs(result)), DateTimeText(result.localAtAnswer),
             DateTimeText(result.networkAtAnswer()));
}

QString NoNetworkTimeSyncText(const NetworkTimeResult& result) {
    return NetworkTimeFailureText(result) + QStringLiteral("。本机时间没有修改。");
}

QString ClockSetText(const platform::ClockSetResult& result) {
    using Status = platform::ClockSetResult::Status;
    const QString unchanged = QStringLiteral("本机时间没有修改。");
    switch (result.status) {
        case Status::Done:
            return QStringLiteral("本机时间已按网络时间校正。");
        case Status::Refused:
            return QStringLiteral("系统没有允许修改本机时间，") + unchanged;
        case Status::AutomaticSync:
            return QStringLiteral("系统已开启自动同步时间，不接受手动修改，") + unchanged +
                   QStringLiteral("如要手动修改，请先在系统的日期和时间设置中关闭自动同步。");
        case Status::Unavailable:
            return QStringLiteral("无法使用系统的时间服务，") + unchanged;
        case Status::Failed:
            return QStringLiteral("修改本机时间失败，") + unchanged;
    }
    // Reached only by a status outside the cases above.
    return unchanged;
}

}  // namespace deskclock
