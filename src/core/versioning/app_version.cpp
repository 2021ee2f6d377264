/*
 * Reads, compares, prints and hashes three-part versions. All reading goes through parse: tryParse
 * drops its error text, and current() builds the running version with it. compareTo narrows the
 * defaulted ordering to -1, 0 or 1, and the hash takes the same three fields as equality, so equal
 * versions hash alike.
 */
#include "core/versioning/app_version.h"

#include <QHashFunctions>
#include <QStringList>

namespace tellwick {

namespace {

// Takes ASCII digits only. An empty part or a lone sign is refused, so "1..2" fails on its middle
// part.
bool isSignedDecimal(const QString& part) {
  qsizetype i = 0;
  if (i < part.size() && (part[i] == u'+' || part[i] == u'-')) ++i;
  if (i == part.size()) return false;
  for (; i < part.size(); ++i) {
    if (part[i] < u'0' || part[i] > u'9') return false;
  }
  return true;
}

}  // namespace

Result<AppVersion, VersionFormatError> AppVersion::parse(const QString& text) {
  const auto formatError = [&] {
    return fail(VersionFormatError{QStringLiteral("Invalid version format: \"%1\"").arg(text)});
  };
  const QStringList parts = text.split(u'.');
  if (parts.size() != 3) return formatError();
  int numbers[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    // toInt alone would also take surrounding spaces.
    numbers[i] = isSignedDecimal(parts[i]) ? parts[i].toInt(&ok, 10) : 0;
    // Catches a refused part, where ok was never set, and a number too large for int, such as
    // 2147483648, where toInt clears it.
    if (!ok) return formatError();
  }
  return AppVersion(numbers[0], numbers[1], numbers[2]);
}

std::optional<AppVersion> AppVersion::tryParse(const QString& text) {
  auto parsed = parse(text);
  if (!parsed) return std::nullopt;
  return *parsed;
}

const AppVersion& AppVersion::current() {
  // Parsed once, on the first call. The literal must stay a text parse accepts, because value() is
  // taken directly.
  static const AppVersion version = parse(QStringLiteral("1.0.0")).value();
  return version;
}

int AppVersion::compareTo(const AppVersion& other) const {
  const auto order = *this <=> other;
  if (order < 0) return -1;
  if (order > 0) return 1;
  return 0;
}

QString AppVersion::toString() const {
  // Prints the numbers, not the text parsed: "+1.02.0" comes back as "1.2.0".
  return QStringLiteral("%1.%2.%3").arg(major_).arg(minor_).arg(patch_);
}

size_t qHash(const AppVersion& version, size_t seed) noexcept {
  return qHashMulti(seed, version.major(), version.minor(), version.patch());
}

}  // namespace tellwick
