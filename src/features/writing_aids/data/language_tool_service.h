#pragma once

// The grammar check against a LanguageTool server (its v2 API, without an
// account): one form-encoded POST to "<base>/check" per call, at most 20 calls
// a fixed 60-second window, and the reply's matches as GrammarIssues.
//
// The base address is the preference "grammar_server_url" (the public server
// when unset). It must be https, except on this computer, so that a text never
// travels in the clear to another machine. Nothing of the text or the reply
// body is logged.

#include <QFuture>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "features/writing_aids/domain/grammar_issue.h"
#include "platform/result/result.h"

class QNetworkAccessManager;

namespace tellwick {
class PreferenceStore;
class TimerSource;
}  // namespace tellwick

namespace tellwick::writing_aids {

inline constexpr char kGrammarServerUrlKey[] = "grammar_server_url";
inline constexpr char kDefaultGrammarServerUrl[] = "https://api.languagetool.org/v2";
inline constexpr char kRateLimitMessage[] = "Rate limit exceeded (20 req/min). Please wait before checking again.";

// Why a check failed, with the text the writer reads.
struct LanguageToolException {
  enum class Kind {
    rateLimited,     // refused here, nothing sent
    apiError,        // a reply other than 200
    tooLong,         // the server refused the text's size
    unreachable,     // no connection, refused, closed
    timedOut,        // no complete reply within the time limit
    unreadableReply, // not JSON, or a match without its fields
    badAddress,      // the server address is no web address
    insecureAddress, // http to another machine
  };
  Kind kind = Kind::unreachable;
  QString message;
  int status = 0;  // of the reply, when there was one

  // The rate limit's and the server's own messages are shown as they are;
  // any other reads "Grammar check failed: <message>".
  bool isServiceMessage() const {
    return kind == Kind::rateLimited || kind == Kind::apiError || kind == Kind::tooLong;
  }
  friend bool operator==(const LanguageToolException&, const LanguageToolException&) = default;
};

using GrammarCheckResult = Result<std::vector<GrammarIssue>, LanguageToolException>;

// What the public server says of its limits, shown after a size refusal.
inline constexpr char kTextTooLongSentence[] =
    "This document is too long for the grammar server to check at once (the public server takes at most 20 KB of "
    "text).";

struct LanguageToolServiceOptions {
  std::shared_ptr<PreferenceStore> preferences;  // none: the public server
  std::shared_ptr<TimerSource> clock;            // the rate window's; none: a steady clock
  int transferTimeoutMs = 30'000;
};

class LanguageToolService {
 public:
  static constexpr int kRateLimitRequests = 20;
  static constexpr int kRateWindowSeconds = 60;
    // A reply beyond this is no check result.
  static constexpr qint64 kMaxReplyBytes = 32LL * 1024 * 1024;

  using Options = LanguageToolServiceOptions;

  explicit LanguageToolService(Options options = {});
  ~LanguageToolService();
  LanguageToolService(const LanguageToolService&) = delete;
  LanguageToolService& operator=(const LanguageToolService&) = delete;

  // The issues of `text` in reply order. A blank text gives none at once and
  // touches nothing. Cancelling the returned future closes the connection;
  // nothing is reported for it then.
  [[nodiscard]] QFuture<GrammarCheckResult> check(const QString& text, const QString& language,
                                                  const QStringList& disabledRules);

  // The configured base address (the default when unset or not a text).
  QString baseAddress() const { return configuredAddress(options_.preferences.get()); }
  static QString configuredAddress(const PreferenceStore* preferences);
  // Its host, for the privacy notice.
  QString serverHost() const;

  // Empty when `address` may be used; else why not (the writer's words).
  static std::optional<LanguageToolException> checkAddress(const QString& address);

 private:
  std::optional<LanguageToolException> enforceRateLimit();

  Options options_;
  std::unique_ptr<QNetworkAccessManager> network_;
  int requestsInWindow_ = 0;
  qint64 windowStartMs_ = 0;
};

}  // namespace tellwick::writing_aids
