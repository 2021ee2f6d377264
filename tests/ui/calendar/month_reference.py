"""Checks the month grid's layout written by the calendar test against
Python's proleptic Gregorian calendar (weeks starting on Monday).

Rows: "year month column rows" (month 1-based, column of day 1 0-based).
Prints "checked N mismatches M" and the first mismatches."""

import calendar
import sys

weeks = calendar.Calendar(firstweekday=0)
checked = 0
bad = []
with open(sys.argv[1], encoding="ascii") as rows:
    for line in rows:
        parts = line.split()
        if not parts:
            continue
        checked += 1
        year, month, column, count = (int(p) for p in parts)
        grid = weeks.monthdayscalendar(year, month)
        expected = (grid[0].index(1), len(grid))
        if (column, count) != expected:
            bad.append(f"{line.strip()} expected {expected}")
print(f"checked {checked} mismatches {len(bad)}")
for line in bad[:20]:
    print(line)
