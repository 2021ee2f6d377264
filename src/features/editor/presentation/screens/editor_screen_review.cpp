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
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/quick_insert_controller.h"
#include "features/editor/presentation/screens/controllers/review_controller.h"
#include "features/editor/presentation/view/bionic_views.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/editor/presentation/widgets/revision_toolbar.h"
#include "features/editor/presentation/widgets/solo_review_overlay.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "features/editor/presentation/screens/editor_quick_insert.h"

#include <QStackedWidget>

#include "features/binder/data/auto_snapshot_service.h"

namespace tellwick::editor {

// Builds the review, then quick insert, then the hooks that lead to both. Solo review always
// concerns the document open in the screen: the startSoloReview hook drops the two ids it is
// given, and the controller asks for documentId_ itself.
void EditorScreen::buildReview() {
  review_ = std::make_unique<ReviewController>(ReviewController::Inputs{
      .snapshots = services_.snapshots,
      .sessionBase = [this](const std::string& documentId) -> std::optional<binder::SnapshotEntity> {
        // Without the automatic snapshot service there is no session base, and the controller gets
        // an empty optional.
        return services_.autoSnapshots ? services_.autoSnapshots->unstoredSessionBase(documentId) : std::nullopt;
      },
      .view = [this]() -> BravaEditorWidget* { return editorView_; },
      .documentId = [this] { return documentId_; },
      .canStart = [this] { return std::holds_alternative<editing::EditorLoaded>(editorBloc_->state()); },
      .notice =
          [this](const QString& message, bool isWarning) {
            // The message is kept in lastNotice_ as well as shown. What is not a warning appears
            // as a success, so there is no neutral level here.
            lastNotice_ = message;
            showAppSnackBar(this, message, isWarning ? SnackBarLevel::warning : SnackBarLevel::success);
          },
      .showRevisionHelp = [this] { tutorials::showTutorial(this, tutorials::TutorialId::revisionMode); },
      .showTutorialIfNeeded =
          [this](const QString& id) {
            if (services_.showTutorialIfNeeded) services_.showTutorialIfNeeded(this, id);
          },
      .returnFocus =
          [this] {
            if (editorView_) editorView_->requestFocus();
          },
      .owner = this,
  });
  // area_ and column_ have to be built before this point: solo review takes the place of the
  // editor area, and the revision strip goes into the column.
  review_->build(area_, column_);
  // Must come before the quick-insert hooks below are called, as they use quickInsert_ without a
  // check.
  buildQuickInsert();

  // What the screen's keys and menu reach here.
  hooks_.startSoloReview = [this](const std::string&, const std::string&) { review_->start(); };
  hooks_.toggleRevisionMode = [this] { review_->toggleRevisionMode(); };
  // Escape closes the open menu, or else folds the expanded button.
  hooks_.isQuickInsertOpen = [this] { return quickInsert_->isOpen(); };
  hooks_.openQuickInsertMenu = [this] { quickInsert_->openMenu(); };
  hooks_.closeQuickInsertMenu = [this] { quickInsert_->escape(); };
  hooks_.collapseQuickInsertButton = [this] { quickInsert_->collapseFab(); };
  // The menu flips the flag; the view follows it.
  hooks_.bionicPreviewChanged = [this](bool on) { setBionicPreview(on); };
}

// Does nothing if the review was never built, so it can be called on a screen that did not get
// that far.
void EditorScreen::closeReview() {
  if (review_) review_->close();
}

void EditorScreen::completeReviewInputs(BravaEditorWidgetInputs& in) {
  // The view shows the preview itself while bionic reading is on; its close clears the flag.
  in.showBionicPreview = menu_->isBionicPreview();
  // The view holds on to this callback, so it checks that the screen is still alive before using
  // it.
  std::weak_ptr<const int> alive = alive_;
  in.onBionicPreviewClosed = [this, alive] {
    if (!alive.expired()) setBionicPreview(false);
  };
}

// Reached from the menu hook, where the flag has already flipped, and from the preview's own
// close, where it has not. Setting it again to the same value lets both ways share this method.
void EditorScreen::setBionicPreview(bool on) {
  // Comes first because completeReviewInputs reads the flag from menu_; if the view's inputs were
  // made before this, they would still carry the old value.
  menu_->setBionicPreview(on);
  if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
  refreshAppBar();
  // Focus goes back to the text only when the preview closes. Opening it leaves the focus where it
  // is.
  if (!on && editorView_) editorView_->requestFocus();
}

// Found by the type of the view now shown, so it is null when there is no editor view or when the
// view shows something else. The widget belongs to the view: ask again each time and do not keep
// the pointer.
QWidget* EditorScreen::bionicPreviewOverlay() const {
  return editorView_ ? dynamic_cast<editing::BionicPreviewOverlay*>(editorView_->shownView()) : nullptr;
}

}  // namespace tellwick::editor
