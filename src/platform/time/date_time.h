#pragma once

// An instant with microsecond precision that also remembers whether it is a
// UTC or a local value. Two values are equal only when they are the same
// instant AND of the same kind; isSameInstant compares instants alone.
//
// Local wall-clock fields and offsets come from the system time zone unless a
// test installs another one (ScopedLocalTimeZone).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result/result.h"

class QTimeZone;

namespace tellwick {

struct DateTimeError {
  std::string message;
};

class DateTime {
 public:
  enum class Kind : std::uint8_t { Utc, Local };
  using Duration = std::chrono::microseconds;

  // The epoch, as a UTC value.
  constexpr DateTime() = default;

  static constexpr DateTime fromMicrosecondsSinceEpoch(std::int64_t micros, Kind kind = Kind::Utc) {
    return DateTime(micros, kind);
  }
  static constexpr DateTime fromMillisecondsSinceEpoch(std::int64_t millis, Kind kind = Kind::Utc) {
    return DateTime(millis * 1000, kind);
  }
  // A UTC value from its calendar fields; out-of-range fields carry over
  // (month 13 is January of the next year).
  static DateTime utc(int year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                      int millisecond = 0, int microsecond = 0);
  // A local value from its wall-clock fields in the local zone. A wall time
  // that the zone skips (spring forward) moves on by the skipped length; a
  // repeated one takes the earlier instant.
  static DateTime local(int year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0, int microsecond = 0);
  static DateTime now();  // local
  static DateTime nowUtc();

  constexpr std::int64_t microsecondsSinceEpoch() const { return micros_; }
  // Floor division, so 1 µs before the epoch gives -1.
  constexpr std::int64_t millisecondsSinceEpoch() const {
    return micros_ >= 0 ? micros_ / 1000 : -((-micros_ + 999) / 1000);
  }
  std::chrono::sys_time<Duration> timePoint() const { return std::chrono::sys_time<Duration>(Duration(micros_)); }

  constexpr Kind kind() const { return kind_; }
  constexpr bool isUtc() const { return kind_ == Kind::Utc; }
  constexpr DateTime toUtc() const { return DateTime(micros_, Kind::Utc); }
  constexpr DateTime toLocal() const { return DateTime(micros_, Kind::Local); }
  // The offset of the value's wall clock from UTC: 0 for a UTC value.
  int utcOffsetSeconds() const;

  // Wall-clock fields in the value's own kind.
  int year() const;
  int month() const;
  int day() const;
  int hour() const;
  int minute() const;
  int second() const;
  int millisecond() const;
  int microsecond() const;
  int weekday() const;  // 1 = Monday … 7 = Sunday

  constexpr DateTime operator+(Duration d) const { return DateTime(micros_ + d.count(), kind_); }
  constexpr DateTime operator-(Duration d) const { return DateTime(micros_ - d.count(), kind_); }
  constexpr Duration operator-(const DateTime& other) const { return Duration(micros_ - other.micros_); }
  DateTime& operator+=(Duration d) { micros_ += d.count(); return *this; }
  DateTime& operator-=(Duration d) { micros_ -= d.count(); return *this; }
  constexpr DateTime addMicroseconds(std::int64_t n) const { return DateTime(micros_ + n, kind_); }
  constexpr DateTime addMilliseconds(std::int64_t n) const { return DateTime(micros_ + n * 1000, kind_); }
  constexpr DateTime addSeconds(std::int64_t n) const { return DateTime(micros_ + n * 1'000'000, kind_); }
  // Exact multiples of 24 hours, whatever the local zone does meanwhile.
  constexpr DateTime addDays(std::int64_t n) const { return DateTime(micros_ + n * 86'400'000'000LL, kind_); }

  constexpr bool operator==(const DateTime&) const = default;
  constexpr bool isSameInstant(const DateTime& other) const { return micros_ == other.micros_; }
  constexpr bool isBefore(const DateTime& other) const { return micros_ < other.micros_; }
  constexpr bool isAfter(const DateTime& other) const { return micros_ > other.micros_; }
  // Orders by instant only: -1, 0 or 1.
  constexpr int compareTo(const DateTime& other) const {
    return micros_ < other.micros_ ? -1 : (micros_ > other.micros_ ? 1 : 0);
  }
  std::size_t hash() const;

  // ISO-8601 with milliseconds (three more digits when microseconds are not
  // zero): "2024-03-01T08:30:00.000Z" for UTC, the wall time and its offset
  // ("2024-03-01T09:30:00.000+01:00") for a local value.
  std::string toIso8601() const;
  // The local wall time without a zone designator, "2024-03-01T09:30:00.000"
  // (microseconds added when not zero), whatever this value's kind.
  std::string toLocalIso8601() const;
  // Reads a date ("2024-03-01"), optionally a time after "T" or a blank
  // (hours and minutes, optionally seconds and a fraction), optionally "Z" or
  // an offset ("+01", "+0100", "+01:00"). With a zone the result is UTC;
  // without one it is the local wall time.
  static std::optional<DateTime> parseIso8601(std::string_view text);

  // The text stored in a date-time column. UTC: "2024-03-01T08:30:00.000Z";
  // local: the wall time, a blank and the offset, "2024-03-01T09:30:00.000 +01:00".
  // An offset with a seconds part cannot be stored.
  Result<std::string, DateTimeError> toSqlText() const;
  // Reads a stored text: one ending in an offset after its time of day gives
  // that instant as a local value; anything else is read as UTC (a date alone
  // is midnight UTC, SQLite's "2024-03-01 08:30:00" is 08:30 UTC).
  static std::optional<DateTime> fromSqlText(std::string_view text);

  // The row-record text form: "2024-03-01 08:30:00.000Z" (UTC) or
  // "2024-03-01 09:30:00.000" (local), microseconds added when not zero.
  std::string toString() const;

  // Local offsets come from this zone from now on (tests); reset returns to
  // the system zone.
  static void setLocalTimeZone(const QTimeZone& zone);
  static void resetLocalTimeZone();

 private:
  constexpr DateTime(std::int64_t micros, Kind kind) : micros_(micros), kind_(kind) {}
  std::int64_t wallMicros() const;

  std::int64_t micros_ = 0;
  Kind kind_ = Kind::Utc;
};

// Installs a local zone for the life of the object (tests).
class ScopedLocalTimeZone {
 public:
  explicit ScopedLocalTimeZone(const QTimeZone& zone) { DateTime::setLocalTimeZone(zone); }
  explicit ScopedLocalTimeZone(int fixedOffsetSeconds);
  ~ScopedLocalTimeZone() { DateTime::resetLocalTimeZone(); }
  ScopedLocalTimeZone(const ScopedLocalTimeZone&) = delete;
  ScopedLocalTimeZone& operator=(const ScopedLocalTimeZone&) = delete;
};

}  // namespace tellwick

template <>
struct std::hash<tellwick::DateTime> {
  std::size_t operator()(const tellwick::DateTime& d) const noexcept { return d.hash(); }
};
