#include "deskclock/DateHeader.h"

#include <QStringList>
#include <array>

namespace deskclock {

namespace {

QString MonthNumber(const QString& name) {
    static const std::array<const char16_t*, 12> names = {u"Jan", u"Feb", u"Mar", u"Apr",
                                                          u"May", u"Jun", u"Jul", u"Aug",
                                                          u"Sep", u"Oct", u"Nov", u"Dec"};
    for (size_t i = 0; i < names.size(); ++i)
        if (name == QStringView(names[i]))
            return QStringLiteral("%1").arg(i + 1, 2, 10, QChar(u'0'));
    return {};
}

// A whole number of one to `maxDigits` ASCII digits, else -1.
int Digits(const QString& text, int maxDigits) {
    if (text.isEmpty() || text.size() > maxDigits) return -1;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return -1;
    return text.toInt();
}

// The zone after the time: none or GMT (already taken out of the text), UT or UTC, or an offset
// +hhmm / -hhmm. Seconds east of GMT; nothing for a zone that cannot be read.
std::optional<int> ZoneOffset(const QString& zone) {
    if (zone.isEmpty() || zone == u"UT" || zone == u"UTC") return 0;
    if (zone.size() != 5 || (zone[0] != u'+' && zone[0] != u'-')) return std::nullopt;
    const int hh = Digits(zone.mid(1, 2), 2), mm = Digits(zone.mid(3, 2), 2);
    if (hh < 0 || hh > 23 || mm < 0 || mm > 59) return std::nullopt;
    return (zone[0] == u'-' ? -1 : 1) * (hh * 3600 + mm * 60);
}

// The built text "year/month/day time" read as a time of day in the zone the header names.
// It must not be read as a local time: a GMT time of day that the local clock skips at a
// summer-time change is still a time.
std::optional<QDateTime> UtcFromParts(const QString& year, const QString& month, const QString& day,
                                      const QString& time, const QString& zone) {
    const QDate date(Digits(year, 4), Digits(month, 2), Digits(day, 2));
    // The shared date texts know no date before the year 100.
    if (!date.isValid() || date.year() < 100) return std::nullopt;
    const QStringList hms = time.split(u':');
    if (hms.size() < 2 || hms.size() > 3) return std::nullopt;
    const int h = Digits(hms[0], 2), m = Digits(hms[1], 2);
    const int s = hms.size() == 3 ? Digits(hms[2], 2) : 0;
    const QTime t(h, m, s);
    const std::optional<int> offset = ZoneOffset(zone);
    if (!t.isValid() || !offset) return std::nullopt;
    return QDateTime(date, t, Qt::UTC).addSecs(-*offset);
}

DateHeaderTime Failure(DateHeaderStatus status) { return {status, {}, {}}; }

DateHeaderTime Parse(const QString& header, const std::optional<QTimeZone>& zone) {
    const QStringList byComma = header.split(u',');
    if (byComma.size() < 2) return Failure(DateHeaderStatus::NoDate);
    QString second = byComma[1];
    second.remove(QStringLiteral("GMT"));
    // Single spaces, empty pieces kept: " 01 Oct 2011 00:30:15 " gives "", day, month, year,
    // time, "" (the zone, GMT taken out), or " 01 Oct 2011 14:30:15 +1400" the zone +1400.
    const QStringList pieces = second.split(u' ');
    if (pieces.size() < 5) return Failure(DateHeaderStatus::NoDate);
    const std::optional<QDateTime> utc =
        UtcFromParts(pieces[3], MonthNumber(pieces[2]), pieces[1], pieces[4],
                     pieces.size() > 5 ? pieces[5] : QString());
    if (!utc) return Failure(DateHeaderStatus::Unreadable);
    return {DateHeaderStatus::Ok, *utc, zone ? utc->toTimeZone(*zone) : utc->toLocalTime()};
}

}  // namespace

DateHeaderTime TimeFromDateHeader(const QString& header, const QTimeZone& zone) {
    return Parse(header, zone);
}

DateHeaderTime TimeFromDateHeader(const QString& header) { return Parse(header, std::nullopt); }

}  // namespace deskclock
