/*
 * Checks how DateTime values turn into text and back, how they compare, and how the local zone
 * enters into it. The tests count in microseconds since the epoch and mark a value as Utc or
 * Local. The zone is separate shared state, swapped in by a ScopedLocalTimeZone that must be alive
 * when a local value is written or its fields are read. Two text families are told apart: in the
 * SQL one an offset means Local and no zone means UTC, in the ISO one it is the other way round.
 */
#include "platform/time/date_time.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tellwick {
namespace {

constexpr std::int64_t kSecond = 1'000'000;
// 2024-03-01T08:30:00Z
constexpr std::int64_t kMarchFirst = 1709281800LL * kSecond;

class DateTimeTest : public ::testing::Test {
 protected:
  // gtest runs this even after an ASSERT has ended a test early, so a changed zone does not reach
  // the next test.
  void TearDown() override { DateTime::resetLocalTimeZone(); }
};

TEST_F(DateTimeTest, WritesTheStoredTextForms) {
  struct Case {
    const char* name;
    int offsetSeconds;  // the local zone
    DateTime value;
    const char* expected;
  };
  // The values are built here, before any row's zone is in force, so a Local value has to take its
  // offset when it is written: 08:30Z with an offset of -19800 seconds comes out as 03:00 and
  // -05:30. Microseconds appear only when they are not zero: 120 ms and 7 µs give .120007, 120 ms
  // alone gives .120.
  const std::vector<Case> cases = {
      {"utc with milliseconds", 0, DateTime::utc(2024, 3, 1, 8, 30, 0, 120), "2024-03-01T08:30:00.120Z"},
      {"utc with microseconds", 0, DateTime::utc(2024, 3, 1, 8, 30, 0, 120, 7), "2024-03-01T08:30:00.120007Z"},
      {"local east of utc", 3600, DateTime::fromMicrosecondsSinceEpoch(kMarchFirst).toLocal(),
       "2024-03-01T09:30:00.000 +01:00"},
      {"local west of utc with minutes", -(5 * 3600 + 30 * 60),
       DateTime::fromMicrosecondsSinceEpoch(kMarchFirst).toLocal(), "2024-03-01T03:00:00.000 -05:30"},
      {"local at a zero offset", 0, DateTime::fromMicrosecondsSinceEpoch(kMarchFirst).toLocal(),
       "2024-03-01T08:30:00.000 +00:00"},
      {"local wall time crosses midnight", 3600, DateTime::utc(2023, 12, 31, 23, 30).toLocal(),
       "2024-01-01T00:30:00.000 +01:00"},
      {"one microsecond before the epoch", 0, DateTime::fromMicrosecondsSinceEpoch(-1),
       "1969-12-31T23:59:59.999999Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one pass of the loop and must stand before toSqlText, which reads the zone.
    ScopedLocalTimeZone zone(c.offsetSeconds);
    auto text = c.value.toSqlText();
    ASSERT_TRUE(text.ok()) << text.error().message;
    EXPECT_EQ(text.value(), c.expected);
  }
}

TEST_F(DateTimeTest, ReadsStoredTexts) {
  ScopedLocalTimeZone zone(3600);
  struct Case {
    const char* name;
    const char* text;
    std::optional<DateTime> expected;  // none: not a date-time
  };
  const auto utc = [](std::int64_t micros) { return DateTime::fromMicrosecondsSinceEpoch(micros); };
  // Only the kind differs from the lambda above; the count is still since the epoch in UTC, not a
  // wall time.
  const auto local = [](std::int64_t micros) {
    return DateTime::fromMicrosecondsSinceEpoch(micros, DateTime::Kind::Local);
  };
  // An offset in the text fixes the instant and then only sets the kind: 13:00 at -0330 is 16:30Z,
  // eight hours after kMarchFirst, although the zone here is +01:00. Bad fields are refused rather
  // than rolled over, and so are years too far out for a 64-bit count of microseconds.
  const std::vector<Case> cases = {
      {"utc with Z", "2024-03-01T08:30:00.000Z", utc(kMarchFirst)},
      {"sqlite's own form is utc", "2024-03-01 08:30:00", utc(kMarchFirst)},
      {"no zone is utc", "2024-03-01T08:30:00", utc(kMarchFirst)},
      {"offset after a blank is local", "2024-03-01T09:30:00.000 +01:00", local(kMarchFirst)},
      {"offset without blank is local", "2024-03-01T09:30:00.000+01:00", local(kMarchFirst)},
      {"zero offset is still local", "2024-03-01T08:30:00.000+00:00", local(kMarchFirst)},
      {"offset without colon", "2024-03-01T13:00:00-0330", local(kMarchFirst + 8 * 3600 * kSecond)},
      {"offset of hours only", "2024-03-01T10:30:00+02", local(kMarchFirst)},
      {"microseconds", "2024-03-01T08:30:00.000042Z", utc(kMarchFirst + 42)},
      {"digits past microseconds are dropped", "2024-03-01T08:30:00.0000429Z", utc(kMarchFirst + 42)},
      {"minutes only", "2024-03-01T08:30Z", utc(kMarchFirst)},
      {"a date alone is midnight utc", "2024-03-01", utc(kMarchFirst - (8 * 3600 + 30 * 60) * kSecond)},
      {"an offset needs a time of day", "2024-03-01 +01:00", std::nullopt},
      {"month only", "2024-03", std::nullopt},
      {"no such month", "2024-13-01", std::nullopt},
      {"no such day", "2023-02-29", std::nullopt},
      {"trailing text", "2024-03-01T08:30:00Zx", std::nullopt},
      {"empty", "", std::nullopt},
      {"a year past what the clock holds", "774426-01-02T03:04:05.000Z", std::nullopt},
      {"a year before what the clock holds", "-774426-01-02", std::nullopt},
      {"six digits within range", "+100000-01-01T00:00:00Z", utc(3093527980800LL * kSecond)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = DateTime::fromSqlText(c.text);
    // Stops the test when only one side is empty, since c.expected is dereferenced below.
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.text;
    if (read) {
      EXPECT_EQ(read->microsecondsSinceEpoch(), c.expected->microsecondsSinceEpoch());
      EXPECT_EQ(read->kind(), c.expected->kind());
    }
  }
}

TEST_F(DateTimeTest, StoredTextReadsBackAsTheSameInstantAndKind) {
  // Offsets on both sides of UTC, one with a half hour, meet instants before the epoch, where
  // rounding the wrong way would shift the text.
  for (const int offset : {0, 3600, -(9 * 3600 + 30 * 60), 14 * 3600}) {
    ScopedLocalTimeZone zone(offset);
    const std::vector<std::int64_t> instants = {kMarchFirst, kMarchFirst + 123456, -1, -62135596800 * kSecond};
    for (const std::int64_t micros : instants) {
      for (const auto kind : {DateTime::Kind::Utc, DateTime::Kind::Local}) {
        const auto value = DateTime::fromMicrosecondsSinceEpoch(micros, kind);
        SCOPED_TRACE(value.toIso8601());
        const auto text = value.toSqlText();
        ASSERT_TRUE(text.ok());
        // Compares an optional with a value, so a text that fails to read counts as unequal.
        // Equality covers the kind too, which is why a local value needs its offset in the text
        // even when that is +00:00.
        EXPECT_EQ(DateTime::fromSqlText(text.value()), value) << text.value();
      }
    }
  }
}

TEST_F(DateTimeTest, AnOffsetWithSecondsCannotBeStored) {
  // 3601 seconds is one hour and one second. The stored form has room for hours and minutes only,
  // so writing reports an error instead of dropping the second and moving the instant.
  ScopedLocalTimeZone zone(3601);
  const auto text = DateTime::fromMicrosecondsSinceEpoch(kMarchFirst).toLocal().toSqlText();
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().message, "Cannot be mapped to SQL: Invalid UTC offset +01:00:01");
  // A UTC value never depends on the local zone.
  EXPECT_TRUE(DateTime::fromMicrosecondsSinceEpoch(kMarchFirst).toSqlText().ok());
}

TEST_F(DateTimeTest, MillisecondsFloorTowardsThePast) {
  struct Case {
    std::int64_t micros;
    std::int64_t millis;
  };
  // Truncating division would give 0 for -1 and -1 for -1001; flooring gives -1 and -2. From zero
  // up both agree.
  for (const auto& c : std::vector<Case>{{-1, -1}, {-1000, -1}, {-1001, -2}, {0, 0}, {999, 0}, {1000, 1}, {1999, 1}}) {
    SCOPED_TRACE(c.micros);
    EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(c.micros).millisecondsSinceEpoch(), c.millis);
  }
}

TEST_F(DateTimeTest, EqualityNeedsTheSameKind) {
  // No zone is set here, so the checks have to hold in whatever zone is in force, UTC included.
  const auto utc = DateTime::fromMicrosecondsSinceEpoch(kMarchFirst);
  EXPECT_NE(utc, utc.toLocal());
  EXPECT_TRUE(utc.isSameInstant(utc.toLocal()));
  EXPECT_EQ(utc.toLocal().toUtc(), utc);
  // Ordering looks at the instant alone, so compareTo can return 0 for values that are not equal.
  EXPECT_EQ(utc.compareTo(utc.toLocal()), 0);
}

TEST_F(DateTimeTest, TextFormsOfRecordsAndIso) {
  ScopedLocalTimeZone zone(-3 * 3600);
  const auto utc = DateTime::utc(2024, 3, 1, 8, 30, 5, 7);
  EXPECT_EQ(utc.toString(), "2024-03-01 08:30:05.007Z");
  EXPECT_EQ(utc.addMicroseconds(9).toString(), "2024-03-01 08:30:05.007009Z");
  // Unlike toIso8601, this form leaves the offset off a local value, so the text alone does not
  // give the instant.
  EXPECT_EQ(utc.toLocal().toString(), "2024-03-01 05:30:05.007");
  EXPECT_EQ(utc.toIso8601(), "2024-03-01T08:30:05.007Z");
  EXPECT_EQ(utc.toLocal().toIso8601(), "2024-03-01T05:30:05.007-03:00");
  // A year of more than four digits gets a sign and is padded to six.
  EXPECT_EQ(DateTime::utc(12345, 1, 1).toIso8601(), "+012345-01-01T00:00:00.000Z");

  // A general text with a zone is a UTC value, one without a local wall time.
  EXPECT_EQ(DateTime::parseIso8601("2024-03-01T05:30:05.007-03:00"), utc);
  // The wall time is read in the zone in force, -03:00 here, so 05:30:05.007 is 08:30:05.007Z.
  // fromSqlText would take a text without a zone as UTC.
  EXPECT_EQ(DateTime::parseIso8601("2024-03-01 05:30:05.007"), utc.toLocal());
}

TEST_F(DateTimeTest, FieldsAndArithmetic) {
  ScopedLocalTimeZone zone(2 * 3600);
  // 23:00 on the 28th is 01:00 on the 29th at +02:00, so the local day and hour below both differ
  // from the UTC ones.
  const auto value = DateTime::utc(2024, 2, 28, 23, 0);
  EXPECT_EQ(value.addDays(1).day(), 29);  // leap year
  EXPECT_EQ(value.addDays(2).month(), 3);
  EXPECT_EQ(value.toLocal().day(), 29);
  EXPECT_EQ(value.toLocal().hour(), 1);
  EXPECT_EQ(value.weekday(), 3);  // Wednesday
  // A month out of range rolls over when a value is built from numbers; fromSqlText refuses the
  // same month as text.
  EXPECT_EQ(DateTime::utc(2024, 13, 1), DateTime::utc(2025, 1, 1));
  EXPECT_EQ((value.addSeconds(90) - value).count(), 90 * kSecond);
  EXPECT_EQ(DateTime::local(2024, 2, 29, 1, 0), value.toLocal());
  EXPECT_TRUE(value.isBefore(value.addMilliseconds(1)));
}

TEST_F(DateTimeTest, LocalWallTimesAcrossZoneChanges) {
  const QTimeZone berlin("Europe/Berlin");
  if (!berlin.isValid()) GTEST_SKIP() << "no zone data on this machine";
  // A real zone, because a fixed offset has no skipped or repeated hour. In March 03:30 at +02:00
  // is 01:30Z; in October the first 02:30 still has +02:00 and is 00:30Z, while the second would
  // be 01:30Z.
  ScopedLocalTimeZone zone(berlin);
  // 02:30 does not exist on 2024-03-31; it moves on to 03:30 summer time.
  EXPECT_EQ(DateTime::local(2024, 3, 31, 2, 30).toUtc(), DateTime::utc(2024, 3, 31, 1, 30));
  // 02:30 happens twice on 2024-10-27; the earlier one is taken.
  EXPECT_EQ(DateTime::local(2024, 10, 27, 2, 30).toUtc(), DateTime::utc(2024, 10, 27, 0, 30));
  // The offset follows the date of the value, not the day the test runs: +02:00 in July and +01:00
  // in January under one zone.
  EXPECT_EQ(DateTime::utc(2024, 7, 1, 12).toLocal().toSqlText().value(), "2024-07-01T14:00:00.000 +02:00");
  EXPECT_EQ(DateTime::utc(2024, 1, 1, 12).toLocal().toSqlText().value(), "2024-01-01T13:00:00.000 +01:00");
}

}  // namespace
}  // namespace tellwick
