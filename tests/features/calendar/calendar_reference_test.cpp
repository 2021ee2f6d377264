/*
 * Compares the Gregorian preset with Python's own calendar arithmetic. The test writes the
 * preset's answers to a text file, one row for each date or leap year, and has a Python script
 * recompute them and report the mismatches.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "features/calendar/data/presets/calendar_presets.h"
#include "support/outside_programs.h"

namespace tellwick::calendar {
namespace {

// Debian's own Python, whose datetime and calendar modules are the reference;
// the first python3 on the path may be another one.
constexpr const char* kDebianPython = "/usr/bin/python3";

TEST(CalendarReference, GregorianMatchesPythonForEveryMonthOfTheYearsOneTo9999) {
  const CalendarSystemEntity g = CalendarPresets::gregorian("g", "u");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile script(QStringLiteral(":/calendar/gregorian_reference.py"));
  ASSERT_TRUE(script.open(QIODevice::ReadOnly));
  // The script is a Qt resource, which another process cannot open, so it is copied to a real file
  // first.
  QFile copy(dir.filePath(QStringLiteral("gregorian_reference.py")));
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.write(script.readAll());
  copy.close();

  std::string rows;
  // Room for 9999 years of 12 months with two rows each, at 32 bytes a row.
  rows.reserve(9999 * 24 * 32);
  std::size_t count = 0;
  for (std::int64_t y = 1; y <= 9999; ++y) {
    const int leap = g.isLeapYear(y) ? 1 : 0;
    for (std::int64_t m = 0; m < 12; ++m) {
      // The first and the last day of a month are enough to show a wrong month length or a gap
      // between months.
      for (const std::int64_t d : {std::int64_t{1}, g.daysInMonth(y, m)}) {
        rows += "D " + std::to_string(y) + ' ' + std::to_string(m) + ' ' + std::to_string(d) + ' ' +
                std::to_string(g.absoluteTick(y, m, d)) + ' ' + std::to_string(g.dayOfWeek(y, m, d)) + ' ' +
                std::to_string(leap) + '\n';
        ++count;
      }
    }
  }
  // Python's dates start at year 1, so years up to 0 are compared by their leap flag alone.
  for (std::int64_t y = -400; y <= 0; ++y) {
    rows += "L " + std::to_string(y) + ' ' + std::to_string(g.isLeapYear(y) ? 1 : 0) + '\n';
    ++count;
  }
  QFile out(dir.filePath(QStringLiteral("rows.txt")));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(rows.data(), static_cast<qint64>(rows.size()));
  out.close();

  const auto run = testing::runOutsideProgram(kDebianPython, {copy.fileName(), out.fileName()}, "python3", 120000);
  ASSERT_TRUE(run);
  ASSERT_EQ(run->exitCode, 0) << run->errors.toStdString();
  // The row count is part of the expected line, so a script that skipped rows would fail too:
  // 239976 dates and 401 leap years make 240377.
  EXPECT_EQ(QString::fromUtf8(run->output).section('\n', 0, 0).toStdString(),
            "checked " + std::to_string(count) + " mismatches 0")
      << run->output.toStdString();
}

}  // namespace
}  // namespace tellwick::calendar
