/*
 * Checks how an error becomes text fit for the user. Typed, thrown and plain errors go through
 * sanitizeError with and without a fallback, and through sanitizeErrorForDisplay, which gives a
 * sentence in each case.
 */
#include "core/errors/error_sanitizer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tellwick {
namespace {

constexpr char kConnection[] = "Connection error. Check your internet and try again.";
constexpr char kGeneral[] = "Something went wrong. Please try again.";

TEST(ErrorSanitizerTest, AGivenFallbackAlwaysWinsAndOnlyItsAbsenceLetsTheErrorChoose) {
  struct Case {
    const char* name;
    ErrorInfo error;
    // Nothing here means sanitizeError offers no text of its own; the display variant then uses
    // the general sentence.
    std::optional<QString> withoutFallback;
  };
  // The kind of error outranks its wording: a thrown format error that mentions a network gives
  // nothing, while the same word in an untyped error picks the connection sentence. "host" alone
  // is not enough without "lookup".
  const Case cases[] = {
      {"time-out", ErrorInfo::timeout("TimeoutException after 0:00:05"), std::nullopt},
      {"format", ErrorInfo::format("FormatException: Unexpected character"), std::nullopt},
      {"thrown time-out", ErrorInfo(TimeoutError("socket timed out")), std::nullopt},
      {"thrown format error", ErrorInfo(FormatError("bad network xml")), std::nullopt},
      {"socket", ErrorInfo("SocketException: Connection refused"), kConnection},
      {"connection any case", ErrorInfo("CONNECTION reset by peer"), kConnection},
      {"host lookup", ErrorInfo(std::runtime_error("Failed host lookup: 'api.example.org'")), kConnection},
      {"network", ErrorInfo("NetworkError"), kConnection},
      {"plain message", ErrorInfo("Failed to load binder"), kGeneral},
      {"host without lookup", ErrorInfo("host unreachable"), kGeneral},
      {"empty", ErrorInfo(), kGeneral},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sanitizeError(c.error), c.withoutFallback);
    EXPECT_EQ(sanitizeError(c.error, QStringLiteral("Export failed")), "Export failed");
    EXPECT_EQ(sanitizeErrorForDisplay(c.error), c.withoutFallback.value_or(kGeneral));
  }
}

TEST(ErrorSanitizerTest, TheErrorsOwnTextNeverComesThrough) {
  // The word "network" selects the connection sentence, which replaces the input instead of
  // quoting it.
  const QString secretish = QStringLiteral("network: apikey=abc123 at https://x.supabase.co");
  EXPECT_FALSE(sanitizeErrorForDisplay(secretish).contains("abc123"));
}

}  // namespace
}  // namespace tellwick
