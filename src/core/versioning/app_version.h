#pragma once

// A release number of three integers, ordered numerically (1.10.0 > 1.9.9).

#include <QString>
#include <compare>
#include <cstddef>
#include <functional>
#include <optional>

#include "platform/result/result.h"

namespace tellwick {

// Text that does not read as three dotted integers.
struct VersionFormatError {
  QString message;  // Invalid version format: "<text>"
};

class AppVersion {
 public:
  constexpr AppVersion(int major, int minor, int patch) : major_(major), minor_(minor), patch_(patch) {}

  // Exactly three parts split at ".", each a decimal integer with an optional
  // sign. Surrounding white space is not accepted.
  [[nodiscard]] static Result<AppVersion, VersionFormatError> parse(const QString& text);
  static std::optional<AppVersion> tryParse(const QString& text);

  // The running build's version.
  static const AppVersion& current();

  constexpr int major() const { return major_; }
  constexpr int minor() const { return minor_; }
  constexpr int patch() const { return patch_; }

  // Negative, zero or positive, comparing major, then minor, then patch.
  int compareTo(const AppVersion& other) const;

  // "1.2.0": decimal numbers without leading zeros.
  QString toString() const;

  friend constexpr bool operator==(const AppVersion&, const AppVersion&) = default;
  friend constexpr std::strong_ordering operator<=>(const AppVersion&, const AppVersion&) = default;

 private:
  int major_;
  int minor_;
  int patch_;
};

size_t qHash(const AppVersion& version, size_t seed = 0) noexcept;

}  // namespace tellwick

template <>
struct std::hash<tellwick::AppVersion> {
  size_t operator()(const tellwick::AppVersion& version) const noexcept { return tellwick::qHash(version); }
};
