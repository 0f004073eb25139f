#!/usr/bin/python3
"""Builds src/text/LunarTable.inc: the Chinese lunisolar calendar for 1901-01-01 .. 2100-12-31.

Run by hand from the repository root with Debian's python3; the output is committed:

    python3 tools/gen_lunar_table.py -o src/text/LunarTable.inc

The file is written only once every check below has passed; without -o the table goes to standard
output. The report of the checks goes to standard error.

The calendar is computed from astronomy, by the rules of the Chinese calendar as the Purple Mountain
Observatory and the Hong Kong Observatory apply them (GB/T 33661-2017):

  * A month begins on the civil day that holds the new moon (the conjunction of the Sun and the
    Moon in apparent ecliptic longitude).
  * The day is that of China's standard time, UTC+8, from 1929 on; before 1929, the local mean time
    of Beijing (116°25' E, UTC+7:45:40). This is why 1914-11-17, 1916-02-03 and 1920-11-10 begin
    months although their new moons fall just after midnight of UTC+8.
  * The month that holds the winter solstice is month 11. When 13 months begin between two such
    months, the first of them without a major solar term (中气: the Sun at a multiple of 30°
    apparent longitude) is the leap month and repeats the number of the month before it. This rule,
    not "the first month of the year without a major term", puts the leap month of 2033 after
    month 11.
  * The new year begins with the month numbered 1 that is not a leap month.

One month is taken from the calendar in force rather than from the computation: until 1912 China
used the Qing calendar (時憲曆), whose own astronomy put the new moon of April 1906 on
1906-04-24; computed today it falls at 23:52 Beijing mean time on 04-23. The month of record
begins on 04-24, as both packaged tables below and the published tables have it (CORRECTIONS).

Astronomy: PyEphem (Debian python3-ephem, LGPL-3), which computes the new moons and the Sun's
apparent position with its own model of delta T. Its times agree with the Hong Kong Observatory's
to a few seconds; the closest calls of the range (the new moons of 2057-09-28, 2089-09-04 and
2097-08-07, within a minute of midnight) come out on the days the Observatory gives, and the
generator stops if any of the known dates below comes out otherwise.

Checks, reported on standard error with every disagreement, day runs grouped:
  python3-lunardate  lunardate.py: the table of Fung F. Lee's "lunar" program (GPL), lunar years
                     1900..2099
  liblunar-date-3.0-1  liblunar-date-3.0.so.1 (LGPL-2.1+), through ctypes, 1901..2100
  python3-icu        ICU's Chinese calendar (Debian's ICU 72), which computes with its own
                     approximate astronomy: not a source, since it misses by a day at nine new
                     moons within 14 minutes of midnight (the new years of 2027 and 2030 among
                     them) and places three leap months of the range one month late
None of them goes into the output; a source that is not installed is skipped with a note.
"""

import argparse
import ctypes
import datetime
import math
import os
import sys
import tempfile

import ephem

FIRST_DAY = datetime.date(1901, 1, 1)
LAST_DAY = datetime.date(2100, 12, 31)
FIRST_LUNAR_YEAR = 1900  # holds 1901-01-01 (its month 11)
LAST_LUNAR_YEAR = 2100  # holds 2100-12-31 (its month 12)

STANDARD_TIME_FROM = datetime.date(1929, 1, 1)
UTC8 = 8 * 3600
BEIJING_MEAN_TIME = (7 * 60 + 45) * 60 + 40  # 116°25' E
JD_OF_ORDINAL_0 = 1721425  # date.toordinal() + this = Julian day number (QDate::toJulianDay)
CLOSE_CALL_SECONDS = 600

# Dates of record, as the Hong Kong Observatory's tables give them, several of which simpler
# calendars get wrong: (date, lunar year, month, day, leap).
KNOWN = [
    ((1906, 4, 23), 1906, 3, 30, False),
    ((1906, 4, 24), 1906, 4, 1, False),
    ((1914, 11, 17), 1914, 10, 1, False),
    ((1916, 2, 3), 1916, 1, 1, False),
    ((1920, 11, 10), 1920, 10, 1, False),
    ((1933, 7, 22), 1933, 5, 30, True),
    ((1933, 7, 23), 1933, 6, 1, False),
    ((1954, 11, 25), 1954, 11, 1, False),
    ((1978, 9, 3), 1978, 8, 1, False),
    ((2011, 10, 1), 2011, 9, 5, False),
    ((2023, 3, 22), 2023, 2, 1, True),
    ((2025, 7, 25), 2025, 6, 1, True),
    ((2027, 2, 6), 2027, 1, 1, False),
    ((2030, 2, 3), 2030, 1, 1, False),
    ((2033, 12, 22), 2033, 11, 1, True),
    ((2057, 9, 28), 2057, 9, 1, False),
    ((2089, 9, 4), 2089, 8, 1, False),
    ((2097, 8, 7), 2097, 7, 1, False),
]


# Month starts of record that differ from the computed ones: {computed day: day of record}.
CORRECTIONS = {
    datetime.date(1906, 4, 23): datetime.date(1906, 4, 24),  # the Qing calendar's new moon
}

# Where the packaged tables are known to differ from the computation (first day of each run of
# days that disagree). The computation holds for all of them: their new moons lie hours from
# midnight (1954, 1956, 2060), or the packaged table places a new moon that falls minutes after
# midnight, UTC+8, on the day before (1933-07-23 00:03, 1978-09-03 00:09) or after (2057-09-28
# 23:59:50, which the Hong Kong Observatory gives as the 28th). Any other disagreement stops the
# generator until someone has looked at it.
EXPECTED_DISAGREEMENTS = {
    "python3-lunardate": {datetime.date(1933, 7, 22), datetime.date(1954, 11, 25),
                          datetime.date(1956, 12, 2), datetime.date(1978, 9, 2)},
    "liblunar-date": {datetime.date(1933, 7, 22), datetime.date(1954, 11, 25),
                      datetime.date(1956, 12, 2), datetime.date(1978, 9, 2),
                      datetime.date(2057, 9, 28), datetime.date(2060, 4, 30)},
    # ICU: the leap months of 1917, 1922 and 1987 a month late (each year has a major term a few
    # minutes after midnight on a month's first day, which it puts on the day before); and a
    # day off for new moons
    # within 14 minutes of midnight, UTC+8: 1954-02-03 23:55, 1955-02-22 23:54, 1999-01-17 23:46,
    # 2012-08-17 23:54, 2018-11-08 00:02, 2027-02-06 23:56 (its new year a day late),
    # 2030-02-03 00:07 (its new year a day early), 2057-09-28 23:59:50, 2070-03-12 23:51.
    "ICU": {datetime.date(1917, 3, 23), datetime.date(1922, 6, 25), datetime.date(1954, 2, 3),
            datetime.date(1955, 2, 22), datetime.date(1987, 7, 26), datetime.date(1999, 1, 17),
            datetime.date(2012, 8, 17), datetime.date(2018, 11, 7), datetime.date(2027, 2, 6),
            datetime.date(2030, 2, 2), datetime.date(2057, 9, 28), datetime.date(2070, 3, 12)},
}


def zone_offset_seconds(utc):
    """Offset of the calendar's civil time at the moment utc (a datetime in UTC)."""
    local8 = utc + datetime.timedelta(seconds=UTC8)
    return UTC8 if local8.date() >= STANDARD_TIME_FROM else BEIJING_MEAN_TIME


def to_utc(d):
    return ephem.Date(d).datetime()


def local_time(d):
    utc = to_utc(d)
    return utc + datetime.timedelta(seconds=zone_offset_seconds(utc))


def seconds_from_midnight(local):
    """Distance in seconds to the nearer midnight: how close a call the day of an event is."""
    s = local.hour * 3600 + local.minute * 60 + local.second + local.microsecond / 1e6
    return min(s, 86400 - s)


def new_moons(start, end):
    moons = []
    d = ephem.next_new_moon(start)
    while d < end:
        moons.append(d)
        d = ephem.next_new_moon(d + 1)
    return moons


def apparent_solar_longitude(d):
    sun = ephem.Sun()
    sun.compute(d)
    return float(ephem.Ecliptic(ephem.Equatorial(sun.ra, sun.dec, epoch=d), epoch=d).lon)


def solar_longitude_time(degrees, guess):
    target = math.radians(degrees)
    t = float(guess)
    for _ in range(50):
        diff = (apparent_solar_longitude(t) - target + math.pi) % (2 * math.pi) - math.pi
        t -= diff / (2 * math.pi) * 365.2422
        if abs(diff) < 1e-11:
            return ephem.Date(t)
    raise RuntimeError(f"solar longitude {degrees} near {ephem.Date(guess)} does not converge")


def major_terms(first_year, last_year):
    """Times of the 12 major solar terms (longitudes 0, 30, ..., 330) of the years given."""
    terms = []
    for year in range(first_year, last_year + 1):
        equinox = ephem.next_vernal_equinox(str(year))
        for k in range(12):
            degrees = 30 * k
            guess = equinox + degrees / 360 * 365.2422
            terms.append((degrees, solar_longitude_time(degrees, guess)))
    return terms


def build_months():
    """Every lunar month that touches lunar years FIRST..LAST: (start date, number, leap, moon)."""
    moons = new_moons(ephem.Date(f"{FIRST_LUNAR_YEAR - 1}/10/1"),
                      ephem.Date(f"{LAST_LUNAR_YEAR + 2}/3/1"))
    starts = [local_time(m).date() for m in moons]
    for computed, of_record in CORRECTIONS.items():
        if computed not in starts:
            raise RuntimeError(f"correction {computed} -> {of_record}: no computed new moon there")
        starts[starts.index(computed)] = of_record
    terms = major_terms(FIRST_LUNAR_YEAR - 1, LAST_LUNAR_YEAR + 1)
    term_days = sorted((local_time(t).date(), deg, t) for deg, t in terms)

    def month_index(day):
        """Index of the month holding the civil day."""
        lo, hi = 0, len(starts) - 1
        if not starts[lo] <= day < starts[hi]:
            raise RuntimeError(f"{day} outside the computed moons")
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if starts[mid] <= day:
                lo = mid
            else:
                hi = mid
        return lo

    has_major_term = [False] * len(starts)
    for day, _deg, _t in term_days:
        if starts[0] <= day < starts[-1]:
            has_major_term[month_index(day)] = True

    solstice_months = [month_index(day) for day, deg, _t in term_days if deg == 270]
    numbers = {}
    for a, b in zip(solstice_months, solstice_months[1:]):
        count = b - a
        if count not in (12, 13):
            raise RuntimeError(f"{count} months between the solstice months at {starts[a]} "
                               f"and {starts[b]}")
        leap = None
        if count == 13:
            leap = next(i for i in range(a + 1, b) if not has_major_term[i])
        number = 11
        numbers[a] = (11, False)
        for i in range(a + 1, b):
            if i == leap:
                numbers[i] = (number, True)
            else:
                number = number % 12 + 1
                numbers[i] = (number, False)

    months = []
    for i in sorted(numbers):
        number, leap = numbers[i]
        months.append((starts[i], number, leap, moons[i]))
    return months, starts, term_days


def lunar_years(months):
    """Groups the months into lunar years: {year: [(start, number, leap), ...]}."""
    years = {}
    year = None
    for start, number, leap, _moon in months:
        if number == 1 and not leap:
            year = start.year
        if year is not None:
            years.setdefault(year, []).append((start, number, leap))
    return years


class Calendar:
    """Day-by-day conversion over the generated years, the same walk the program makes."""

    def __init__(self, years):
        self.days = {}
        ordered = sorted(years)
        for y in ordered:
            months = years[y]
            following = years[y + 1][0][0] if y + 1 in years else None
            for k, (start, number, leap) in enumerate(months):
                end = months[k + 1][0] if k + 1 < len(months) else following
                if end is None:
                    break
                for offset in range((end - start).days):
                    day = start + datetime.timedelta(days=offset)
                    self.days[day] = (y, number, offset + 1, leap)

    def __call__(self, day):
        return self.days.get(day)


def lunardate_source():
    try:
        import lunardate
    except ImportError:
        return None

    # Its table starts with lunar 1900 (1900-01-31) and ends with lunar 2099; past the end its
    # conversion would run on with the last year's data, so the range is cut here.
    first = datetime.date(1900, 1, 31)
    end = first + datetime.timedelta(days=sum(lunardate.yearDays))

    def convert(day):
        if not first <= day < end:
            return None
        ld = lunardate.LunarDate.fromSolarDate(day.year, day.month, day.day)
        return (ld.year, ld.month, ld.day, bool(ld.isLeapMonth))

    return convert


def liblunar_source():
    try:
        lib = ctypes.CDLL("liblunar-date-3.0.so.1")
    except OSError:
        return None
    lib.lunar_date_new.restype = ctypes.c_void_p
    lib.lunar_date_set_solar_date.argtypes = [ctypes.c_void_p, ctypes.c_uint16, ctypes.c_int,
                                              ctypes.c_uint8, ctypes.c_uint8,
                                              ctypes.POINTER(ctypes.c_void_p)]
    lib.lunar_date_strftime.restype = ctypes.c_void_p
    lib.lunar_date_strftime.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    glib = ctypes.CDLL("libglib-2.0.so.0")
    glib.g_free.argtypes = [ctypes.c_void_p]
    glib.g_error_free.argtypes = [ctypes.c_void_p]
    handle = lib.lunar_date_new()

    def convert(day):
        error = ctypes.c_void_p()
        # Noon, so the hour cannot move the day.
        lib.lunar_date_set_solar_date(handle, day.year, day.month, day.day, 12, ctypes.byref(error))
        if error.value:
            glib.g_error_free(error)
            return None
        text_ptr = lib.lunar_date_strftime(handle, b"%(nian)|%(yue)|%(ri)")
        text = ctypes.string_at(text_ptr).decode()
        glib.g_free(text_ptr)
        year, month, ri = text.split("|")
        leap = month.startswith("*")
        return (int(year), int(month.lstrip("*")), int(ri), leap)

    return convert


def icu_source():
    try:
        import icu
    except ImportError:
        return None
    is_leap_month = 22  # UCAL_IS_LEAP_MONTH, which PyICU does not name
    calendar = icu.Calendar.createInstance(icu.TimeZone.createTimeZone("GMT+08:00"),
                                           icu.Locale("zh@calendar=chinese"))
    fields = icu.UCalendarDateFields
    epoch = datetime.date(1970, 1, 1).toordinal()

    def convert(day):
        calendar.setTime(float((day.toordinal() - epoch) * 86400 + 4 * 3600))  # noon, UTC+8
        return (calendar.get(fields.EXTENDED_YEAR) - 2637, calendar.get(fields.MONTH) + 1,
                calendar.get(fields.DATE), bool(calendar.get(is_leap_month)))

    return convert


def compare(name, ours, theirs, log):
    """Logs every run of days on which the two disagree, one line each; returns the first days of
    the runs that EXPECTED_DISAGREEMENTS does not list."""
    runs = []
    day = FIRST_DAY
    run = None
    while day <= LAST_DAY:
        a, b = ours(day), theirs(day)
        differs = b is not None and a != b
        if differs:
            if run is None:
                run = [day, day, a, b]
            else:
                run[1] = day
        elif run is not None:
            runs.append(run)
            run = None
        day += datetime.timedelta(days=1)
    if run is not None:
        runs.append(run)
    expected = EXPECTED_DISAGREEMENTS.get(name, set())
    unexpected = []
    for first, last, a, b in runs:
        mark = "known" if first in expected else "NEW"
        if first not in expected:
            unexpected.append(first)
        log(f"  {mark} {first}..{last} ({(last - first).days + 1} days): "
            f"ours from {fmt(a)}, {name} from {fmt(b)}")
    missing = expected - {run[0] for run in runs}
    for day in sorted(missing):
        log(f"  gone: {day} now agrees")
    return unexpected


def fmt(value):
    year, month, day, leap = value
    return f"{year} {'leap ' if leap else ''}{month}/{day}"


def close_calls(months, term_days, starts, log):
    """Events within CLOSE_CALL_SECONDS of midnight whose day decides the calendar."""
    first = datetime.date(FIRST_LUNAR_YEAR, 1, 1)
    last = datetime.date(LAST_LUNAR_YEAR + 1, 1, 31)
    for start, number, leap, moon in months:
        local = local_time(moon)
        if first <= start <= last and seconds_from_midnight(local) < CLOSE_CALL_SECONDS:
            log(f"  new moon {local:%Y-%m-%d %H:%M:%S} local: "
                f"month {'leap ' if leap else ''}{number} begins {start}")
    start_set = set(starts)
    for day, deg, t in term_days:
        local = local_time(t)
        if not first <= day <= last or seconds_from_midnight(local) >= CLOSE_CALL_SECONDS:
            continue
        # A major term only places a leap month; it matters when a day's shift moves it into
        # another month, i.e. when it falls on a month's first day or on the day before one.
        if day in start_set or day + datetime.timedelta(days=1) in start_set:
            log(f"  major term {deg}° {local:%Y-%m-%d %H:%M:%S} local, next to a month's start")


HEADER = """\
// Generated by tools/gen_lunar_table.py; do not edit, rerun the generator.
// Computed from astronomy (PyEphem): months begin on the day of the new moon in UTC+8
// (Beijing mean time, UTC+7:45:40, before 1929); the month holding the winter solstice is
// month 11, and in a span of 13 months between two of them the first month without a major
// solar term is the leap month. Month 4 of 1906 begins on 04-24 as the Qing calendar had it.
// Checked against {checked}.
//
// One row per lunar year: the Julian day of its first day (month 1 day 1), its leap month (0:
// none; the leap month follows the month of that number), and one bit per month in the
// year's order, leap month included, bit 0 the first month: 1 for 30 days, 0 for 29.

"""


def emit(years, checked, out):
    w = out.write
    w(HEADER.format(checked=", ".join(checked) if checked else "nothing (no check installed)"))
    w(f"constexpr int kLunarTableFirstYear = {FIRST_LUNAR_YEAR};\n")
    first_jd = FIRST_DAY.toordinal() + JD_OF_ORDINAL_0
    last_jd = LAST_DAY.toordinal() + JD_OF_ORDINAL_0
    w(f"constexpr int kLunarFirstJulianDay = {first_jd};  // {FIRST_DAY}\n")
    w(f"constexpr int kLunarLastJulianDay = {last_jd};  // {LAST_DAY}\n")
    w("\n")
    w("constexpr LunarYearRow kLunarYears[] = {\n")
    for y in range(FIRST_LUNAR_YEAR, LAST_LUNAR_YEAR + 1):
        months = years[y]
        following = years[y + 1][0][0]
        leap = next((n for _s, n, l in months if l), 0)
        bits = 0
        lengths = []
        for k, (start, _n, _l) in enumerate(months):
            end = months[k + 1][0] if k + 1 < len(months) else following
            length = (end - start).days
            if length not in (29, 30):
                raise RuntimeError(f"lunar {y} month {k}: {length} days")
            lengths.append(length)
            if length == 30:
                bits |= 1 << k
        jd = months[0][0].toordinal() + JD_OF_ORDINAL_0
        pattern = "".join("L" if n == 30 else "s" for n in lengths)
        w(f"    {{{jd}, {leap:2d}, 0x{bits:04x}}},  // {y}: {months[0][0]}, {pattern}\n")
    w("};\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("-o", "--output",
                        help="file to write the table to (default: standard output)")
    args = parser.parse_args()
    log = lambda text: print(text, file=sys.stderr)

    months, starts, term_days = build_months()
    years = lunar_years(months)
    for y in range(FIRST_LUNAR_YEAR, LAST_LUNAR_YEAR + 2):
        if y not in years:
            raise RuntimeError(f"lunar year {y} not computed")
        if len(years[y]) not in (12, 13) and y <= LAST_LUNAR_YEAR:
            raise RuntimeError(f"lunar year {y} has {len(years[y])} months")
    ours = Calendar({y: years[y] for y in range(FIRST_LUNAR_YEAR, LAST_LUNAR_YEAR + 2)})
    if ours(FIRST_DAY) is None or ours(LAST_DAY) is None:
        raise RuntimeError("the table does not cover the range")

    wrong = []
    for (y, m, d), *expected in KNOWN:
        got = ours(datetime.date(y, m, d))
        if got != tuple(expected):
            wrong.append(f"{y:04d}-{m:02d}-{d:02d}: expected {fmt(expected)}, computed {fmt(got)}")
    if wrong:
        raise RuntimeError("known dates come out differently:\n  " + "\n  ".join(wrong))

    log(f"close calls (an event within {CLOSE_CALL_SECONDS} s of midnight):")
    close_calls(months, term_days, starts, log)
    unexpected = []
    checked = []
    for name, source in (("python3-lunardate", lunardate_source()),
                         ("liblunar-date", liblunar_source()), ("ICU", icu_source())):
        if source is None:
            log(f"{name}: not installed, not checked")
            continue
        log(f"disagreements with {name}:")
        unexpected += compare(name, ours, source, log)
        checked.append(name)

    if unexpected:
        raise RuntimeError("disagreements nobody has looked at yet (marked NEW above)")

    if args.output is None:
        emit(years, checked, sys.stdout)
        return
    # Written beside the target and renamed over it, so a failed run leaves the old table.
    folder = os.path.dirname(os.path.abspath(args.output))
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", dir=folder, delete=False) as out:
        emit(years, checked, out)
    os.chmod(out.name, 0o644)
    os.replace(out.name, args.output)


if __name__ == "__main__":
    main()
