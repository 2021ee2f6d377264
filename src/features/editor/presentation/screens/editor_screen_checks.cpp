// The editor screen's writing checks: the AI consistency check, the style
// analysis and grammar checking behind its one-time privacy notice. The
// checking itself is done by the parts behind EditorWritingChecks.

#include <QFutureWatcher>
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
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::editor {

void EditorScreen::collapseQuickInsertFab() {
  if (services_.quickInsert && services_.quickInsert->holder) services_.quickInsert->holder->collapseFab();
}

void EditorScreen::runConsistencyCheck() {
  const std::shared_ptr<EditorWritingChecks> checks = services_.writingChecks;
  collapseQuickInsertFab();
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (!loaded || !checks) return;
  const std::shared_ptr<ConsistencyChecker> provider = checks->chooseProvider ? checks->chooseProvider() : nullptr;
  QPointer<EditorScreen> self(this);
  if (!provider) {
    if (checks->openAiSettings) {
      checks->openAiSettings(this, [self, checks] {
        if (self && checks->checkAiConfigured) checks->checkAiConfigured();
      });
    }
    return;
  }
  if (checks->showCheckRunning) checks->showCheckRunning(this);
  QFuture<std::vector<ConsistencyFinding>> run = provider->check(loaded->currentContent, QString::fromStdString(loaded->document.title));
  auto* watcher = new QFutureWatcher<std::vector<ConsistencyFinding>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, checks] {
    watcher->deleteLater();
    if (checks->closeCheckRunning) checks->closeCheckRunning();
    const QFuture<std::vector<ConsistencyFinding>> done = watcher->future();
    try {
      if (done.isCanceled() || done.resultCount() == 0) throw std::runtime_error("no findings were returned");
      if (checks->showFindings) checks->showFindings(this, done.result());
    } catch (const std::exception& error) {
      lastNotice_ = errorSnackBarText(QStringLiteral("Consistency check failed"));
      showReportableErrorSnackBar(this, ErrorInfo(QString::fromUtf8(error.what())),
                                  QStringLiteral("Consistency check failed"), {});
    }
  });
  watcher->setFuture(run);
}

void EditorScreen::runStyleAnalysis() {
  const std::shared_ptr<EditorWritingChecks> checks = services_.writingChecks;
  collapseQuickInsertFab();
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (!loaded || !checks || !checks->analyzeStyle) return;
  // The content is document JSON even for an empty page: judge by its text.
  if (DocumentSerializer::extractPlainText(loaded->currentContent).trimmed().isEmpty()) {
    lastNotice_ = QStringLiteral("No content to analyze");
    showAppSnackBar(this, lastNotice_);
    return;
  }
  checks->analyzeStyle(loaded->currentContent);
  // The panel stays shown on a second run: this is no toggle.
  openStylePanel();
}

void EditorScreen::openStylePanel() { styleAnalysisShown_ = true; }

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
                                     .arg(QLatin1String(kGrammarServiceHost)),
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
