#include "platform/SystemTime.h"

#include <windows.h>

#include <QDateTime>

namespace platform {

namespace {

using Status = ClockSetResult::Status;

class LocalTimeSetter : public SystemClockSetter {
public:
    void adjustBy(qint64 deltaMs) override {
        const QDateTime target = QDateTime::currentDateTime().addMSecs(deltaMs);
        SYSTEMTIME st{};
        st.wYear = static_cast<WORD>(target.date().year());
        st.wMonth = static_cast<WORD>(target.date().month());
        st.wDay = static_cast<WORD>(target.date().day());
        st.wHour = static_cast<WORD>(target.time().hour());
        st.wMinute = static_cast<WORD>(target.time().minute());
        st.wSecond = static_cast<WORD>(target.time().second());
        st.wMilliseconds = static_cast<WORD>(target.time().msec());
        ClockSetResult result{Status::Done, {}};
        // SetLocalTime converts with the daylight-saving rule in force before the call; the
        // second call converts with the one in force at the new time.
        if (!SetLocalTime(&st) || !SetLocalTime(&st)) {
            const DWORD error = GetLastError();
            result.status = error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_ACCESS_DENIED
                                ? Status::Refused
                                : Status::Failed;
            result.detail = QString::number(error);
        }
        QMetaObject::invokeMethod(
            this, [this, result] { Q_EMIT finished(result); }, Qt::QueuedConnection);
    }
};

}  // namespace

std::unique_ptr<SystemClockSetter> createSystemClockSetter() {
    return std::make_unique<LocalTimeSetter>();
}

}  // namespace platform
