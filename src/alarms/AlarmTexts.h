#pragma once

#include <QString>
#include <QStringView>

#include "alarms/AlarmEntry.h"

namespace alarms {

// Alarm texts are held to this many characters where they are typed.
inline constexpr int kContentLimit = 200;
// A stored text (an alarm's content, date or type) as boxes, balloons and lists show it: at most
// kContentLimit characters, the cut marked "…", on one line. A row of another program or an
// older file may hold megabytes, and no window lays out more than a screen of text.
QString ShownContent(QStringView text);

// What a click on an alarm of the list shows: three lines (CR LF between them) by the type the
// list shows (`listedType`) and the stored row; empty for a type the program does not know.
QString DescribeAlarm(QStringView listedType, const AlarmEntry& alarm);

// How many bytes `text` takes in the program's Chinese code page: one for ASCII, two for any
// other character, four for one outside the Basic Multilingual Plane.
int GbkLength(QStringView text);
// The end of `text` that takes at most `bytes` bytes in that code page.
QString LastGbkBytes(QStringView text, int bytes);

// The alarm balloon shows at most this many bytes of text, as much as a system tray balloon
// takes: the newest few alarms, never a screen of them.
inline constexpr int kTrayTextLimit = 255;
// `text` (lines with CR LF between them) cut to `limit` bytes by dropping its oldest lines; a
// newest line that alone is too long keeps its beginning.
QString FitTrayText(const QString& text, int limit = kTrayTextLimit);

}  // namespace alarms
