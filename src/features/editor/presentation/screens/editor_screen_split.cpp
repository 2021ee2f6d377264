// The editor screen's split view (a second document beside the first) and
// its floating quick-reference panels.

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/quick_reference_cubit.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/editor/presentation/panels/split_editor_manager.h"
#include "features/editor/presentation/screens/controllers/split_view_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/widgets/quick_reference_overlay.h"
#include "features/research/data/research_file_storage.h"
#include "platform/di/service_locator.h"
#include "features/editor/presentation/panels/smart_type_overlay.h"

namespace tellwick::editor {

namespace {

// Gives null for a type nobody registered instead of asking the locator for it, so a caller can
// test the result and leave its field unset.
template <class T>
std::shared_ptr<T> splitLocated() {
  return getIt.isRegistered<T>() ? getIt.get<T>() : nullptr;
}

}  // namespace

// Creates the split controller, lets it build, and only then sets the hooks that lead back into
// it. The inputs are callbacks, not values: the ids, theme and document state are read each time
// the controller asks, so a document opened later is seen without a new controller. The callbacks
// that go through hooks_ test the hook at call time for the same reason, as the hooks are assigned
// last. project_ and editorBloc_ are used without a test, so both must exist before the editor
// inputs are asked for.
void EditorScreen::initSplit() {
  // Expires together with alive_. The callbacks handed on to the second editor check it before
  // they touch the screen, because they are stored outside it.
  std::weak_ptr<const int> alive = alive_;
  split_ = std::make_unique<SplitViewController>(SplitViewController::Inputs{
      .editorServices =
          [this, alive] {
            SplitEditorServices services;
            services.createEditorBloc = services_.createEditorBloc;
            services.binderBloc = binderBloc_;
            services.dyslexia = services_.dyslexia;
            services.fonts = services_.fonts;
            services.timers = services_.timers;
            services.notify = [this, alive](const QString& message) {
              if (!alive.expired()) showAppSnackBar(this, message, SnackBarLevel::info);
            };
            return services;
          },
      .editorInputs = [this, alive] {
        SplitEditorInputs inputs;
        inputs.projectId = projectId_;
        // With no document open the second editor gets an empty id, not a missing one.
        inputs.primaryDocumentId = documentId_.value_or(QString());
        inputs.onClose = [this, alive] {
          // Later: the close button is still inside its own signal.
          QTimer::singleShot(0, this, [this, alive] {
            // Asked at the moment the timer fires, not when it was set, since the screen's state
            // can change in between.
            if (!alive.expired()) split_->close();
          });
        };
        inputs.onActivePane = [this, alive](ActivePane pane) {
          if (!alive.expired()) split_->activePaneChanged(pane);
        };
        // The project's font and the design preview; the primary document's own font is not the second one's.
        inputs.fontFamily = project_->fontFamily();
        // A store that is unset, a read that fails and a key without a value all end the same way:
        // the touch profile keeps its default.
        if (services_.preferences) {
          const auto touch = services_.preferences->getString(kTouchProfilePreference.toStdString());
          if (touch.ok() && touch.value()) inputs.touchProfile = QString::fromStdString(*touch.value());
        }
        if (const workspace::DesignTheme* design = project_->shownDesign()) inputs.designTheme = *design;
        // Null until the bloc has a loaded document; the highlight flag then stays at its default.
        if (const editing::EditorLoaded* loaded = editorBloc_->loaded()) {
          inputs.primaryEntityHighlight = loaded->entityHighlightEnabled;
        }
        inputs.theme = theme_;
        return inputs;
      },
      .primaryBloc = editorBloc_,
      .primaryDocumentId = [this] { return documentId_; },
      // Unset parts come from the service locator when it holds them (held there for the whole run).
      .completeServices =
          [this](SplitViewController::Services& have) {
            // The raw pointer outlasts `db`, which gives up its share at the end of this block. It
            // stays valid only through the share that the locator keeps.
            if (!have.database) {
              if (auto db = splitLocated<database::AppDatabase>()) have.database = db.get();
            }
            // The order of preference is the service already there, then the screen's own, then
            // the locator's. It may still be null afterwards.
            if (!have.aiEdits) have.aiEdits = services_.aiEdits ? services_.aiEdits : splitLocated<ai::AiEditCoordinator>();
            if (!have.researchFiles) have.researchFiles = splitLocated<research::ResearchFileStorage>();
          },
      .theme = [this] { return theme_; },
      .raiseOverlays =
          [this] {
            if (SmartTypeOverlay* overlay = formatting_->smartTypeOverlay()) overlay->raise();
          },
      .focusPrimary =
          [this] {
            if (editorView_) editorView_->setFocus(Qt::OtherFocusReason);
          },
      .notice = [this](const QString& message, SnackBarLevel level) { showAppSnackBar(this, message, level); },
      .splitChanged =
          [this](bool on) {
            // The round trip for the split flag: the controller reports the change here, and the
            // hook set at the end of this function calls back into show or release.
            if (hooks_.splitViewChanged) hooks_.splitViewChanged(on);
          },
      .flagChanged = [this] { refreshAppBar(); },
      .clearSecondary =
          [this] {
            if (hooks_.clearSecondaryDocument) hooks_.clearSecondaryDocument();
          },
      .loadSecondary =
          [this](const std::string& documentId) {
            if (hooks_.loadSecondaryDocument) hooks_.loadSecondaryDocument(documentId);
          },
      .saveSecondary = [this] { return hooks_.saveSecondaryPane && hooks_.saveSecondaryPane(); },
      .secondaryController = [this]() -> EditorController* {
        // Null means that the second pane has nothing to edit through, which is also the answer
        // while no hook is set.
        return hooks_.secondaryController ? hooks_.secondaryController() : nullptr;
      },
      .primaryController = &controller_,
      .savePrimary = [this] { saveMain(); },
      .requestPrimaryFocus = [this] { controller_.requestFocus(); },
      .refused =
          [this](const QString& message) {
            // Unlike a plain notice, a refusal is also kept in lastNotice_, so it can be read
            // after the bar has gone.
            lastNotice_ = message;
            showAppSnackBar(this, lastNotice_, SnackBarLevel::info);
          },
      .afterFrame = [this](std::function<void()> action) { afterFrame(std::move(action)); },
  });
  // Needs split_ to be assigned already, since several of the callbacks above go through it, and
  // takes the stack and page the screen has made before this call.
  split_->build(editorStack_, page_);
  // The screen keeps the split flag and the active pane; the manager is the view behind them.
  hooks_.splitViewChanged = [this](bool on) {
    if (on) split_->show();
    if (!on) split_->release();
  };
  // A read-only or research document has no controller: the keys then act on the screen's own editor.
  hooks_.secondaryController = [this]() -> EditorController* {
    // secondaryController returns a reference and so cannot say "none". The manager, the editable
    // flag and the editor are therefore tested first, in that order, and any failure becomes null.
    SplitEditorManager* manager = split_->manager();
    return manager && manager->isSecondaryEditable() && manager->secondaryEditor() ? &manager->secondaryController()
                                                                                    : nullptr;
  };
  // False stands both for no second pane and for a save that the manager reports as not done; the
  // caller cannot tell them apart.
  hooks_.saveSecondaryPane = [this] { return split_->manager() && split_->manager()->saveSecondary(); };
  hooks_.loadSecondaryDocument = [this](const std::string& documentId) {
    // Without a manager the request is dropped, not kept for later, so the pane has to exist
    // before a document is loaded into it.
    if (split_->manager()) split_->manager()->loadSecondaryDocument(QString::fromStdString(documentId));
  };
}

}  // namespace tellwick::editor
