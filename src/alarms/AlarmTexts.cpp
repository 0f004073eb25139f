#include "alarms/AlarmTexts.h"

#include <QStringList>
#include <algorithm>

namespace alarms {

namespace {

int charBytes(QChar c) { return c.unicode() < 0x80 ? 1 : 2; }  // a surrogate half counts two

const QString kBreak = QStringLiteral("\r\n");

}  // namespace

int GbkLength(QStringView text) {
    int n = 0;
    for (QChar c : text) n += charBytes(c);
    return n;
}

QString LastGbkBytes(QStringView text, int bytes) {
    qsizetype from = text.size();
    int used = 0;
    while (from > 0) {
        qsizetype start = from - 1;
        if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate()) --start;
        const int size = GbkLength(text.sliced(start, from - start));
        if (used + size > bytes) break;
        used += size;
        from = start;
    }
    return text.sliced(from).toString();
}

QString ShownContent(QStringView text) {
    qsizetype end = std::min<qsizetype>(text.size(), kContentLimit);
    if (end < text.size() && end > 0 && text[end - 1].isHighSurrogate()) --end;
    QString shown;
    shown.reserve(end + 1);
    for (QChar c : text.first(end)) shown += c.category() == QChar::Other_Control ? u' ' : c;
    if (end < text.size()) shown += u'…';
    return shown;
}

QString DescribeAlarm(QStringView listedType, const AlarmEntry& alarm) {
    const QString head = QStringLiteral("提醒内容：") + ShownContent(alarm.content) + kBreak;
    if (listedType == kOneTime)
        return head + QStringLiteral("提醒时间：") + ShownContent(alarm.date) + u' ' +
               ShownContent(alarm.time) + kBreak + QStringLiteral("提醒类型：临时提醒");
    if (listedType == kDaily)
        return head + QStringLiteral("提醒时间：每天") + ShownContent(alarm.time) + kBreak +
               QStringLiteral("提醒类型：每天提醒");
    if (listedType == kMonthly) {
        const QString day = ShownContent(LastGbkBytes(alarm.date, 4));
        const QString time = ShownContent(alarm.time);
        if (alarm.dayOfMonth)
            return head + QStringLiteral("提醒时间：每月") + day + QStringLiteral("日") + time +
                   kBreak + QStringLiteral("提醒类型：每月提醒");
        return head + QStringLiteral("提醒时间：每月底前") + day + QStringLiteral("天 ") + time +
               kBreak + QStringLiteral("提醒类型：每月提醒");
    }
    return {};
}

QString FitTrayText(const QString& text, int limit) {
    if (GbkLength(text) <= limit) return text;
    QStringList lines = text.split(kBreak);
    // The newest lines matter most: the oldest go first.
    while (lines.size() > 1 && GbkLength(lines.join(kBreak)) > limit) lines.removeFirst();
    QString kept = lines.join(kBreak);
    if (GbkLength(kept) <= limit) return kept;
    // One line longer than the balloon: its beginning, never half a character.
    QString cut;
    int used = 0;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const qsizetype n = kept[i].isHighSurrogate() && i + 1 < kept.size() ? 2 : 1;
        const int size = GbkLength(QStringView(kept).sliced(i, n));
        if (used + size > limit) break;
        used += size;
        cut += QStringView(kept).sliced(i, n);
        i += n - 1;
    }
    return cut;
}

}  // namespace alarms
