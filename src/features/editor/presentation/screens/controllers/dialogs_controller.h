#pragma once

// What the screen's dialogs and pop-overs remember between them: the hosts
// of the entity-reference pop-over, the tracked change's chip and the
// document switcher; where the last press in the editor area (or the focus
// page) was, for the pop-over to open there; the last real selection and the
// document it was made in, for a comment asked for after a click elsewhere
// collapsed it; and the project's named styles.
// Contract: `setUp` makes the three hosts and starts recording presses (only
// those inside the area or the focus page count) and, given the styles'
// repository, loads the project's styles; each new list goes to
// `namedStylesChanged` once `namedStyleList` holds it. `selectionFor` gives
// the remembered selection only for the document it was made in. `tearDown`
// dismisses the three pop-ups, stops recording and closes the styles' holder.

#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "brava_editor/core/document_selection.h"
#include "features/editor/presentation/dialogs/track_change_actions.h"
#include "features/editor/presentation/panels/document_switcher_popover.h"
#include "features/editor/presentation/panels/entity_ref_popover.h"
#include "features/editor/presentation/view/editor_stylesheet.h"
#include "platform/stream/stream.h"

class QObject;
class QWidget;

namespace tellwick::editing {
class NamedStylesCubit;
class NamedStylesRepository;
}  // namespace tellwick::editing

namespace tellwick::editor {

class DialogsController {
 public:
  struct Inputs {
    QString projectId;
    std::shared_ptr<editing::NamedStylesRepository> namedStyles;
    std::function<void()> namedStylesChanged;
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

 private:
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
};

}  // namespace tellwick::editor
