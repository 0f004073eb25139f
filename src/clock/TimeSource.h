#pragma once

#include <QString>

// Where the clock takes the network time from: the Date header of a large public web server
// that answers quickly from China. HTTPS, so that nobody on the way can hand the computer a
// time of their choosing; the certificate is checked in full except its validity dates, which
// a clock that is wrong is in no position to judge.
namespace deskclock {

inline constexpr char kTimeSourceUrl[] = "https://www.baidu.com/";
// How long a network-time request may take before it counts as no answer.
inline constexpr int kNetworkTimeTimeoutMs = 8000;

struct NetworkTimeOptions {
    QString url = QString::fromLatin1(kTimeSourceUrl);
    int timeoutMs = kNetworkTimeTimeoutMs;
};

}  // namespace deskclock
