#pragma once

// The grammar check of one editor screen: switched on or off, the issues of
// the last check, whether one runs, its error, and the project's language and
// ignored rules. A change of the document only restarts a 1500 ms wait; when
// the writer pauses that long, the document's text is read once and sent,
// unless it is the text sent last.
//
// A newer check aborts an older one still open, and a reply older than one
// already applied is dropped, so a slow reply never lands on newer text. A
// failed check forgets its text, so the next pause sends it again; a text the
// server refused as too long waits until it changes.
//
// The switch is kept per project. Once a project's settings are read, on
// switching on and when the language changes (also in the settings, through
// the preference store), the open document is checked after the same pause.

#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/writing_aids/domain/document_text_map.h"
#include "features/writing_aids/domain/grammar_issue.h"
#include "features/writing_aids/data/language_tool_service.h"
#include "platform/state/bloc.h"
#include "platform/stream/stream.h"

namespace tellwick {
class PreferenceStore;
class Timer;
class TimerSource;
}  // namespace tellwick

namespace tellwick::editor {
class MutableDocument;
}

namespace tellwick::writing_aids {

inline constexpr char kGrammarLanguageKey[] = "grammar_language";
inline constexpr char kGrammarIgnoredPrefix[] = "grammar_ignored_";
inline constexpr char kGrammarEnabledPrefix[] = "grammar_enabled_";
inline constexpr char kGrammarFailedPrefix[] = "Grammar check failed: ";

struct GrammarState {
  std::vector<GrammarIssue> issues;
  bool isChecking = false;
  bool isEnabled = false;
  QString language = QStringLiteral("auto");
  QStringList ignoredRules;
  std::optional<std::string> projectId;
  std::optional<QString> errorMessage;
  // The kind of the last failure (with errorMessage), so a view can tell
  // being offline from a refusal.
  std::optional<LanguageToolException::Kind> errorKind;
  // The text the issues' offsets count in, with where each node started.
  std::shared_ptr<const DocumentTextMap> checkedText;

  friend bool operator==(const GrammarState& a, const GrammarState& b) {
    return a.issues == b.issues && a.isChecking == b.isChecking && a.isEnabled == b.isEnabled &&
           a.language == b.language && a.ignoredRules == b.ignoredRules && a.projectId == b.projectId &&
           a.errorMessage == b.errorMessage && a.errorKind == b.errorKind && a.checkedText == b.checkedText;
  }
};

struct GrammarEvent {
  virtual ~GrammarEvent() = default;
};
// The document changed: only its revision travels, never its text.
struct GrammarTextChanged final : GrammarEvent {
  explicit GrammarTextChanged(std::uint64_t revision = 0) : revision(revision) {}
  std::uint64_t revision;
};
struct GrammarToggled final : GrammarEvent {};
struct GrammarLoadIgnoredRules final : GrammarEvent {
  explicit GrammarLoadIgnoredRules(std::string projectId) : projectId(std::move(projectId)) {}
  std::string projectId;
};
// Sent by the holder itself when the wait ends.
struct GrammarCheckRequested final : GrammarEvent {};
// Drops the issue from the list (the editor applies the replacement).
struct GrammarAcceptSuggestion final : GrammarEvent {
  GrammarAcceptSuggestion(GrammarIssue issue, QString replacement)
      : issue(std::move(issue)), replacement(std::move(replacement)) {}
  GrammarIssue issue;
  QString replacement;
};
// Hides this one occurrence for the rest of the session: the same words
// flagged by the same rule in the same surroundings stay hidden in later checks.
struct GrammarIgnoreIssue final : GrammarEvent {
  explicit GrammarIgnoreIssue(GrammarIssue issue) : issue(std::move(issue)) {}
  GrammarIssue issue;
};
// Ignores the rule in this project from now on (stored with the project's id).
struct GrammarIgnoreRule final : GrammarEvent {
  explicit GrammarIgnoreRule(QString ruleId) : ruleId(std::move(ruleId)) {}
  QString ruleId;
};
// Stored as "grammar_language"; the next check sends it.
struct GrammarLanguageChanged final : GrammarEvent {
  explicit GrammarLanguageChanged(QString language) : language(std::move(language)) {}
  QString language;
};

// Reads the open document; null while none is open.
using GrammarDocumentSource = std::function<const editor::MutableDocument*()>;

class GrammarBloc final : public Bloc<GrammarEvent, GrammarState> {
 public:
  static constexpr int kWaitMs = 1500;

  GrammarBloc(std::shared_ptr<LanguageToolService> service, std::shared_ptr<PreferenceStore> preferences,
              std::shared_ptr<TimerSource> timers);
  ~GrammarBloc() override;

  // Where the text comes from when a check is due.
  void setDocumentSource(GrammarDocumentSource source) { documentSource_ = std::move(source); }

  // The text the writer reads in errorMessage.
  static QString messageFor(const LanguageToolException& error);

 protected:
  void onClose() override;

 private:
  QFuture<void> onCheckRequested(Emitter<GrammarState> emitter);
  void abortPending();
  // Starts the wait for a check, `ms` from now.
  void waitFor(qint64 ms);
  // A check of the open document after the pause, even of the text sent last.
  void checkAgainAfterPause();
  // What identifies an occurrence across checks, read in the checked text.
  static QString occurrenceKey(const GrammarIssue& issue, const DocumentTextMap* checked);
  void dropIgnored(std::vector<GrammarIssue>& issues, const DocumentTextMap* checked) const;

  std::shared_ptr<LanguageToolService> service_;
  std::shared_ptr<PreferenceStore> preferences_;
  std::shared_ptr<TimerSource> timers_;
  GrammarDocumentSource documentSource_;
  std::unique_ptr<Timer> wait_;
  qint64 lastChangeMs_ = 0;
  QString lastSentText_;
  std::uint64_t sentChecks_ = 0;
  std::uint64_t appliedCheck_ = 0;
  QFuture<GrammarCheckResult> pending_;
  QSet<QString> ignoredOccurrences_;
  Subscription languageWatch_;
};

}  // namespace tellwick::writing_aids
