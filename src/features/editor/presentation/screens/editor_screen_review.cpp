// The editor screen's review and revisions: solo review in place of the
// editor area, the revision strip in the editor column with the stamp it
// puts on edited paragraphs, and their menu entries.

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/paragraph_node.h"
#include "core/utils/app_snack_bar.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/revision_mode_cubit.h"
#include "features/editor/bloc/solo_review_cubit.h"
#include "features/editor/presentation/screens/editor_quick_insert.h"
#include "features/editor/domain/usecases/block_node_requests.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/view/bionic_views.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/editor/presentation/widgets/revision_toolbar.h"
#include "features/editor/presentation/widgets/solo_review_overlay.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "features/editor/presentation/screens/editor_quick_insert.h"

#include <QStackedWidget>

namespace tellwick::editor {

void EditorScreen::buildReview() {
  soloReview_ = std::make_shared<editing::SoloReviewCubit>(services_.snapshots);
  revisionMode_ = std::make_shared<editing::RevisionModeCubit>();

  soloReviewOverlay_ = new editing::SoloReviewOverlay(
      soloReview_,
      [this](const editing::SoloReviewActive& review, const QString& resolved) {
        if (!editorView_ || !documentId_) {
          return editing::SoloReviewApplyResult{false, true, editing::kSoloReviewDocumentChanged};
        }
        return editing::applySoloReview(editorView_->editor(), services_.snapshots.get(), documentId_->toStdString(),
                                        review, resolved);
      },
      [this](const QString& message, bool isWarning) {
        lastNotice_ = message;
        showAppSnackBar(this, message, isWarning ? SnackBarLevel::warning : SnackBarLevel::success);
      },
      area_);
  area_->addWidget(soloReviewOverlay_);
  QPointer<EditorScreen> self(this);
  soloReviewSubscription_ = soloReview_->stream().listen([self](const editing::SoloReviewState& state) {
    if (!self) return;
    // Any state but idle shows the review in place of the editor.
    if (!std::holds_alternative<editing::SoloReviewIdle>(state)) {
      self->area_->setCurrentWidget(self->soloReviewOverlay_);
    } else if (self->area_->currentWidget() == self->soloReviewOverlay_) {
      self->area_->setCurrentWidget(self->column_);
      if (self->editorView_) self->editorView_->requestFocus();
    }
  });

  revisionToolbar_ = new editing::RevisionToolbar(
      revisionMode_, [this] { tutorials::showTutorial(this, tutorials::TutorialId::revisionMode); }, column_);
  if (auto* slot = column_->findChild<QWidget*>(QStringLiteral("revisionToolbarSlot"))) {
    slot->setMinimumHeight(0);
    slot->setMaximumHeight(QWIDGETSIZE_MAX);
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(revisionToolbar_);
  }
  revisionSubscription_ = revisionMode_->stream().listen([self](const editing::RevisionModeState& state) {
    // The strip's first-visit tutorial, once it is first shown.
    if (self && state.isActive && self->services_.showTutorialIfNeeded && !self->revisionTutorialAsked_) {
      self->revisionTutorialAsked_ = true;
      self->services_.showTutorialIfNeeded(self, QStringLiteral("revisionMode"));
    }
  });
  buildQuickInsert();

  // What the screen's keys and menu reach here.
  hooks_.startSoloReview = [this](const std::string&, const std::string&) { startSoloReview(); };
  hooks_.toggleRevisionMode = [this] { revisionMode_->toggleRevisionMode(); };
  hooks_.runConsistencyCheck = [this] { runConsistencyCheck(); };
  hooks_.runStyleAnalysis = [this] { runStyleAnalysis(); };
  hooks_.toggleGrammarWithDisclosure = [this] { toggleGrammarWithDisclosure(); };
  // Escape closes the open menu, or else folds the expanded button.
  hooks_.isQuickInsertOpen = [this] {
    const std::shared_ptr<EditorQuickInsert>& quick = services_.quickInsert;
    return quick && quick->holder && (quick->holder->isMenuOpen() || quick->holder->isFabExpanded());
  };
  hooks_.openQuickInsertMenu = [this] { openQuickInsertMenu(); };
  hooks_.closeQuickInsertMenu = [this] {
    if (services_.quickInsert && services_.quickInsert->holder && !services_.quickInsert->holder->isMenuOpen()) {
      collapseQuickInsertFab();
      return;
    }
    closeQuickInsertMenu();
  };
  hooks_.collapseQuickInsertButton = [this] { collapseQuickInsertFab(); };
  // The menu flips the flag; the view follows it.
  hooks_.bionicPreviewChanged = [this](bool on) { setBionicPreview(on); };
}

void EditorScreen::closeReview() {
  soloReviewSubscription_.cancel();
  revisionSubscription_.cancel();
  if (soloReview_) soloReview_->close();
  if (revisionMode_) revisionMode_->close();
}

void EditorScreen::completeReviewInputs(BravaEditorWidgetInputs& in) {
  // The view shows the preview itself while bionic reading is on; its close clears the flag.
  in.showBionicPreview = bionicPreview_;
  std::weak_ptr<const int> alive = alive_;
  in.onBionicPreviewClosed = [this, alive] {
    if (!alive.expired()) setBionicPreview(false);
  };
}

void EditorScreen::setBionicPreview(bool on) {
  bionicPreview_ = on;
  if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
  refreshAppBar();
  if (!on && editorView_) editorView_->requestFocus();
}

QWidget* EditorScreen::bionicPreviewOverlay() const {
  return editorView_ ? dynamic_cast<editing::BionicPreviewOverlay*>(editorView_->shownView()) : nullptr;
}

void EditorScreen::startSoloReview() {
  if (!editorView_ || !documentId_ || !std::holds_alternative<editing::EditorLoaded>(editorBloc_->state())) return;
  // The document as the editor holds it now, so the apply can check it is unchanged.
  soloReview_->startReview(DocumentSerializer::toJson(editorView_->document()), documentId_->toStdString());
}

void EditorScreen::applyRevisionMark() {
  const editing::RevisionModeState& state = revisionMode_->state();
  if (!state.isActive || !state.activeRevisionIndex || !editorView_) return;
  const auto& selection = editorView_->composer().selection();
  if (!selection) return;
  const auto paragraph =
      std::dynamic_pointer_cast<const ParagraphNode>(editorView_->document().getNodeById(selection->extent().nodeId()));
  if (!paragraph) return;
  const MetadataValue stamp(*state.activeRevisionIndex);
  if (const MetadataValue* current = paragraph->metadata().find(QStringLiteral("revisionIndex")); current && *current == stamp) {
    return;
  }
  // Not from inside the change report itself: the stamp is its own edit.
  QPointer<BravaEditorWidget> view(editorView_);
  const QString nodeId = paragraph->id();
  QTimer::singleShot(0, this, [view, nodeId, stamp] {
    if (!view) return;
    const auto node = std::dynamic_pointer_cast<const ParagraphNode>(view->document().getNodeById(nodeId));
    if (!node) return;
    if (const MetadataValue* current = node->metadata().find(QStringLiteral("revisionIndex")); current && *current == stamp) {
      return;
    }
    view->editor().execute(std::make_shared<SetParagraphMetadataRequest>(nodeId, QStringLiteral("revisionIndex"), stamp));
  });
}

}  // namespace tellwick::editor
