/*
 * Connects one editor screen to the GrammarBloc by filling in the hooks of EditorWritingChecks and
 * the grammar source of EditorNeighbours. Toggles, text changes and the card's choices go to the
 * bloc as events. Its states come back through GrammarScreenLink, which refreshes the underlines,
 * shows failure bars and notifies the screen. States are listened to only after attachGrammar has
 * been called.
 */
#include "features/writing_aids/presentation/grammar_checks.h"

#include <QPointer>
#include <QWidget>

#include "core/utils/app_snack_bar.h"
#include "features/editor/presentation/panels/editor_neighbours.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "features/writing_aids/bloc/grammar_bloc.h"
#include "features/writing_aids/presentation/grammar_underline_layer.h"
#include "platform/stream/stream.h"

namespace tellwick::writing_aids {

namespace {

// Reads the bloc's current state on each call and keeps no copy of its own.
class GrammarBlocSource final : public editor::GrammarSource {
 public:
  explicit GrammarBlocSource(std::shared_ptr<GrammarBloc> bloc) : bloc_(std::move(bloc)) {}
  bool isEnabled() const override { return bloc_->state().isEnabled; }
  bool isChecking() const override { return bloc_->state().isChecking; }

 private:
  std::shared_ptr<GrammarBloc> bloc_;
};

using Kind = LanguageToolException::Kind;

// What the bar says for a failure; an offline server and one that does not
// answer read the same, so they share one bar.
QString warningFor(const GrammarState& state, int& group) {
  // A failure that carries no kind is treated as an unreachable server.
  const Kind kind = state.errorKind.value_or(Kind::unreachable);
  if (kind == Kind::unreachable || kind == Kind::timedOut) {
    group = 0;
    return QString::fromLatin1(kGrammarOfflineMessage);
  }
  // The 1 keeps these groups clear of 0, which the two offline kinds share, even for a kind whose
  // value is 0.
  group = 1 + static_cast<int>(kind);
  return state.errorMessage.value_or(QString());
}

// One screen's end of the holder: its layer data, its bars, its listener.
struct GrammarScreenLink {
  std::shared_ptr<GrammarBloc> bloc;
  std::shared_ptr<GrammarHighlightData> highlights = std::make_shared<GrammarHighlightData>();
  QPointer<QWidget> screen;
  std::function<void()> changed;
  std::optional<int> shownGroup;  // the failure kind whose bar was shown, until a check succeeds
  std::shared_ptr<const DocumentTextMap> shownText;
  std::vector<GrammarIssue> shownIssues;
  Subscription subscription;

  void onState(const GrammarState& state) {
    // The text map is compared by pointer: equal issues on a newly checked text must still be
    // handed over, because their offsets belong to that text.
    if (state.issues != shownIssues || state.checkedText != shownText) {
      shownIssues = state.issues;
      shownText = state.checkedText;
      highlights->setIssues(state.issues, state.checkedText);
      if (state.checkedText && !state.errorMessage) shownGroup.reset();
    }
    if (state.errorMessage) {
      int group = 0;
      const QString text = warningFor(state, group);
      // An empty shownGroup differs from any group. After an unreachable server has set it to 0, a
      // timeout is also 0 and stays silent, while another kind shows its bar. Without a screen
      // nothing is recorded, so the bar remains due.
      if (shownGroup != group && screen) {
        shownGroup = group;
        showAppSnackBar(screen, text, SnackBarLevel::warning);
      }
    }
    // Called for every state, since the enabled or checking flag may have changed while the issues
    // did not.
    if (changed) changed();
  }
};

}  // namespace

void wireGrammarChecks(editor::EditorWritingChecks& checks, editor::EditorNeighbours& neighbours,
                       std::shared_ptr<GrammarBloc> bloc, std::shared_ptr<LanguageToolService> service) {
  // Without a bloc the hooks stay as the caller left them.
  if (!bloc) return;
  auto link = std::make_shared<GrammarScreenLink>();
  link->bloc = bloc;
  checks.grammarEnabled = [bloc] { return bloc->state().isEnabled; };
  checks.toggleGrammar = [bloc] { bloc->add(GrammarToggled{}); };
  checks.attachGrammar = [link](editor::EditorWritingChecks::GrammarAttachment attachment) {
    link->screen = attachment.screen;
    link->changed = std::move(attachment.changed);
    link->bloc->setDocumentSource(std::move(attachment.document));
    // The link holds the bloc and the subscription, so a listener owning the link would close a
    // cycle and keep it alive. The screen and its callback are set before listening, ready for the
    // first state.
    GrammarScreenLink* raw = link.get();
    link->subscription = link->bloc->stream().listen([raw](const GrammarState& state) { raw->onState(state); });
  };
  // A keystroke only moves the revision; the text is read when the wait ends.
  checks.grammarDocumentChanged = [bloc, revision = std::make_shared<std::uint64_t>(0)] {
    // The counter sits behind a shared pointer, so copies of this hook go on with one count, and
    // the first change sends 1.
    bloc->add(GrammarTextChanged(++*revision));
  };
  checks.loadGrammarRules = [bloc](const std::string& projectId) { bloc->add(GrammarLoadIgnoredRules(projectId)); };
  if (service) checks.grammarServerHost = [service] { return service->serverHost(); };
  // The card's choices: the editor has applied a replacement itself.
  std::weak_ptr<GrammarBloc> held = bloc;
  // The actions hold the bloc weakly, so highlight data kept by the layer or an open card does not
  // keep it alive.
  link->highlights->setActions({
      .accepted =
          [held](const GrammarIssue& issue, const QString& replacement) {
            if (auto b = held.lock(); b && !b->isClosed()) b->add(GrammarAcceptSuggestion(issue, replacement));
          },
      .ignore =
          [held](const GrammarIssue& issue) {
            if (auto b = held.lock(); b && !b->isClosed()) b->add(GrammarIgnoreIssue(issue));
          },
      .ignoreRule =
          [held](const QString& ruleId) {
            if (auto b = held.lock(); b && !b->isClosed()) b->add(GrammarIgnoreRule(ruleId));
          },
  });
  // Draws from the same highlight data that onState fills, so new issues reach the layer without
  // further wiring.
  checks.grammarLayer = std::make_shared<GrammarUnderlineLayerBuilder>(link->highlights);
  // Moved from here because this is the last use; the hooks above hold their own copies.
  neighbours.grammar = std::make_shared<GrammarBlocSource>(std::move(bloc));
}

}  // namespace tellwick::writing_aids
