/*
 * Runs three checks on the open document, each behind its own gate. The consistency check goes
 * through two asynchronous steps, choosing a provider and then asking it, and both failures end in
 * `reportFailure`. The style analysis starts at once and then picks a sheet or a panel to show.
 * Grammar is switched through a notice whose answer is kept in the preferences. Code that runs
 * later holds a weak `alive_` and tests it before using `inputs_`.
 */
#include "features/editor/presentation/screens/controllers/writing_checks_controller.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "core/errors/error_sanitizer.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/modal_layer.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "features/ai/domain/usecases/consistency_check_use_case.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/bloc/editor_state.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "platform/prefs/preference_store.h"
#include "platform/state/continue_in.h"

namespace tellwick::editor {

WritingChecksController::WritingChecksController(Inputs inputs) : inputs_(std::move(inputs)) {}

WritingChecksController::~WritingChecksController() = default;

void WritingChecksController::notice(const QString& text) {
  if (inputs_.notice) inputs_.notice(text);
}

// The provider arrives through a future, so this returns before the check has begun. `beforeCheck`
// runs ahead of the tests, so `loaded` is asked only after it, and it runs even when the check
// then goes no further.
void WritingChecksController::runConsistencyCheck() {
  const std::shared_ptr<EditorWritingChecks> checks = inputs_.checks;
  if (inputs_.beforeCheck) inputs_.beforeCheck();
  if (!inputs_.loaded || !inputs_.loaded() || !checks || !checks->chooseProvider || !checks->consistencyViews) return;
  std::weak_ptr<const int> alive = alive_;
  continueIn(inputs_.host, checks->chooseProvider(),
             [this, alive, checks](QFuture<Result<std::shared_ptr<ai::AiProvider>, QString>> chosen) {
               if (alive.expired()) return;
               std::shared_ptr<ai::AiProvider> provider;
               // Starts as a failure, so a cancelled or empty future is reported without a branch
               // of its own. Only an ok result clears it, and an ok result may still hold a null
               // provider, which leads to the settings instead of an error.
               QString failure = QStringLiteral("the provider could not be chosen");
               if (!chosen.isCanceled() && chosen.resultCount() > 0) {
                 const auto result = chosen.result();
                 if (result.ok()) {
                   provider = result.value();
                   failure.clear();
                 } else {
                   failure = result.error();
                 }
               }
               if (!failure.isEmpty()) return reportFailure(failure);
               if (!provider) {
                 // No AI yet: the settings, then the readiness read again.
                 auto back = [this, alive] {
                   if (!alive.expired() && inputs_.aiSettingsClosed) inputs_.aiSettingsClosed();
                 };
                 if (checks->openAiSettings) {
                   checks->openAiSettings(inputs_.host, back);
                 } else if (inputs_.openAiSettings) {
                   inputs_.openAiSettings(back);
                 }
                 return;
               }
               runWith(std::move(provider));
             });
}

// Relies on `runConsistencyCheck` having found `checks` and `consistencyViews` set. The loaded
// document is asked for again, because it may have changed or gone while the provider was being
// chosen; without one the check ends silently.
void WritingChecksController::runWith(std::shared_ptr<ai::AiProvider> provider) {
  const editing::EditorLoaded* loaded = inputs_.loaded ? inputs_.loaded() : nullptr;
  if (!loaded) return;
  // The text the writer reads, one paragraph a line: the stored JSON's ids and
  // brackets would take the model's share of the document.
  const QString text = DocumentSerializer::extractPlainText(loaded->currentContent);
  const QString title = QString::fromStdString(loaded->document.title);
  const ThemeData theme = inputs_.theme ? inputs_.theme() : ThemeData();
  const std::shared_ptr<ConsistencyCheckPresenter> views = inputs_.checks->consistencyViews;
  // Held weakly because the dialog can be destroyed, for example with its host, before the answer
  // comes.
  QPointer<ModalLayer> running = views->showRunning(inputs_.host, theme);
  const ai::ConsistencyCheckUseCase check(std::move(provider));
  std::weak_ptr<const int> alive = alive_;
  continueIn(inputs_.host, check.execute(text, title),
             [this, alive, running, views](QFuture<Result<std::vector<ai::ConsistencyFinding>, ai::AiProviderError>> done) {
               // Comes before the `alive` test so that the waiting dialog is finished even when
               // the controller has gone.
               if (running) running->finish();
               if (alive.expired()) return;
               if (!done.isCanceled() && done.resultCount() > 0 && done.result().ok()) {
                 // The theme is read afresh, since it may have changed while the check ran.
                 views->showFindings(inputs_.host, done.result().value(), inputs_.theme ? inputs_.theme() : ThemeData());
                 return;
               }
               // A future that finished with a result carries its own error message; one cancelled
               // or left without a result has none to read, so a fixed text stands in.
               const bool answered = !done.isCanceled() && done.resultCount() > 0;
               reportFailure(answered ? done.result().error().message : QStringLiteral("the check was cancelled"));
             });
}

// `notice` gets only the fixed sentence; the underlying error goes to the reportable bar alone.
void WritingChecksController::reportFailure(const QString& error) {
  notice(errorSnackBarText(QStringLiteral("Consistency check failed")));
  showReportableErrorSnackBar(inputs_.host, ErrorInfo(error), QStringLiteral("Consistency check failed"), {});
}

void WritingChecksController::runStyleAnalysis() {
  const std::shared_ptr<EditorWritingChecks> checks = inputs_.checks;
  if (inputs_.beforeCheck) inputs_.beforeCheck();
  const editing::EditorLoaded* loaded = inputs_.loaded ? inputs_.loaded() : nullptr;
  if (!loaded || !checks || !checks->analyzeStyle) return;
  // The content is document JSON even for an empty page: judge by its text.
  if (DocumentSerializer::extractPlainText(loaded->currentContent).trimmed().isEmpty()) {
    const QString text = QStringLiteral("No content to analyze");
    notice(text);
    showAppSnackBar(inputs_.host, text);
    return;
  }
  // The analysis gets the stored content as it is, not the plain text used for the test above.
  checks->analyzeStyle(loaded->currentContent);
  styleAnalysisShown_ = true;
  // Narrow windows follow the analysis in a sheet.
  if (inputs_.styleInSheet && inputs_.styleInSheet() && inputs_.showStyleSheet) {
    inputs_.showStyleSheet();
    return;
  }
  // The panel stays shown on a second run: this is no toggle.
  if (inputs_.openStylePanel) inputs_.openStylePanel();
}

void WritingChecksController::attach(const std::string& projectId) {
  const std::shared_ptr<EditorWritingChecks> checks = inputs_.checks;
  if (!checks) return;
  if (checks->attachGrammar) {
    std::weak_ptr<const int> alive = alive_;
    EditorWritingChecks::GrammarAttachment attachment;
    attachment.screen = inputs_.host;
    // Yields null once the controller is gone or when no document source was given, so whoever
    // calls it must expect null.
    attachment.document = [this, alive]() -> const MutableDocument* {
      return !alive.expired() && inputs_.document ? inputs_.document() : nullptr;
    };
    attachment.changed = [this, alive] {
      if (!alive.expired() && inputs_.grammarChanged) inputs_.grammarChanged();
    };
    checks->attachGrammar(std::move(attachment));
  }
  // The rules are loaded after the attachment is handed over, and also when there is no
  // `attachGrammar` at all.
  if (checks->loadGrammarRules) checks->loadGrammarRules(projectId);
}

void WritingChecksController::contentChanged() {
  const std::shared_ptr<EditorWritingChecks>& checks = inputs_.checks;
  if (checks && checks->grammarDocumentChanged) checks->grammarDocumentChanged();
}

// Turning grammar off needs no consent, so the notice stands only in the way of turning it on.
void WritingChecksController::toggleGrammarWithDisclosure() {
  const std::shared_ptr<EditorWritingChecks> checks = inputs_.checks;
  if (!checks || !checks->toggleGrammar || !checks->grammarEnabled) return;
  if (checks->grammarEnabled()) {
    checks->toggleGrammar();
    return;
  }
  // Consent must be proven: no preference store, a failed read and a value never set all leave
  // this false, and the notice is shown again.
  bool shownBefore = false;
  if (inputs_.preferences) {
    const auto stored = inputs_.preferences->getBool(kGrammarDisclosureShownKey);
    shownBefore = stored.ok() && stored.value().value_or(false);
  }
  if (shownBefore) {
    checks->toggleGrammar();
    return;
  }
  auto* notice = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Grammar Check \u2014 Privacy Notice"),
                                 QStringLiteral("Grammar checking is powered by LanguageTool. Your text will be sent to "
                                                "%1 for processing.\n\nNo account is required and tellwick does not "
                                                "store your text, but please review the LanguageTool privacy policy if "
                                                "you have concerns about sensitive content.")
                                     .arg(checks->grammarServerHost ? checks->grammarServerHost()
                                                                    : QString::fromLatin1(kGrammarServiceHost)),
                                 QMessageBox::NoButton, inputs_.host);
  notice->setObjectName(QStringLiteral("grammarPrivacyNotice"));
  notice->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* enable = notice->addButton(QStringLiteral("Enable"), QMessageBox::AcceptRole);
  notice->setDefaultButton(enable);
  notice->setAttribute(Qt::WA_DeleteOnClose);
  notice->setWindowModality(Qt::WindowModal);
  std::weak_ptr<const int> alive = alive_;
  // `open` does not block, so the answer is handled here. The lambda keeps `checks` alive until
  // the dialog, which deletes itself on close, is gone.
  QObject::connect(notice, &QMessageBox::finished, notice, [this, alive, notice, enable, checks] {
    // A dialog closed any other way counts as no.
    if (alive.expired() || notice->clickedButton() != enable) return;
    // A failed write is ignored: grammar still turns on, and the notice simply returns the next
    // time it is turned on.
    if (inputs_.preferences) (void)inputs_.preferences->setBool(kGrammarDisclosureShownKey, true);
    checks->toggleGrammar();
  });
  notice->open();
}

}  // namespace tellwick::editor
