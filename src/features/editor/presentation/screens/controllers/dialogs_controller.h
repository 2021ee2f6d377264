#pragma once

// The screen's dialogs, pop-overs and launchers, and what they remember
// between them: document properties, links, the entity-reference pop-over,
// named styles, comments, the tracked change's chip, the document switcher,
// the binder sheet, the two font pickers, snapshots, save as template,
// co-editing, the quick-reference picker and the block cards' dialogs; where
// the last press in the editor area (or the focus page) was, for the
// pop-over to open there; the last real selection and the document it was
// made in, for a comment asked for after a click elsewhere collapsed it; and
// the project's named styles.
// Contract: `setUp` makes the three hosts and starts recording presses (only
// those inside the area or the focus page count), and, given the styles'
// repository, loads the project's styles; each new list goes to
// `namedStylesChanged` once `namedStyleList` holds it. `selectionFor` gives
// the remembered selection only for the document it was made in. `tearDown`
// dismisses the three pop-ups, stops recording and closes the styles' holder.
// Each entry acts on the main editor and its document as they are when the
// writer asks, and does nothing when the part it needs is not given (an
// unset service, no document loaded). A refusal or an outcome the writer is
// told of goes to `notice` as well as to a snack bar over `host`. An answer
// that comes after the controller is gone is dropped.

#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brava_editor/core/document_selection.h"
#include "core/theme/theme_data.h"
#include "features/collaboration/domain/tracked_change_entity.h"
#include "features/documents/domain/entities/entity_ref_attribution.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/editor/presentation/dialogs/track_change_actions.h"
#include "features/editor/presentation/panels/document_switcher_popover.h"
#include "features/editor/presentation/panels/entity_ref_popover.h"
#include "features/editor/presentation/view/editor_stylesheet.h"
#include "platform/stream/stream.h"

class QObject;
class QWidget;

namespace tellwick::binder {
class BinderBloc;
struct BinderTreeInputs;
}  // namespace tellwick::binder

namespace tellwick::characters {
struct CharacterEntity;
}

namespace tellwick::comments {
class CommentsCubit;
}

namespace tellwick::editing {
class EditorBloc;
class NamedStylesCubit;
class NamedStylesRepository;
}  // namespace tellwick::editing

namespace tellwick::editor {

class BravaEditorWidget;
class EditorController;
struct EditorScreenServices;

class DialogsController {
 public:
  struct Inputs {
    QString projectId;
    std::shared_ptr<editing::NamedStylesRepository> namedStyles;
    std::function<void()> namedStylesChanged;
    // The dialogs' parent, the pop-overs' window and where notices show.
    QWidget* host = nullptr;
    // The screen's services, which outlive the controller; unset, every launcher does nothing.
    const EditorScreenServices* services = nullptr;
    std::function<ThemeData()> theme;
    std::shared_ptr<editing::EditorBloc> editorBloc;
    EditorController* controller = nullptr;
    std::function<BravaEditorWidget*()> view;
    std::function<binder::BinderBloc*()> binderBloc;
    std::function<std::optional<QString>()> documentId;
    // The last notice, as the screen keeps it.
    std::function<void(const QString& message)> notice;
    // The view takes the loaded document again (a new font, a restored snapshot).
    std::function<void()> refreshView;
    std::function<std::optional<QString>()> linkUrl;
    // Where the document switcher hangs (the app bar's title).
    std::function<QWidget*()> switcherAnchor;
    std::function<void(const std::string& documentId)> navigateToDocument;
    // The binder sheet's tree before its answers are set.
    std::function<binder::BinderTreeInputs()> binderTreeInputs;
    // The project's font (none: the writing font) and the open document's own.
    std::function<std::optional<QString>()> projectFont;
    std::function<void(const QString& family)> setProjectFont;
    std::function<std::optional<std::string>()> documentFont;
    std::function<void(const std::string& family)> setDocumentFont;
    std::function<std::shared_ptr<const std::vector<characters::CharacterEntity>>()> characters;
    std::function<void()> collapseQuickInsert;
    std::function<comments::CommentsCubit*()> comments;
    std::function<void(EditorPanel panel, bool open)> setPanelOpen;
    std::function<collaboration::TrackedChangeEntity(const std::string& changeId)> trackedChange;
    std::function<void(const std::string& changeId, collaboration::ChangeStatus status)> decideChange;
    std::function<void(const std::string& content, const std::string& documentId, const QString& title)>
        openQuickReferencePanel;
  };

  explicit DialogsController(Inputs inputs);
  ~DialogsController();
  DialogsController(const DialogsController&) = delete;
  DialogsController& operator=(const DialogsController&) = delete;

  void setUp(QWidget* area, QWidget* focusPage);
  void tearDown();

  EntityRefPopoverHost& entityRefPopovers() { return *entityRefPopovers_; }
  TrackChangeActionsHost& trackChangeActions() { return *trackChangeActions_; }
  DocumentSwitcherHost& documentSwitcher() { return *documentSwitcher_; }
  void dismissEntityRefPopover();
  void dismissTrackChangeActions();
  void dismissDocumentSwitcher();

  const std::optional<QPoint>& lastPointerDownPosition() const { return lastPointerDownPosition_; }
  void rememberSelection(const DocumentSelection& selection, const std::optional<QString>& documentId);
  std::optional<DocumentSelection> selectionFor(const std::optional<QString>& documentId) const;

  editing::NamedStylesCubit* namedStylesCubit() const { return namedStylesCubit_.get(); }
  const NamedStyleList& namedStyleList() const { return namedStyleList_; }
  // After the styles were written: the holder reads them again.
  void reloadNamedStyles();

  // The entries.
  void showEditPropertiesDialog();
  void showLinkDialog();
  void onEntityRefClicked(const EntityRefAttribution& attribution);
  void onEntityRefActivated(const EntityRefAttribution& attribution);
  // Only a list really read opens the dialog: saving an empty stand-in would remove every style.
  void showManageStylesDialog();
  void showAddCommentDialog();
  void scrollToComment(const QString& commentId);
  // The chip of a loaded change (a change not loaded shows its id's chip alone).
  void showTrackChangeActions(const std::string& changeId);
  void showTrackChangeActions(const collaboration::TrackedChangeEntity& change);
  void showDocumentSwitcher();
  void showBinderSheet();
  void showProjectFontPicker();
  void showDocumentFontPicker();
  void showSnapshotDialog();
  void showSaveAsTemplateDialog();
  void toggleCoEditing();
  void showQuickReferencePicker();
  void editBlockNodeById(const QString& nodeId, QWidget* context);
  void editStatBlockById(const QString& nodeId, QWidget* context);
  void editStatBlockAtCursor();

 private:
  // The view hands over its last keystrokes, for a dialog that keeps the text.
  void flushView() const;
  void tell(const QString& message);
  QString currentWritingFont() const;
  // After a block's dialog: the page takes the keys again.
  void refocusPageLater();

  Inputs inputs_;
  std::unique_ptr<EntityRefPopoverHost> entityRefPopovers_;
  std::unique_ptr<TrackChangeActionsHost> trackChangeActions_;
  std::unique_ptr<DocumentSwitcherHost> documentSwitcher_;
  std::unique_ptr<QObject> pressRecorder_;
  std::optional<QPoint> lastPointerDownPosition_;
  std::optional<DocumentSelection> lastSelection_;
  std::optional<QString> lastSelectionDocumentId_;  // the document it was made in
  std::shared_ptr<editing::NamedStylesCubit> namedStylesCubit_;
  NamedStyleList namedStyleList_;
  Subscription namedStylesSubscription_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
