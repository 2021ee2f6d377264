/*
 * Turns raw provider and network errors into text a writer can read. friendlyErrorMessage searches
 * a table of known fragments and returns the fixed sentence of the first row that matches; other
 * texts lose their exception prefix and go through cleanErrorText, which the chat's logging also
 * uses. A spent budget is recognised by the error's kind, not its wording, and has its own message
 * with the reset date.
 */
#include "features/ai/bloc/ai_chat_bloc.h"

#include <QRegularExpression>
#include <array>

#include "features/ai/domain/providers/ai_provider.h"
#include "platform/log/redact.h"

namespace tellwick::ai {

namespace {

// One needle found anywhere in the error is enough to choose the text.
struct FriendlyRow {
  std::vector<const char*> needles;
  const char* text;
};

const std::array<FriendlyRow, 3>& friendlyRows() {
  static const std::array<FriendlyRow, 3> rows{{
      {{"SocketException", "Connection refused", "Connection reset", "No route to host", "Network is unreachable"},
       "Could not reach the AI service. Check your internet connection and try again."},
      {{"TimeoutException", "timed out"},
       "The AI service took too long to respond. Try again, or reduce the amount of context (characters, "
       "locations, etc.) to speed things up."},
      {{"HandshakeException", "CERTIFICATE"}, "Secure connection failed. Check your network settings and try again."},
  }};
  return rows;
}

// Removes the first occurrence only, wherever it stands; a text without it is unchanged.
void eraseFirst(std::string& text, const std::string& what) {
  if (const auto at = text.find(what); at != std::string::npos) text.erase(at, what.size());
}

}  // namespace

QString cleanErrorText(const QString& text) {
  // An address keeps its scheme, host and path; a query may carry a key.
  static const QRegularExpression query(QStringLiteral(R"((\b[A-Za-z][A-Za-z0-9+.-]*://[^\s?#"'<>]*)\?[^\s#"'<>]*)"));
  QString cleaned = text;
  // Only the query goes: "?key=1#part" after a path leaves "#part".
  cleaned.replace(query, QStringLiteral("\\1"));
  return redactSecrets(cleaned);
}

std::string friendlyErrorMessage(const std::string& error) {
  // Row order decides: "Connection reset, timed out" gets the connection text. Matching is
  // case-sensitive.
  for (const FriendlyRow& row : friendlyRows()) {
    for (const char* needle : row.needles) {
      if (error.find(needle) != std::string::npos) return row.text;
    }
  }
  std::string text = error;
  eraseFirst(text, "Exception: ");
  eraseFirst(text, "exception: ");
  return cleanErrorText(QString::fromStdString(text)).toStdString();
}

bool isBudgetFailure(const AiProviderError& error) {
  return error.kind == AiErrorKind::budgetExhausted;
}

std::string budgetExhaustedMessage(const QString& resetDateLabel) {
  return "Your monthly AI budget has been used up. Set up your own API key in AI Settings for unlimited access, or "
         "wait for your budget to reset on " +
         resetDateLabel.toStdString() + ".";
}

}  // namespace tellwick::ai
