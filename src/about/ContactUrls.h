#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

#include "about/Contact.h"

namespace about {

// The ASCII characters PercentEncodeUtf8 escapes; every other ASCII character stays as it is.
inline constexpr std::string_view kEscapedAscii = "`~!@#$%^&*()-_=+[]{};:'\\|,<.>/?\"\r\n\t";
static_assert(kEscapedAscii.size() == 35);

// Each character of kEscapedAscii becomes "%" and its code in two upper-case hex digits, each
// non-ASCII character the same for every byte of its UTF-8 form; the rest is copied.
QString PercentEncodeUtf8(const QString& text);

// The address that opens a chat with `account` in the messaging client.
QString ChatUrl(const QString& account);

// The status query for the author's account: the status address followed by the account's
// GBK bytes percent-encoded. Empty, so that nothing is asked, when the address or the account
// is not set or the address is not plain http.
QString StatusQueryUrl(const Contact& contact);

// Whether the status service's answer says the account is on line.
bool AnswerSaysOnline(const QByteArray& body);

}  // namespace about
