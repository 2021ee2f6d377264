// The editor screen's writing checks: the AI consistency check, the style
// analysis and grammar checking behind its one-time privacy notice. The
// checking itself is done by the parts behind EditorWritingChecks.

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/errors/error_sanitizer.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/presentation/screens/editor_quick_insert.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/quick_insert_controller.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "core/widgets/modal_layer.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "features/ai/domain/usecases/consistency_check_use_case.h"
#include "features/ai/presentation/widgets/consistency_check_loading_dialog.h"
#include "features/ai/presentation/widgets/consistency_results_dialog.h"
#include "platform/prefs/preference_store.h"
#include "platform/state/continue_in.h"

namespace tellwick::editor {

void EditorScreen::runConsistencyCheck() {
  const std::shared_ptr<EditorWritingChecks> checks = services_.writingChecks;
  if (quickInsert_) quickInsert_->collapseFab();
  if (!editorBloc_->loaded() || !checks || !checks->chooseProvider) return;
  continueIn(this, checks->chooseProvider(),
             [this, checks](QFuture<Result<std::shared_ptr<ai::AiProvider>, QString>> chosen) {
               std::shared_ptr<ai::AiProvider> provider;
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
               if (!failure.isEmpty()) return reportConsistencyFailure(failure);
               if (!provider) {
                 // No AI yet: the settings, then the readiness read again.
                 std::weak_ptr<const int> alive = alive_;
                 auto back = [this, alive] {
                   if (!alive.expired()) checkAiConfigured();
                 };
                 if (checks->openAiSettings) {
                   checks->openAiSettings(this, back);
                 } else {
                   openAiSettings(back);
                 }
                 return;
               }
               runConsistencyCheckWith(std::move(provider));
             });
}

void EditorScreen::runConsistencyCheckWith(std::shared_ptr<ai::AiProvider> provider) {
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (!loaded) return;
  // The text the writer reads, one paragraph a line: the stored JSON's ids and
  // brackets would take the model's share of the document.
  const QString text = DocumentSerializer::extractPlainText(loaded->currentContent);
  const QString title = QString::fromStdString(loaded->document.title);
  QPointer<ModalLayer> running = ai::showConsistencyCheckLoadingDialog(this, theme_);
  const ai::ConsistencyCheckUseCase check(std::move(provider));
  continueIn(this, check.execute(text, title),
             [this, running](QFuture<Result<std::vector<ai::ConsistencyFinding>, ai::AiProviderError>> done) {
               if (running) running->finish();
               if (!done.isCanceled() && done.resultCount() > 0 && done.result().ok()) {
                 ai::showConsistencyResultsDialog(this, done.result().value(), theme_);
                 return;
               }
               const bool answered = !done.isCanceled() && done.resultCount() > 0;
               reportConsistencyFailure(answered ? done.result().error().message
                                                 : QStringLiteral("the check was cancelled"));
             });
}

void EditorScreen::reportConsistencyFailure(const QString& error) {
  lastNotice_ = errorSnackBarText(QStringLiteral("Consistency check failed"));
  showReportableErrorSnackBar(this, ErrorInfo(error), QStringLiteral("Consistency check failed"), {});
}

void EditorScreen::runStyleAnalysis() {
  const std::shared_ptr<EditorWritingChecks> checks = services_.writingChecks;
  if (quickInsert_) quickInsert_->collapseFab();
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (!loaded || !checks || !checks->analyzeStyle) return;
  // The content is document JSON even for an empty page: judge by its text.
  if (DocumentSerializer::extractPlainText(loaded->currentContent).trimmed().isEmpty()) {
    lastNotice_ = QStringLiteral("No content to analyze");
    showAppSnackBar(this, lastNotice_);
    return;
  }
  checks->analyzeStyle(loaded->currentContent);
  // Narrow windows follow the analysis in a sheet.
  if (isCompactLayout() && hooks_.panelContent && services_.neighbours.styleAnalysis) {
    styleAnalysisShown_ = true;
    showPanelSheet([this](std::function<void()> close) {
      return hooks_.panelContent(EditorPanel::styleAnalysis, std::move(close));
    });
    return;
  }
  // The panel stays shown on a second run: this is no toggle.
  openStylePanel();
}

void EditorScreen::openStylePanel() {
  styleAnalysisShown_ = true;
  setPanelOpen(EditorPanel::styleAnalysis, true);
}

void EditorScreen::attachGrammar() {
  const std::shared_ptr<EditorWritingChecks> checks = services_.writingChecks;
  if (!checks) return;
  if (checks->attachGrammar) {
    QPointer<EditorScreen> self(this);
    EditorWritingChecks::GrammarAttachment attachment;
    attachment.screen = this;
    attachment.document = [self]() -> const MutableDocument* {
      return self && self->editorView_ ? &self->editorView_->document() : nullptr;
    };
    attachment.changed = [self] {
      if (!self) return;
      self->refreshAppBar();
      // A new state of the style analysis: its panel beside the page follows.
      if (self->panels_) self->panels_->refreshStyleAnalysis();
    };
    checks->attachGrammar(std::move(attachment));
  }
  if (checks->loadGrammarRules) checks->loadGrammarRules(projectId_.toStdString());
}

void EditorScreen::grammarContentChanged() {
  const std::shared_ptr<EditorWritingChecks>& checks = services_.writingChecks;
  if (checks && checks->grammarDocumentChanged) checks->grammarDocumentChanged();
}

void EditorScreen::toggleGrammarWithDisclosure() {
  const std::shared_ptr<EditorWritingChecks> checks = services_.writingChecks;
  if (!checks || !checks->toggleGrammar || !checks->grammarEnabled) return;
  if (checks->grammarEnabled()) {
    checks->toggleGrammar();
    return;
  }
  bool shownBefore = false;
  if (services_.preferences) {
    const auto stored = services_.preferences->getBool(kGrammarDisclosureShownKey);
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
                                 QMessageBox::NoButton, this);
  notice->setObjectName(QStringLiteral("grammarPrivacyNotice"));
  notice->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* enable = notice->addButton(QStringLiteral("Enable"), QMessageBox::AcceptRole);
  notice->setDefaultButton(enable);
  notice->setAttribute(Qt::WA_DeleteOnClose);
  notice->setWindowModality(Qt::WindowModal);
  QPointer<EditorScreen> self(this);
  connect(notice, &QMessageBox::finished, this, [self, notice, enable, checks] {
    // A dialog closed any other way counts as no.
    if (!self || notice->clickedButton() != enable) return;
    if (self->services_.preferences) (void)self->services_.preferences->setBool(kGrammarDisclosureShownKey, true);
    checks->toggleGrammar();
  });
  notice->open();
}

}  // namespace tellwick::editor
