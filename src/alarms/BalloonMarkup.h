#pragma once

#include <QString>
#include <QStringView>

namespace alarms {

// The balloons' small markup, as rich text for a label: <font color=NAME> (a colour name or
// #RRGGBB) and </font>, <b> and </b>, and line breaks (CR LF, LF or CR). Every other character,
// a "<" that starts no such tag included, is text; tags left open close at the end.
// `plainTail` follows the markup inside whatever it left open, as plain text: what the user
// typed (an alarm's content) shows exactly as typed and is never read as markup.
QString BalloonMarkupToHtml(QStringView markup, QStringView plainTail = {});

}  // namespace alarms
