// The editor screen's side of its dialogs: the controller that carries them
// out, given the screen's parts, and the places that open them (the view's
// references and blocks, the app bar, the toolbar, the keys' hooks).

#include "core/sync/download_apply.h"
#include "core/utils/app_snack_bar.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/panels/focus_mode_overlay.h"
#include "features/editor/presentation/screens/controllers/dialogs_controller.h"
#include "features/editor/presentation/screens/controllers/document_panels_controller.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/screens/controllers/navigation_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/controllers/quick_insert_controller.h"
#include "features/editor/presentation/screens/controllers/split_view_controller.h"
#include "features/editor/presentation/screens/controllers/track_changes_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick::editor {

// Creates the controller, gives it the page area and the focus overlay, then subscribes to
// replaced versions and sets the key hooks. The last two use the finished controller, so they have
// to stay after its creation. The open document, the view and the binder bloc are passed as
// callbacks because they can change while the controller lives.
void EditorScreen::setUpDialogs() {
  dialogs_ = std::make_unique<DialogsController>(DialogsController::Inputs{
      .projectId = projectId_,
      .namedStyles = services_.namedStyles,
      .namedStylesChanged = [this] { onNamedStylesChanged(); },
      .host = this,
      .services = &services_,
      .theme = [this] { return theme_; },
      .editorBloc = editorBloc_,
      .controller = &controller_,
      .view = [this]() -> BravaEditorWidget* { return editorView_; },
      .binderBloc = [this] { return binderBloc_; },
      .documentId = [this] { return documentId_; },
      .notice = [this](const QString& message) { lastNotice_ = message; },
      .refreshView =
          [this] {
            // Applies the loaded document's inputs to the view again. With nothing loaded or no
            // view there is nothing to refresh, and this does not make a first view.
            if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
          },
      .linkUrl = [this] { return formatting_->state().linkUrl; },
      .switcherAnchor = [this]() -> QWidget* { return appBar_ ? appBar_->titleArea() : nullptr; },
      .navigateToDocument = [this](const std::string& id) { navigation_->navigateToDocument(id); },
      .binderTreeInputs = [this] { return binderTreeBaseInputs(); },
      .projectFont = [this] { return project_->fontFamily(); },
      .setProjectFont = [this](const QString& family) { project_->setFontFamily(family); },
      .documentFont = [this] { return documentFontFamily_; },
      .setDocumentFont = [this](const std::string& family) { documentFontFamily_ = family; },
      .characters = [this] { return project_->characters(); },
      .collapseQuickInsert =
          [this] {
            if (quickInsert_) quickInsert_->collapseFab();
          },
      .comments = [this] { return documentPanels_->comments(); },
      .setPanelOpen = [this](EditorPanel panel, bool open) { setPanelOpen(panel, open); },
      .trackedChange = [this](const std::string& id) { return trackChanges().change(id); },
      .decideChange = [this](const std::string& id, collaboration::ChangeStatus status) { trackChanges().decide(id, status); },
      .openQuickReferencePanel =
          [this](const std::string& content, const std::string& documentId, const QString& title) {
            split_->openQuickReferencePanel(content, documentId, title);
          },
  });
  dialogs_->setUp(area_, focusOverlay_.data());
  // The other device's version of this document, kept before this device's
  // waiting change replaces it (last write wins): the writer is told and can open it.
  std::weak_ptr<const int> replacedAlive = alive_;
  replacedVersionsSubscription_ = sync::replacedVersions().listen([this, replacedAlive](const sync::ReplacedVersion& version) {
    // The order of these tests matters: documentId_ belongs to the screen, so it may be read only
    // once the token shows that the screen still lives. After that, news about documents other
    // than the open one is dropped.
    if (replacedAlive.expired() || !documentId_ || documentId_->toStdString() != version.documentId) return;
    // On the device whose text was replaced the snapshot holds its own version.
    const QString told = version.own
                             ? QStringLiteral("Another device's version of this document replaced yours. Yours is saved "
                                              "as the snapshot \"%1\".")
                             : QStringLiteral("Another device changed this document too. Your version is kept; theirs "
                                              "is saved as the snapshot \"%1\".");
    showAppSnackBar(this, told.arg(QString::fromLatin1(sync::kReplacedVersionSnapshotName)),
                    SnackBarLevel::warning, std::chrono::seconds(10), true,
                    SnackBarAction{QStringLiteral("Open snapshot"), [this, replacedAlive] {
                                     // The token is tested again because the button can be pressed
                                     // seconds after the notice was shown, when the screen may
                                     // already be gone.
                                     if (!replacedAlive.expired()) dialogs_->showSnapshotDialog();
                                   }});
  });
  // The same dialogs for the keys as for the menu.
  DialogsController& d = *dialogs_;
  // These hooks hold a reference to this very controller and do not look up dialogs_ again. If
  // dialogs_ were ever given a new controller, they would have to be set again.
  hooks_.showLinkDialog = [&d] { d.showLinkDialog(); };
  hooks_.showAddCommentDialog = [&d] { d.showAddCommentDialog(); };
  hooks_.dismissTrackChangeActions = [&d] { d.dismissTrackChangeActions(); };
  hooks_.showEditPropertiesDialog = [&d] { d.showEditPropertiesDialog(); };
  hooks_.showSnapshotDialog = [&d] { d.showSnapshotDialog(); };
  hooks_.showSaveAsTemplateDialog = [&d] { d.showSaveAsTemplateDialog(); };
  hooks_.toggleCoEditing = [&d] { d.toggleCoEditing(); };
  hooks_.editStatBlockAtCursor = [&d] { d.editStatBlockAtCursor(); };
  hooks_.showDocumentFontPicker = [&d] { d.showDocumentFontPicker(); };
  hooks_.showProjectFontPicker = [&d] { d.showProjectFontPicker(); };
  hooks_.showManageStylesDialog = [&d] { d.showManageStylesDialog(); };
  hooks_.showQuickReferencePicker = [&d] { d.showQuickReferencePicker(); };
}

void EditorScreen::tearDownDialogs() {
  // The subscription ends first, so that no replaced version can raise a notice leading to the
  // dialogs while they are taken down.
  replacedVersionsSubscription_.cancel();
  dialogs_->tearDown();
}

// Adds the dialogs' part to the view's inputs. It needs setUpDialogs to have run, because the
// style list is read from dialogs_ at once and not when a callback fires. The callbacks hold a
// weak token and test it before they touch the screen, since the view may call them late.
void EditorScreen::completeDialogInputs(BravaEditorWidgetInputs& in) {
  std::weak_ptr<const int> alive = alive_;
  in.onEntityRefClicked = [this, alive](const EntityRefAttribution& attribution) {
    if (!alive.expired()) dialogs_->onEntityRefClicked(attribution);
  };
  in.onEntityRefActivated = [this, alive](const EntityRefAttribution& attribution) {
    // Another page or document: once the press that asked for it has ended.
    if (!alive.expired()) afterFrame([this, attribution] { dialogs_->onEntityRefActivated(attribution); });
  };
  in.namedStyles = dialogs_->namedStyleList();
  in.onEditBlockNode = [this, alive](const QString& nodeId, QWidget* context) {
    if (!alive.expired()) dialogs_->editBlockNodeById(nodeId, context);
  };
  in.onEditStatBlock = [this, alive](const QString& nodeId, QWidget* context) {
    if (!alive.expired()) dialogs_->editStatBlockById(nodeId, context);
  };
  // The last real selection, for a comment asked for after a click elsewhere collapsed it.
  in.onSelectionChanged = [this, alive, report = std::move(in.onSelectionChanged)](const QString& text) {
    // The handler that was set before has been moved into report while this lambda was being made,
    // so it is wrapped, not lost. It runs first and also hears of empty selections.
    if (report) report(text);
    // An empty text leaves the remembered selection alone. Select a word and it is stored; click
    // elsewhere, the text comes as empty, and the word is still there for the comment.
    if (alive.expired() || text.isEmpty()) return;
    // The text alone is not enough: the composer may be missing or hold no selection. The
    // document's id is stored too, since a position in one document means nothing in another.
    if (MutableDocumentComposer* composer = controller_.composer(); composer && composer->selection()) {
      dialogs_->rememberSelection(*composer->selection(), documentId_);
    }
  };
}

// Unlike the view's inputs, these only look at dialogs_ when the writer clicks, so nothing is read
// from it here.
void EditorScreen::completeDialogAppBarInputs(EditorAppBarInputs& in) {
  in.onEditProperties = [this] { dialogs_->showEditPropertiesDialog(); };
  in.onShowDocumentSwitcher = [this] { dialogs_->showDocumentSwitcher(); };
  in.onShowBinderSheet = [this] { dialogs_->showBinderSheet(); };
}

// Sets only the two callbacks that open dialogs and leaves the others in cb as they were.
void EditorScreen::completeDialogToolbarCallbacks(EditorToolbarCallbacks& cb) {
  cb.onLink = [this] { dialogs_->showLinkDialog(); };
  cb.onManageStyles = [this] { dialogs_->showManageStylesDialog(); };
}

void EditorScreen::onNamedStylesChanged() {
  // The toolbar's whole state is copied, changed in one field and put back, so that the rest of it
  // survives. A fresh state here would wipe what the toolbar currently shows.
  EditorToolbarState state = toolbar_->state();
  state.namedStyles = *dialogs_->namedStyleList();
  toolbar_->setState(state);
  // The page draws with the named styles too, so an existing view is brought up to date along with
  // the toolbar.
  if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
}

// Built anew at each call, so the project type, layout and selected document are those of the
// moment. With no document open the selection stays unset.
binder::BinderTreeInputs EditorScreen::binderTreeBaseInputs() const {
  binder::BinderTreeInputs inputs;
  inputs.projectId = projectId_.toStdString();
  if (documentId_) inputs.selectedDocumentId = documentId_->toStdString();
  inputs.projectType = project_->type();
  inputs.layoutType = formatting_->layoutType();
  return inputs;
}

}  // namespace tellwick::editor
