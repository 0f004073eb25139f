#include "clock/ClockSync.h"

namespace deskclock {

qint64 SyncDeltaMs(const NetworkTimeResult& result) { return -result.clockAheadMs(); }

QString NoNetworkTimeSyncText(const NetworkTimeResult& result) {
    return NetworkTimeFailureText(result) + QStringLiteral("。本机时间没有修改。");
}

QString ClockSetText(const platform::ClockSetResult& result) {
    using Status = platform::ClockSetResult::Status;
    const QString unchanged = QStringLiteral("本机时间没有修改。");
    const QString detail =
        result.detail.isEmpty() ? QString() : QStringLiteral("（") + result.detail + u'）';
    switch (result.status) {
        case Status::Done:
            return QStringLiteral("本机时间已按网络时间校正。");
        case Status::Refused:
            return QStringLiteral("系统没有允许修改本机时间，") + unchanged;
        case Status::AutomaticSync:
            return QStringLiteral("系统已开启自动同步时间，不接受手动修改，") + unchanged +
                   QStringLiteral("如要手动修改，请先在系统的日期和时间设置中关闭自动同步。");
        case Status::Unavailable:
            return QStringLiteral("无法使用系统的时间服务") + detail + u'，' + unchanged;
        case Status::Failed:
            return QStringLiteral("修改本机时间失败") + detail + u'，' + unchanged;
    }
    return unchanged;
}

}  // namespace deskclock
