"""Checks the Gregorian preset's day counts, weekdays and leap years written
by the calendar test against Python's own calendar arithmetic.

Rows: "D year month day tick weekday leap" (month 0-based) and "L year leap".
Prints "checked N mismatches M" and the first mismatches."""

import calendar
import datetime
import sys

checked = 0
bad = []
with open(sys.argv[1], encoding="ascii") as rows:
    for line in rows:
        parts = line.split()
        if not parts:
            continue
        checked += 1
        if parts[0] == "D":
            y, m, d, tick, weekday, leap = (int(p) for p in parts[1:])
            date = datetime.date(y, m + 1, d)
            expected = (date.toordinal() - 1, date.weekday(), int(calendar.isleap(y)))
            if (tick, weekday, leap) != expected:
                bad.append(f"{line.strip()} expected {expected}")
        elif parts[0] == "L":
            y, leap = int(parts[1]), int(parts[2])
            if leap != int(calendar.isleap(y)):
                bad.append(f"{line.strip()} expected {int(calendar.isleap(y))}")
        else:
            bad.append(f"unknown row {line.strip()}")
print(f"checked {checked} mismatches {len(bad)}")
for line in bad[:20]:
    print(line)
