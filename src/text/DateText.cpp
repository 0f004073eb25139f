#include "text/DateText.h"

#include <QRegularExpression>
#include <array>

using namespace Qt::StringLiterals;

namespace text {
namespace {

constexpr int kFirstYear = 100;  // no date-time before the invalid value exists
constexpr int kLastYear = 9999;

QDate InvalidDate() { return QDate(kFirstYear, 1, 1); }

// Every field is 0..59, so a leading zero below 10 is all a two-digit field needs.
QString TwoDigits(int value) { return u"%1"_s.arg(value, 2, 10, QChar(u'0')); }

QDate DateOrInvalid(const QDate& date) { return date.isValid() ? date : InvalidDate(); }

QDateTime DateTimeOrInvalid(const QDateTime& dateTime) {
    return dateTime.isValid() ? dateTime : InvalidDateTime();
}

const QRegularExpression& SlashForm() {
    static const QRegularExpression form(
        uR"(^([0-9]{1,4})/([0-9]{1,2})/([0-9]{1,2})(?:\s+([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?$)"_s);
    return form;
}

const QRegularExpression& DateTextForm() {
    static const QRegularExpression form(uR"(^([0-9]{1,4})年([0-9]{1,2})月([0-9]{1,2})日$)"_s);
    return form;
}

int Field(const QRegularExpressionMatch& match, int group) {
    // An absent optional group reads as 0 (a date without a time is midnight).
    return match.capturedView(group).isEmpty() ? 0 : match.capturedView(group).toInt();
}

}  // namespace

QDateTime InvalidDateTime() { return QDateTime(InvalidDate(), QTime(0, 0)); }

QString FormatDateText(const QDate& date) {
    const QDate d = DateOrInvalid(date);
    return QString::number(d.year()) % u'年' % TwoDigits(d.month()) % u'月' % TwoDigits(d.day()) %
           u'日';
}

QString FormatDateText(const QDateTime& dateTime) {
    return FormatDateText(DateTimeOrInvalid(dateTime).date());
}

QString FormatTimeText(const QTime& time) {
    const QTime t = time.isValid() ? time : QTime(0, 0);
    return TwoDigits(t.hour()) % u':' % TwoDigits(t.minute()) % u':' % TwoDigits(t.second());
}

QString FormatTimeText(const QDateTime& dateTime) {
    return FormatTimeText(DateTimeOrInvalid(dateTime).time());
}

QString WeekDayName(const QDate& date) {
    // Qt counts Monday as 1 and Sunday as 7.
    static const std::array<QString, 7> names = {u"星期一"_s, u"星期二"_s, u"星期三"_s, u"星期四"_s,
                                                 u"星期五"_s, u"星期六"_s, u"星期日"_s};
    return names[DateOrInvalid(date).dayOfWeek() - 1];
}

QString WeekDayName(const QDateTime& dateTime) {
    return WeekDayName(DateTimeOrInvalid(dateTime).date());
}

QDateTime DateTimeFromText(const QString& text) {
    const QString trimmed = text.trimmed();
    QRegularExpressionMatch match = SlashForm().match(trimmed);
    if (!match.hasMatch()) match = DateTextForm().match(trimmed);
    if (!match.hasMatch()) return InvalidDateTime();

    const QDate date(Field(match, 1), Field(match, 2), Field(match, 3));
    if (!date.isValid() || date.year() < kFirstYear || date.year() > kLastYear) {
        return InvalidDateTime();
    }
    const bool hasTime = match.lastCapturedIndex() >= 4;
    const QTime time =
        hasTime ? QTime(Field(match, 4), Field(match, 5), Field(match, 6)) : QTime(0, 0);
    if (!time.isValid()) return InvalidDateTime();
    const QDateTime result(date, time);
    // A local time that a clock change skips does not exist either.
    if (!result.isValid() || result.time() != time) return InvalidDateTime();
    return result;
}

}  // namespace text
