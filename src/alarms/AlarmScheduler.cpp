#include "alarms/AlarmScheduler.h"

#include <algorithm>
#include <optional>

#include "alarms/AlarmRules.h"
#include "alarms/AlarmStore.h"
#include "db/Database.h"
#include "db/Settings.h"
#include "platform/Services.h"
#include "text/DateText.h"

namespace alarms {

namespace {

// A gap of years (a clock set far ahead) is searched this far back only.
constexpr int kLongestGapDays = 3660;
// Rings remembered against a clock set back; older ones are let go.
constexpr int kRememberDays = 31;

QDateTime wholeSecond(const QDateTime& t) { return t.addMSecs(-t.time().msec()); }

// The time of day an alarm's time text stands for, when it is one the time text can show.
std::optional<QTime> timeOf(const AlarmEntry& alarm) {
    const QTime t = QTime::fromString(alarm.time, QStringLiteral("HH:mm:ss"));
    if (!t.isValid() || text::FormatTimeText(t) != alarm.time) return std::nullopt;
    return t;
}

struct Due {
    QDateTime at;
    AlarmKind kind;
};

// The latest moment in (from, to] at which the alarm is due.
std::optional<Due> latestDue(const AlarmEntry& alarm, const QDateTime& from, const QDateTime& to) {
    const std::optional<QTime> t = timeOf(alarm);
    if (!t) return std::nullopt;
    const QDate first = std::max(from.date(), to.date().addDays(-kLongestGapDays));
    for (QDate d = to.date(); d >= first; d = d.addDays(-1)) {
        const QDateTime at(d, *t);
        if (!at.isValid() || at > to) continue;
        if (at <= from) break;
        if (const std::optional<AlarmKind> kind = MatchAlarm(alarm, at)) return Due{at, *kind};
    }
    return std::nullopt;
}

void setTexts(AlarmFiring& f) {
    f.line = f.late ? LateReminderLine(f.kind, f.alarm, f.due) : ReminderLine(f.kind, f.alarm);
    f.boxText = AlarmBoxText(f.kind, f.alarm);
}

}  // namespace

AlarmScheduler::AlarmScheduler(db::Database& db, const db::GeneralSettings& settings,
                               const platform::Clock& clock, QObject* parent)
    : QObject(parent), db_(db), settings_(settings), clock_(clock), timer_(this) {
    setObjectName(QStringLiteral("闹钟调度"));
    timer_.setObjectName(QStringLiteral("时钟闹铃"));
    timer_.setInterval(1000);
    timer_.setTimerType(Qt::PreciseTimer);  // an alarm rings within its second
    connect(&timer_, &QTimer::timeout, this, &AlarmScheduler::OnAlarmTick);
}

bool AlarmScheduler::ReloadAlarmCache() {
    std::optional<AlarmCache> rows = ReadAlarms(db_);
    if (!rows) return false;
    cache_ = std::move(*rows);
    return true;
}

void AlarmScheduler::start() {
    const QDateTime now = wholeSecond(clock_.now());
    last_ = now.addSecs(-1);
    highWater_ = last_;
    missed_.clear();
    for (const AlarmEntry& alarm : cache_) {
        if (alarm.told) continue;
        const std::optional<QTime> t = timeOf(alarm);
        const QDateTime day = text::DateTimeFromText(alarm.date);
        if (!t || day == text::InvalidDateTime() || text::FormatDateText(day) != alarm.date)
            continue;
        const QDateTime due(day.date(), *t);
        if (due.isValid() && due <= last_) missed_.push_back(alarm);
    }
    timer_.start();
}

bool AlarmScheduler::markMissedTold() {
    const bool marked = MarkTold(db_, missed_);
    if (marked) ReloadAlarmCache();
    return marked;
}

void AlarmScheduler::repeatLater(const AlarmFiring& firing) {
    AlarmFiring again = firing;
    again.due = wholeSecond(clock_.now()).addSecs(kRepeatSeconds);
    again.repeat = true;
    again.late = false;
    repeats_.push_back(std::move(again));
}

void AlarmScheduler::cancelRepeats(const QString& content) {
    std::erase_if(repeats_, [&](const AlarmFiring& f) { return f.alarm.content == content; });
}

bool AlarmScheduler::remember(const QDateTime& due, const QString& key) {
    const QString id = text::FormatDateText(due) + u' ' + text::FormatTimeText(due) + u'\n' + key;
    if (rung_.contains(id)) return false;
    const QDateTime horizon = highWater_.addDays(-kRememberDays);
    for (auto it = rung_.begin(); it != rung_.end();)
        it = it.value() < horizon ? rung_.erase(it) : ++it;
    rung_.insert(id, due);
    return true;
}

std::vector<AlarmFiring> AlarmScheduler::dueBetween(const QDateTime& from, const QDateTime& to,
                                                    const QDateTime& recent) {
    std::vector<AlarmFiring> due;
    for (const AlarmEntry& alarm : cache_) {
        if (const std::optional<Due> d = latestDue(alarm, from, to))
            due.push_back({alarm, d->kind, d->at, d->at <= recent, false, {}, {}});
    }
    for (auto it = repeats_.begin(); it != repeats_.end();) {
        if (it->due > to) {
            ++it;
            continue;
        }
        it->late = it->due <= recent;
        due.push_back(std::move(*it));
        it = repeats_.erase(it);
    }
    // In the order they were due; alarms due in one second in the order of the copy.
    std::stable_sort(due.begin(), due.end(),
                     [](const AlarmFiring& a, const AlarmFiring& b) { return a.due < b.due; });
    for (AlarmFiring& f : due) setTexts(f);
    return due;
}

void AlarmScheduler::OnAlarmTick() {
    // A tick never runs inside another (a slot that opened a modal loop, say).
    if (scanning_) return;
    scanning_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{scanning_};

    const QDateTime now = wholeSecond(clock_.now());
    if (!last_.isValid()) last_ = now.addSecs(-1);
    // The clock was set back: what rang for the seconds seen again is remembered.
    if (now < last_) last_ = now.addSecs(-1);
    if (now == last_) return;  // a second tick within one second
    const QDateTime from = last_;
    const QDateTime recent = std::max(from, now.addSecs(-kCatchUpSeconds));
    last_ = now;
    highWater_ = std::max(highWater_, now);
    Q_EMIT ticked(now);

    if (settings_.chime()) {
        const QDateTime hour(now.date(), QTime(now.time().hour(), 0));
        if (hour.isValid() && hour > recent && hour <= now && IsChimeTime(hour) &&
            remember(hour, QString()))
            Q_EMIT chimeDue();
    }

    QDateTime endedSecond;
    for (const AlarmFiring& f : dueBetween(from, now, recent)) {
        // A one-time alarm ends the examination of its second.
        if (!f.repeat && endedSecond.isValid() && f.due == endedSecond) continue;
        if (!f.repeat && !remember(f.due, QStringLiteral("闹钟:") + f.alarm.content)) continue;
        Q_EMIT alarmFired(f);
        if (f.kind == AlarmKind::OneTime && !f.repeat) {
            DeleteAlarm(db_, f.alarm.content);
            ReloadAlarmCache();
            endedSecond = f.due;
            Q_EMIT oneTimeAlarmRemoved(f.alarm.content);
        }
    }
}

}  // namespace alarms
