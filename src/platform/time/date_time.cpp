/*
 * Turns calendar fields and ISO or SQL text into microseconds since 1970-01-01 UTC and back.
 * Fields and parsed text first become a wall value, the clock reading counted as if it were UTC;
 * utcFromWall or a written offset then makes it an instant. Getters and formatters go the other
 * way: they add the zone offset for a local value and split the sum into fields. The local zone is
 * process-wide state behind a mutex, either an override or the system zone looked up once.
 */
#include "platform/time/date_time.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

namespace tellwick {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

// Rounds down, where / rounds toward zero, so times before 1970 land in the right day:
// floorDiv(-1, 7) is -1 and floorMod(-1, 7) is 6.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

// Proleptic Gregorian calendar <-> days since 1970-01-01.
constexpr std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  // Years run from March here, so January and February belong to the year before and the leap day
  // comes last, where it shifts no other month.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  // Five months from March on have 153 days, and the formula gives the days since 1 March: March
  // 0, April 155 / 5 = 31, May 308 / 5 = 61.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from 0000-03-01 to 1970-01-01. For the latter era is 4 and doe 135080,
  // and 584388 + 135080 - 719468 is 0.
  return era * 146097 + doe - 719468;
}

struct Civil {
  std::int64_t year;
  int month;
  int day;
};

constexpr Civil civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last term counts only on the final day of
  // the 400 years: 146096 - 100 + 4 - 1 is 145999 and gives 399, where without it the result would
  // be 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

constexpr bool isLeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr int daysInMonth(std::int64_t y, int m) {
  constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

std::int64_t wallFromFields(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                            std::int64_t minute, std::int64_t second, std::int64_t milli, std::int64_t micro) {
  // The year must take the overflow before month is reduced: month 13 of 2023 becomes January
  // 2024, month 0 December 2022.
  year += floorDiv(month - 1, 12);
  month = floorMod(month - 1, 12) + 1;
  // Days and times are added on, so they carry as well: 31 April becomes 1 May, and hour 24 is
  // midnight of the next day.
  const std::int64_t days = daysFromCivil(year, static_cast<int>(month), 1) + (day - 1);
  return days * kMicrosPerDay + ((hour * 60 + minute) * 60 + second) * kMicrosPerSecond + milli * 1000 + micro;
}

// --- the local zone -------------------------------------------------------

std::mutex& zoneMutex() {
  static std::mutex m;
  return m;
}

// Touch this only with zoneMutex held; an empty pointer means the system zone applies.
std::shared_ptr<const QTimeZone>& zoneOverride() {
  static std::shared_ptr<const QTimeZone> zone;
  return zone;
}

std::shared_ptr<const QTimeZone> currentZone() {
  {
    // The caller gets a shared pointer of its own, so the zone stays alive while in use even if
    // another thread replaces the override.
    std::lock_guard lock(zoneMutex());
    if (auto zone = zoneOverride()) return zone;
  }
  // Looked up once: asking the system on every conversion is slow.
  static const auto system = std::make_shared<const QTimeZone>(QTimeZone::systemTimeZone());
  return system;
}

int offsetAt(const QTimeZone& zone, std::int64_t utcMicros) {
  const auto dt = QDateTime::fromMSecsSinceEpoch(floorDiv(utcMicros, 1000), Qt::UTC);
  return zone.offsetFromUtc(dt);
}

// The instant whose local wall clock reads `wall` (microseconds counted as if
// the wall clock were UTC).
std::int64_t utcFromWall(std::int64_t wall) {
  const auto zone = currentZone();
  // Zone transitions are far less than a day apart from their neighbours, so
  // the offsets a day either side are the only candidates.
  const int before = offsetAt(*zone, wall - kMicrosPerDay);
  const int after = offsetAt(*zone, wall + kMicrosPerDay);
  std::optional<std::int64_t> best;
  // An offset counts only if the zone has it at the instant it leads to. When +2 h goes to +1 h at
  // 01:00 UTC, 02:30 occurs twice, at 00:30 and 01:30 UTC, and the earlier is taken. When +1 h
  // goes to +2 h at 01:00 UTC, 02:30 is skipped and neither offset fits; the fallback gives 01:30
  // UTC, which reads 03:30.
  for (const int offset : {before, after}) {
    const std::int64_t candidate = wall - offset * kMicrosPerSecond;
    if (offsetAt(*zone, candidate) == offset && (!best || candidate < *best)) best = candidate;
  }
  // A skipped wall time: keep the offset from before the jump, which moves it on.
  return best ? *best : wall - before * kMicrosPerSecond;
}

// --- text helpers ---------------------------------------------------------

void appendPadded(std::string& out, std::int64_t value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
  out += buf;
}

void appendYear(std::string& out, std::int64_t year) {
  if (year >= 0 && year <= 9999) {
    appendPadded(out, year, 4);
  } else {
    // Outside 0 to 9999 the year has a sign and at least six digits: 10000 gives +010000 and -1
    // gives -000001.
    out += year < 0 ? '-' : '+';
    appendPadded(out, year < 0 ? -year : year, 6);
  }
}

// "2024-03-01" + separator + "08:30:00.000" (+ "123" when microseconds are set).
std::string formatWall(std::int64_t wall, char separator) {
  const std::int64_t days = floorDiv(wall, kMicrosPerDay);
  // As days is rounded down, inDay is never negative: wall -1 is day -1 at 23:59:59.999999.
  const std::int64_t inDay = wall - days * kMicrosPerDay;
  const Civil c = civilFromDays(days);
  std::string out;
  out.reserve(32);
  appendYear(out, c.year);
  out += '-';
  appendPadded(out, c.month, 2);
  out += '-';
  appendPadded(out, c.day, 2);
  out += separator;
  const std::int64_t seconds = inDay / kMicrosPerSecond;
  appendPadded(out, seconds / 3600, 2);
  out += ':';
  appendPadded(out, seconds / 60 % 60, 2);
  out += ':';
  appendPadded(out, seconds % 60, 2);
  out += '.';
  const std::int64_t fraction = inDay % kMicrosPerSecond;
  appendPadded(out, fraction / 1000, 3);
  if (fraction % 1000 != 0) appendPadded(out, fraction % 1000, 3);
  return out;
}

std::string formatOffset(int offsetSeconds) {
  std::string out(1, offsetSeconds < 0 ? '-' : '+');
  const int abs = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  appendPadded(out, abs / 3600, 2);
  out += ':';
  appendPadded(out, abs / 60 % 60, 2);
  if (abs % 60 != 0) {
    out += ':';
    appendPadded(out, abs % 60, 2);
  }
  return out;
}

// At the end peek gives a null character, so take fails there. digits moves on only when it
// succeeds; skip checks nothing, so callers must peek first.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  bool peekDigit() const { return !atEnd() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // Exactly `count` digits.
  std::optional<int> digits(int count) {
    if (pos_ + count > text_.size()) return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
      const char c = text_[pos_ + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    pos_ += count;
    return value;
  }
  std::size_t pos() const { return pos_; }
  void skip() { ++pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

struct Parsed {
  std::int64_t wall = 0;             // the written wall clock, as if UTC
  bool hasTime = false;
  enum class Zone { None, Z, Offset } zone = Zone::None;
  int offsetSeconds = 0;
};

std::optional<Parsed> parseText(std::string_view text) {
  Cursor in(text);
  Parsed out;

  int sign = 1;
  if (in.take('-')) sign = -1;
  else in.take('+');
  const std::size_t yearStart = in.pos();
  std::int64_t year = 0;
  // Takes at most six digits, so a date without hyphens is refused: 20240301 reads as year 202403
  // and then lacks its hyphen.
  while (in.peekDigit() && in.pos() - yearStart < 6) {
    year = year * 10 + (in.peek() - '0');
    in.skip();
  }
  if (in.pos() - yearStart < 4) return std::nullopt;
  year *= sign;
  // Beyond these years the instant's microseconds overflow 64 bits.
  if (year < -271820 || year > 275759) return std::nullopt;
  if (!in.take('-')) return std::nullopt;
  const auto month = in.digits(2);
  if (!month || !in.take('-')) return std::nullopt;
  const auto day = in.digits(2);
  // The month must pass its range test before daysInMonth uses it as a table index.
  if (!day || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(year, *month)) return std::nullopt;

  int hour = 0, minute = 0, second = 0;
  std::int64_t fractionMicros = 0;
  if ((in.peek() == 'T' || in.peek() == 't' || in.peek() == ' ')) {
    in.skip();
    const auto h = in.digits(2);
    if (!h || *h > 23) return std::nullopt;
    hour = *h;
    out.hasTime = true;
    const bool colon = in.take(':');
    // Minutes, seconds and the colons may be left out, so 08, 0830 and 08:30 all pass, but a colon
    // must be followed by digits.
    if (in.peekDigit()) {
      const auto m = in.digits(2);
      if (!m || *m > 59) return std::nullopt;
      minute = *m;
      const bool colon2 = in.take(':');
      if (in.peekDigit()) {
        const auto s = in.digits(2);
        if (!s || *s > 59) return std::nullopt;
        second = *s;
        if (in.take('.') || in.take(',')) {
          if (!in.peekDigit()) return std::nullopt;
          // Short fractions are filled with zeros and digits past the sixth are cut, not rounded:
          // .5 becomes 500000, .1234567 becomes 123456.
          int used = 0;
          while (in.peekDigit()) {
            if (used < 6) {
              fractionMicros = fractionMicros * 10 + (in.peek() - '0');
              ++used;
            }
            in.skip();
          }
          while (used++ < 6) fractionMicros *= 10;
        }
      } else if (colon2) {
        return std::nullopt;
      }
    } else if (colon) {
      return std::nullopt;
    }
  }
  out.wall = wallFromFields(year, *month, *day, hour, minute, second, 0, fractionMicros);

  if (in.atEnd()) return out;
  // A zone is read only after a time of day: "2024-03-01" must never look
  // like "2024-03" at offset -01.
  if (!out.hasTime) return std::nullopt;
  if (in.take('Z') || in.take('z')) {
    out.zone = Parsed::Zone::Z;
  } else {
    // toSqlText writes a space before the offset, so one is accepted here.
    in.take(' ');
    int offsetSign = 0;
    if (in.take('+')) offsetSign = 1;
    else if (in.take('-')) offsetSign = -1;
    else return std::nullopt;
    const auto oh = in.digits(2);
    if (!oh || *oh > 23) return std::nullopt;
    int om = 0;
    const bool colon = in.take(':');
    if (in.peekDigit()) {
      const auto m = in.digits(2);
      if (!m || *m > 59) return std::nullopt;
      om = *m;
    } else if (colon) {
      return std::nullopt;
    }
    out.zone = Parsed::Zone::Offset;
    out.offsetSeconds = offsetSign * (*oh * 3600 + om * 60);
  }
  if (!in.atEnd()) return std::nullopt;
  return out;
}

}  // namespace

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       int microsecond) {
  return DateTime(wallFromFields(year, month, day, hour, minute, second, millisecond, microsecond), Kind::Utc);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int millisecond,
                         int microsecond) {
  const std::int64_t wall = wallFromFields(year, month, day, hour, minute, second, millisecond, microsecond);
  return DateTime(utcFromWall(wall), Kind::Local);
}

DateTime DateTime::nowUtc() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return DateTime(std::chrono::duration_cast<Duration>(since).count(), Kind::Utc);
}

DateTime DateTime::now() { return nowUtc().toLocal(); }

int DateTime::utcOffsetSeconds() const {
  if (isUtc()) return 0;
  // The zone is looked up on each call, so after a zone change a local value shows another clock
  // reading for the same instant.
  return offsetAt(*currentZone(), micros_);
}

std::int64_t DateTime::wallMicros() const {
  return micros_ + static_cast<std::int64_t>(utcOffsetSeconds()) * kMicrosPerSecond;
}

int DateTime::year() const { return static_cast<int>(civilFromDays(floorDiv(wallMicros(), kMicrosPerDay)).year); }
int DateTime::month() const { return civilFromDays(floorDiv(wallMicros(), kMicrosPerDay)).month; }
int DateTime::day() const { return civilFromDays(floorDiv(wallMicros(), kMicrosPerDay)).day; }
int DateTime::hour() const { return static_cast<int>(floorMod(wallMicros(), kMicrosPerDay) / (3600 * kMicrosPerSecond)); }
int DateTime::minute() const { return static_cast<int>(floorMod(wallMicros(), 3600 * kMicrosPerSecond) / (60 * kMicrosPerSecond)); }
int DateTime::second() const { return static_cast<int>(floorMod(wallMicros(), 60 * kMicrosPerSecond) / kMicrosPerSecond); }
int DateTime::millisecond() const { return static_cast<int>(floorMod(wallMicros(), kMicrosPerSecond) / 1000); }
int DateTime::microsecond() const { return static_cast<int>(floorMod(wallMicros(), 1000)); }
// Monday is 1 and Sunday 7. Rounding down keeps this right before 1970: day -4 gives floorMod(-1,
// 7) + 1 = 7, a Sunday.
int DateTime::weekday() const {
  // 1970-01-01 was a Thursday (4).
  return static_cast<int>(floorMod(floorDiv(wallMicros(), kMicrosPerDay) + 3, 7)) + 1;
}

std::size_t DateTime::hash() const {
  const std::size_t h = std::hash<std::int64_t>{}(micros_);
  return h ^ (static_cast<std::size_t>(kind_) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

std::string DateTime::toIso8601() const {
  if (isUtc()) return formatWall(micros_, 'T') + 'Z';
  // One lookup serves both the clock reading and the suffix, so the two agree even if the zone is
  // changed meanwhile.
  const int offset = utcOffsetSeconds();
  return formatWall(micros_ + offset * kMicrosPerSecond, 'T') + formatOffset(offset);
}

std::string DateTime::toLocalIso8601() const { return formatWall(toLocal().wallMicros(), 'T'); }

std::optional<DateTime> DateTime::parseIso8601(std::string_view text) {
  const auto parsed = parseText(text);
  if (!parsed) return std::nullopt;
  switch (parsed->zone) {
    case Parsed::Zone::None:
      return DateTime(utcFromWall(parsed->wall), Kind::Local);
    case Parsed::Zone::Z:
      return DateTime(parsed->wall, Kind::Utc);
    case Parsed::Zone::Offset:
      // The written offset is used up here and the result is UTC: 08:30+01:00 becomes 07:30 UTC.
      return DateTime(parsed->wall - parsed->offsetSeconds * kMicrosPerSecond, Kind::Utc);
  }
  return std::nullopt;
}

Result<std::string, DateTimeError> DateTime::toSqlText() const {
  if (isUtc()) return formatWall(micros_, 'T') + 'Z';
  const int offset = utcOffsetSeconds();
  // Only whole minutes pass: formatOffset would add seconds, which parseText does not accept in an
  // offset.
  if (offset % 60 != 0) {
    return fail(DateTimeError{"Cannot be mapped to SQL: Invalid UTC offset " + formatOffset(offset)});
  }
  return formatWall(micros_ + offset * kMicrosPerSecond, 'T') + ' ' + formatOffset(offset);
}

std::optional<DateTime> DateTime::fromSqlText(std::string_view text) {
  const auto parsed = parseText(text);
  if (!parsed) return std::nullopt;
  // Unlike in parseIso8601, an offset makes a local value and a missing zone means UTC. toSqlText
  // writes an offset only for local values, so the kind survives the round trip.
  if (parsed->zone == Parsed::Zone::Offset) {
    return DateTime(parsed->wall - parsed->offsetSeconds * kMicrosPerSecond, Kind::Local);
  }
  return DateTime(parsed->wall, Kind::Utc);
}

std::string DateTime::toString() const {
  if (isUtc()) return formatWall(micros_, ' ') + 'Z';
  return formatWall(wallMicros(), ' ');
}

void DateTime::setLocalTimeZone(const QTimeZone& zone) {
  auto copy = std::make_shared<const QTimeZone>(zone);
  std::lock_guard lock(zoneMutex());
  zoneOverride() = std::move(copy);
}

// Later lookups fall back to the system zone kept by currentZone, which is not read anew.
void DateTime::resetLocalTimeZone() {
  std::lock_guard lock(zoneMutex());
  zoneOverride().reset();
}

ScopedLocalTimeZone::ScopedLocalTimeZone(int fixedOffsetSeconds) {
  DateTime::setLocalTimeZone(QTimeZone(fixedOffsetSeconds));
}

}  // namespace tellwick
