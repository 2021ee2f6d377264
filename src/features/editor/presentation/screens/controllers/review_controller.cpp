/*
 * Connects two review tools to the editor screen: a solo review overlay that takes the editor's
 * place, and a toolbar for revision mode. State lives in two cubits made by build, and the stream
 * listeners set up there turn their states into page switches and a tutorial request. start hands
 * the editor's current document to the solo review, while stampCaretParagraph writes the active
 * revision index into the edited paragraph's metadata. build has to run before the other actions
 * have an effect, and close ends the listeners and then the cubits.
 */
#include "features/editor/presentation/screens/controllers/review_controller.h"

#include <QTimer>
#include <QVBoxLayout>

#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/paragraph_node.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/bloc/revision_mode_cubit.h"
#include "features/editor/bloc/solo_review_cubit.h"
#include "features/editor/domain/usecases/block_node_requests.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/editor/presentation/widgets/revision_toolbar.h"
#include "features/editor/presentation/widgets/solo_review_overlay.h"

namespace tellwick::editor {

ReviewController::ReviewController(Inputs inputs) : inputs_(std::move(inputs)) {}

// The listeners capture this, so they must be cancelled before the members go.
ReviewController::~ReviewController() { close(); }

void ReviewController::build(QStackedWidget* area, QWidget* column) {
  area_ = area;
  column_ = column;
  soloReview_ = std::make_shared<editing::SoloReviewCubit>(inputs_.snapshots, inputs_.sessionBase);
  revisionMode_ = std::make_shared<editing::RevisionModeCubit>();

  soloReviewOverlay_ = new editing::SoloReviewOverlay(
      soloReview_,
      [this](const editing::SoloReviewActive& review, const QString& resolved) {
        // View and document are asked for when the review is applied, not when the overlay is
        // built, so the check runs against what is open at that moment.
        BravaEditorWidget* view = inputs_.view ? inputs_.view() : nullptr;
        const std::optional<QString> documentId = inputs_.documentId ? inputs_.documentId() : std::nullopt;
        if (!view || !documentId) {
          return editing::SoloReviewApplyResult{false, true, editing::kSoloReviewDocumentChanged};
        }
        return editing::applySoloReview(view->editor(), inputs_.snapshots.get(), documentId->toStdString(), review,
                                        resolved);
      },
      [this](const QString& message, bool isWarning) {
        if (inputs_.notice) inputs_.notice(message, isWarning);
      },
      area);
  area->addWidget(soloReviewOverlay_);
  soloReviewSubscription_ = soloReview_->stream().listen([this](const editing::SoloReviewState& state) {
    if (!area_) return;
    // Any state but idle shows the review in place of the editor.
    if (!std::holds_alternative<editing::SoloReviewIdle>(state)) {
      area_->setCurrentWidget(soloReviewOverlay_);
    } else if (area_->currentWidget() == soloReviewOverlay_) {
      area_->setCurrentWidget(column_);
      if (inputs_.returnFocus) inputs_.returnFocus();
    }
  });

  revisionToolbar_ = new editing::RevisionToolbar(
      revisionMode_,
      [this] {
        if (inputs_.showRevisionHelp) inputs_.showRevisionHelp();
      },
      column);
  if (auto* slot = column->findChild<QWidget*>(QStringLiteral("revisionToolbarSlot"))) {
    // Lifts any height limits set on the slot, so that its new layout can size it to the strip.
    slot->setMinimumHeight(0);
    slot->setMaximumHeight(QWIDGETSIZE_MAX);
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(revisionToolbar_);
  }
  revisionSubscription_ = revisionMode_->stream().listen([this](const editing::RevisionModeState& state) {
    // The strip's first-visit tutorial, once it is first shown.
    if (state.isActive && inputs_.showTutorialIfNeeded && !revisionTutorialAsked_) {
      // Set before the call, so a state change caused by the tutorial itself cannot ask again.
      revisionTutorialAsked_ = true;
      inputs_.showTutorialIfNeeded(QStringLiteral("revisionMode"));
    }
  });
}

void ReviewController::start() {
  BravaEditorWidget* view = inputs_.view ? inputs_.view() : nullptr;
  const std::optional<QString> documentId = inputs_.documentId ? inputs_.documentId() : std::nullopt;
  if (!soloReview_ || !view || !documentId || !inputs_.canStart || !inputs_.canStart()) return;
  // The document as the editor holds it now, so the apply can check it is unchanged.
  soloReview_->startReview(DocumentSerializer::toJson(view->document()), documentId->toStdString());
}

void ReviewController::toggleRevisionMode() {
  if (revisionMode_) revisionMode_->toggleRevisionMode();
}

void ReviewController::stampCaretParagraph() {
  BravaEditorWidget* view = inputs_.view ? inputs_.view() : nullptr;
  if (!revisionMode_ || !view) return;
  const editing::RevisionModeState& state = revisionMode_->state();
  if (!state.isActive || !state.activeRevisionIndex) return;
  const auto& selection = view->composer().selection();
  if (!selection) return;
  // Only the paragraph at the selection's extent is stamped, even when the selection spans
  // several. The cast gives null for a missing node or one that is not a paragraph, and nothing is
  // stamped then.
  const auto paragraph =
      std::dynamic_pointer_cast<const ParagraphNode>(view->document().getNodeById(selection->extent().nodeId()));
  if (!paragraph) return;
  const MetadataValue stamp(*state.activeRevisionIndex);
  // A paragraph already carrying the index needs no further edit. This also ends the round when
  // the stamp's own change leads back here.
  if (const MetadataValue* current = paragraph->metadata().find(QStringLiteral("revisionIndex")); current && *current == stamp) {
    return;
  }
  // Not from inside the change report itself: the stamp is its own edit.
  QPointer<BravaEditorWidget> guarded(view);
  const QString nodeId = paragraph->id();
  // Runs on a later turn of the event loop, when the view or the node may be gone or replaced. So
  // the view is guarded, and the node is kept by id and looked up again.
  QTimer::singleShot(0, inputs_.owner, [guarded, nodeId, stamp] {
    if (!guarded) return;
    const auto node = std::dynamic_pointer_cast<const ParagraphNode>(guarded->document().getNodeById(nodeId));
    if (!node) return;
    // Several changes can queue several stamps before the first one runs: with two queued for
    // index 2, the first writes 2 and the second finds it and returns.
    if (const MetadataValue* current = node->metadata().find(QStringLiteral("revisionIndex")); current && *current == stamp) {
      return;
    }
    guarded->editor().execute(std::make_shared<SetParagraphMetadataRequest>(nodeId, QStringLiteral("revisionIndex"), stamp));
  });
}

void ReviewController::close() {
  // Listeners go first, so nothing the cubits emit while closing can reach the widgets.
  soloReviewSubscription_.cancel();
  revisionSubscription_.cancel();
  if (soloReview_) soloReview_->close();
  if (revisionMode_) revisionMode_->close();
}

}  // namespace tellwick::editor
