/*
 * Runs a grammar check as a chain: a text change notes its time and starts one timer, the timer
 * adds GrammarCheckRequested, and that handler reads the document, calls the service and applies
 * the reply in a continuation. wait_ holds the timer, lastSentText_ blocks a repeat of the same
 * text, and sentChecks_ and appliedCheck_ number the calls so that replies can be put in order.
 * Handlers copy the state, change the copy and emit it. Until setDocumentSource() has been called,
 * a request ends without sending anything.
 */
#include "features/writing_aids/bloc/grammar_bloc.h"

#include <algorithm>

#include "brava_editor/core/document.h"
#include "platform/prefs/preference_store.h"
#include "platform/state/continue_in.h"
#include "platform/time/timer_source.h"

namespace tellwick::writing_aids {

namespace {

// The project's id ends the key, so ignored rules and the switch are kept per project, while the
// language has one key for all projects.
std::string ignoredKey(const std::string& projectId) { return kGrammarIgnoredPrefix + projectId; }
std::string enabledKey(const std::string& projectId) { return kGrammarEnabledPrefix + projectId; }

}  // namespace

// The length case is tested before isServiceMessage(), so its extra sentence is added even when
// the error also counts as a service message.
QString GrammarBloc::messageFor(const LanguageToolException& error) {
  if (error.kind == LanguageToolException::Kind::tooLong) {
    return error.message + QLatin1Char(' ') + QString::fromLatin1(kTextTooLongSentence);
  }
  if (error.isServiceMessage()) return error.message;
  return QString::fromLatin1(kGrammarFailedPrefix) + error.message;
}

GrammarBloc::GrammarBloc(std::shared_ptr<LanguageToolService> service, std::shared_ptr<PreferenceStore> preferences,
                         std::shared_ptr<TimerSource> timers)
    : Bloc(GrammarState{}),
      service_(std::move(service)),
      preferences_(std::move(preferences)),
      timers_(timers ? std::move(timers) : makeQtTimerSource()) {
  on<GrammarTextChanged>([this](const GrammarTextChanged&, Emitter<GrammarState>&) {
    if (!state().isEnabled) return;
    // One wait at a time, kWaitMs from the last change. A change while it
    // runs only moves its end (every letter would make a timer anew): when
    // it comes due early, it waits on for what is left.
    lastChangeMs_ = timers_->nowMs();
    if (!wait_) waitFor(kWaitMs);
  });

  // Concurrent, so that a new request can start, and abort the older call, while that call still
  // waits for its reply.
  onConcurrent<GrammarCheckRequested>(
      [this](const GrammarCheckRequested&, Emitter<GrammarState>& emitter) { return onCheckRequested(emitter); });

  on<GrammarToggled>([this](const GrammarToggled&, Emitter<GrammarState>& emitter) {
    GrammarState next = state();
    next.errorMessage.reset();
    next.errorKind.reset();
    next.isEnabled = !next.isEnabled;
    // Before a project is loaded there is no key to store under, so the switch then lives only in
    // the state.
    if (preferences_ && next.projectId) (void)preferences_->setBool(enabledKey(*next.projectId), next.isEnabled);
    if (next.isEnabled) {
      emitter(std::move(next));
      checkAgainAfterPause();
      return;
    }
    // With the check off, text changes are ignored, so kept issues would soon point at the wrong
    // places; the timer, the open call and the results all go.
    wait_.reset();
    abortPending();
    next.issues.clear();
    next.checkedText.reset();
    next.isChecking = false;
    emitter(std::move(next));
  });

  on<GrammarLoadIgnoredRules>([this](const GrammarLoadIgnoredRules& event, Emitter<GrammarState>& emitter) {
    GrammarState next = state();
    next.projectId = event.projectId;
    if (preferences_) {
      const auto rules = preferences_->getStringList(ignoredKey(event.projectId));
      const auto language = preferences_->getString(kGrammarLanguageKey);
      const auto failed = [](const auto& read) {
        return !read.ok() && read.error().kind != PreferenceErrorKind::typeMismatch;
      };
      const auto enabled = preferences_->getBool(enabledKey(event.projectId));
      // Without a stored switch the current one stays, so a toggle made before the load survives.
      if (enabled.ok() && enabled.value()) next.isEnabled = *enabled.value();
      // One failed read leaves both the rules and the language as they are, so that an error is
      // not taken for an empty setting.
      if (!failed(rules) && !failed(language)) {
        // A value of another type counts as absent.
        next.ignoredRules.clear();
        if (rules.ok() && rules.value()) {
          for (const std::string& id : *rules.value()) next.ignoredRules.append(QString::fromStdString(id));
        }
        next.language = QStringLiteral("auto");
        if (language.ok() && language.value() && !language.value()->empty()) {
          next.language = QString::fromStdString(*language.value());
        }
      }
    } else {
      next.ignoredRules.clear();
      next.language = QStringLiteral("auto");
    }
    // Worked out before next is moved from below. Loading the same settings again gives an equal
    // state and starts no check.
    const bool check = next.isEnabled && next != state();
    if (!next.isEnabled) {
      wait_.reset();
      abortPending();
      next.issues.clear();
      next.checkedText.reset();
      next.isChecking = false;
    }
    emitter(std::move(next));
    if (check) checkAgainAfterPause();
  });

  on<GrammarIgnoreIssue>([this](const GrammarIgnoreIssue& event, Emitter<GrammarState>& emitter) {
    GrammarState next = state();
    // Found by value, so an issue that a newer check has dropped or changed is no longer there and
    // the event does nothing.
    const auto found = std::find(next.issues.begin(), next.issues.end(), event.issue);
    if (found == next.issues.end()) return;
    // The key has to be built before erase(), which invalidates found.
    ignoredOccurrences_.insert(occurrenceKey(*found, next.checkedText.get()));
    next.issues.erase(found);
    emitter(std::move(next));
  });

  on<GrammarAcceptSuggestion>([this](const GrammarAcceptSuggestion& event, Emitter<GrammarState>& emitter) {
    GrammarState next = state();
    const auto found = std::find(next.issues.begin(), next.issues.end(), event.issue);
    if (found == next.issues.end()) return;
    next.issues.erase(found);
    // Undone, the text comes back without its issue: it is checked again.
    lastSentText_.clear();
    emitter(std::move(next));
  });

  on<GrammarIgnoreRule>([this](const GrammarIgnoreRule& event, Emitter<GrammarState>& emitter) {
    GrammarState next = state();
    // An empty id would match every issue that carries no rule id and hide them together.
    if (event.ruleId.isEmpty() || next.ignoredRules.contains(event.ruleId)) return;
    next.ignoredRules.append(event.ruleId);
    std::erase_if(next.issues, [&](const GrammarIssue& issue) { return issue.ruleId == event.ruleId; });
    if (preferences_ && next.projectId) {
      std::vector<std::string> ids;
      for (const QString& id : next.ignoredRules) ids.push_back(id.toStdString());
      (void)preferences_->setStringList(ignoredKey(*next.projectId), std::move(ids));
    }
    // The rule's absence changes what a check of the same text answers.
    lastSentText_.clear();
    emitter(std::move(next));
  });

  on<GrammarLanguageChanged>([this](const GrammarLanguageChanged& event, Emitter<GrammarState>& emitter) {
    GrammarState next = state();
    const QString language = event.language.trimmed().isEmpty() ? QStringLiteral("auto") : event.language.trimmed();
    // Also stops an echo: if the store reports the write below, the watcher adds this event again,
    // and the state emitted before the write already has the language.
    if (language == next.language) return;
    next.language = language;
    emitter(std::move(next));
    if (preferences_) (void)preferences_->setString(kGrammarLanguageKey, language.toStdString());
    if (state().isEnabled) checkAgainAfterPause();
  });

  // A language picked in the settings reaches this screen's next check.
  if (preferences_) {
    // The listener captures this, so onClose() cancels it. A failed read keeps the current
    // language; a removed value is sent as an empty text, which becomes "auto".
    languageWatch_ = preferences_->changes().listen([this](const std::string& key) {
      if (key != kGrammarLanguageKey || isClosed()) return;
      const auto stored = preferences_->getString(kGrammarLanguageKey);
      if (!stored.ok()) return;
      add(GrammarLanguageChanged(stored.value() ? QString::fromStdString(*stored.value()) : QString()));
    });
  }
}

// Forgetting the text sent last lets onCheckRequested() send unchanged text again. A timer already
// running is kept, and the new lastChangeMs_ stretches it to a full pause from now.
void GrammarBloc::checkAgainAfterPause() {
  lastSentText_.clear();
  lastChangeMs_ = timers_->nowMs();
  if (!wait_) waitFor(kWaitMs);
}

QString GrammarBloc::occurrenceKey(const GrammarIssue& issue, const DocumentTextMap* checked) {
  // The flagged words with a little of their surroundings in their own
  // paragraph: an edit elsewhere moves the offsets but keeps the key.
  constexpr int kAround = 24;
  // Stays empty without a checked text; the key is then the rule and the message alone.
  QString around;
  if (checked) {
    const QString& text = checked->text();
    int low = 0;
    int high = static_cast<int>(text.size());
    if (const DocumentTextMap::NodeStart* node = checked->nodeAt(issue.offset)) {
      // Each pair of bounds is built so that the lower never passes the upper, which std::clamp
      // requires.
      low = std::min(node->start, high);
      high = std::clamp(node->start + node->length, low, static_cast<int>(text.size()));
    }
    // For a paragraph at 100 to 114 reading "They was late." with "was" flagged at 105, from is 81
    // raised to 100 and to is 132 lowered to 114, so the key holds "They ", "was" and " late.".
    const int from = std::clamp(issue.offset - kAround, low, std::max(low, high));
    const int to = std::clamp(issue.offset + std::max(issue.length, 0) + kAround, from, std::max(from, high));
    const int start = std::clamp(issue.offset, from, to);
    const int end = std::clamp(issue.offset + std::max(issue.length, 0), start, to);
    // The separators mark where the flagged words begin and end, so another word flagged in the
    // same surroundings gets another key.
    around = text.mid(from, start - from) + QChar(0x1F) + text.mid(start, end - start) + QChar(0x1F) +
             text.mid(end, to - end);
  }
  return issue.ruleId + QChar(0x1E) + issue.message + QChar(0x1E) + around;
}

void GrammarBloc::dropIgnored(std::vector<GrammarIssue>& issues, const DocumentTextMap* checked) const {
  if (ignoredOccurrences_.isEmpty() && state().ignoredRules.isEmpty()) return;
  std::erase_if(issues, [&](const GrammarIssue& issue) {
    // The rules went out with the request, but one may have been ignored while it was open, so
    // they are tested again here.
    return state().ignoredRules.contains(issue.ruleId) || ignoredOccurrences_.contains(occurrenceKey(issue, checked));
  });
}

// Closed here, while this class's onClose() can still be reached and the members it uses still
// exist.
GrammarBloc::~GrammarBloc() { close(); }

void GrammarBloc::waitFor(qint64 ms) {
  wait_ = timers_->startSingleShot(static_cast<int>(ms), [this] {
    if (isClosed()) return;
    // Changes at 0 and 1000 ms: the timer comes due at 1500 with 1000 + 1500 - 1500 = 1000 ms
    // left, waits again and asks for the check at 2500.
    const qint64 left = lastChangeMs_ + kWaitMs - timers_->nowMs();
    if (left > 0) {
      waitFor(left);
      return;
    }
    add(GrammarCheckRequested{});
  });
}

void GrammarBloc::onClose() {
  languageWatch_.cancel();
  wait_.reset();
  abortPending();
}

void GrammarBloc::abortPending() {
  // A reply may already be on its way when this cancels, so the continuation compares check
  // numbers as well.
  if (pending_.isValid() && !pending_.isFinished()) pending_.cancel();
  pending_ = {};
}

QFuture<void> GrammarBloc::onCheckRequested(Emitter<GrammarState> emitter) {
  // The timer that has fired is still held in wait_. It is released ahead of the early returns, or
  // later changes would see a wait running and start none.
  wait_.reset();
  const editor::MutableDocument* document = documentSource_ ? documentSource_() : nullptr;
  if (!state().isEnabled || !document || !service_) return QtFuture::makeReadyFuture();
  // Shared with the continuation, because the reply's offsets count in exactly this text, whatever
  // the writer has typed since; it becomes checkedText.
  auto map = std::make_shared<const DocumentTextMap>(DocumentTextMap::build(*document));
  // An empty page keeps the old issues; the text sent last is not sent again.
  if (map->text().trimmed().isEmpty() || map->text() == lastSentText_) return QtFuture::makeReadyFuture();
  lastSentText_ = map->text();
  abortPending();
  const std::uint64_t number = ++sentChecks_;

  GrammarState checking = state();
  checking.isChecking = true;
  checking.errorMessage.reset();
  checking.errorKind.reset();
  emitter(std::move(checking));

  pending_ = service_->check(map->text(), state().language, state().ignoredRules);
  return continueIn(context(), pending_, [this, emitter, number, map](QFuture<GrammarCheckResult> done) {
    // Aborted for a newer check, or switched off: nothing of it is applied.
    if (done.isCanceled() || done.resultCount() == 0 || isClosed() || !state().isEnabled) return;
    // If check 2 has been applied, a late reply to check 1 stops here.
    if (number < appliedCheck_) return;
    appliedCheck_ = number;
    const GrammarCheckResult& result = done.result();
    GrammarState next = state();
    // A reply to check 1 while sentChecks_ is 2 leaves the state checking, as the newer call is
    // still open.
    next.isChecking = number < sentChecks_;
    if (result.ok()) {
      next.issues = result.value();
      dropIgnored(next.issues, map.get());
      next.checkedText = map;
      next.errorMessage.reset();
      next.errorKind.reset();
    } else {
      // Sent again at the next pause, even unchanged; a text too long for
      // the server only once it has changed.
      if (lastSentText_ == map->text() && result.error().kind != LanguageToolException::Kind::tooLong) {
        // Cleared only while this is still the text sent last; a late failure must not make a
        // newer text go out twice.
        lastSentText_.clear();
      }
      // The issues and checkedText of the last good check stay in place beside the error.
      next.errorMessage = messageFor(result.error());
      next.errorKind = result.error().kind;
    }
    emitter(std::move(next));
  });
}

}  // namespace tellwick::writing_aids
