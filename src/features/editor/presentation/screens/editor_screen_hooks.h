#pragma once

// What the editor screen's keys, menu and navigation reach in views that
// come with their own features: each is set by the code that shows that view
// and does nothing while unset (the key then is not taken, the menu entry
// changes nothing).

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"

class QWidget;

namespace tellwick::editor {

class EditorController;
class EditorFindBar;

// What the read-through view shows; `open` leaves the mode and opens the document.
struct EditorReadThroughRequest {
  std::vector<binder::DocumentEntity> documents;
  std::optional<QString> label;
  double fontSize = 16;
  std::function<void(const std::string& documentId)> open;
};

struct EditorScreenHooks {
  // Quick switcher, tracked-change pop-up, link and add-comment dialogs.
  std::function<bool()> isQuickSwitcherShown;
  std::function<void()> showQuickSwitcher;
  std::function<void()> dismissQuickSwitcher;
  std::function<bool()> isTrackChangeActionsShown;
  std::function<void()> dismissTrackChangeActions;
  std::function<void()> showLinkDialog;
  std::function<void()> showAddCommentDialog;
  // Quick insert's slash menu.
  std::function<bool()> isQuickInsertOpen;
  std::function<void()> openQuickInsertMenu;
  std::function<void()> closeQuickInsertMenu;
  std::function<void()> collapseQuickInsertButton;
  // In-document find and replace.
  EditorFindBar* findBar = nullptr;

  // The split view: shown or gone with the flag; the secondary pane's
  // controller while it holds an editable document; its save (false: no
  // editable document with a holder of its own); loading and clearing it.
  std::function<void(bool on)> splitViewChanged;
  std::function<EditorController*()> secondaryController;
  std::function<bool()> saveSecondaryPane;
  std::function<void(const std::string& documentId)> loadSecondaryDocument;
  std::function<void()> clearSecondaryDocument;

  // Read-through: the view for the request, or none to leave it.
  std::function<void(const EditorReadThroughRequest* request)> showReadThrough;

  // A side panel's content for the compact layout's sheet, given its close action; none: no sheet.
  std::function<QWidget*(EditorPanel panel, std::function<void()> close)> panelContent;

  // Menu targets of other features (the menu ids they serve).
  std::function<void()> showKeyboardShortcuts;                                // "keyboard_shortcuts"
  std::function<void()> showQuickReferencePicker;                             // "quick_ref_panel"
  std::function<void()> toggleGrammarWithDisclosure;                          // "grammar"
  std::function<void()> runStyleAnalysis;                                     // "style_analysis"
  std::function<void()> runConsistencyCheck;                                  // "consistency"
  std::function<void()> toggleReadAloud;                                      // "tts"
  std::function<void()> showYmraExport;                                       // "export_ymra"
  std::function<bool()> isCoEditingConnecting;                                // "co_editing"
  std::function<void()> toggleCoEditing;                                      // "co_editing"
  std::function<void()> showEditPropertiesDialog;                             // "edit_properties"
  std::function<void()> showSnapshotDialog;                                   // "snapshots"
  std::function<void(const std::string& content, const std::string& documentId)> startSoloReview;  // "solo_review"
  std::function<void()> showSaveAsTemplateDialog;                             // "save_as_template"
  std::function<void()> showShareDialog;                                      // "share"
  std::function<void()> toggleRevisionMode;                                   // "revision_mode"
  std::function<void()> editStatBlockAtCursor;                                // "edit_stat_block"
  std::function<void()> showDocumentFontPicker;                               // "document_font"
  std::function<void()> showProjectFontPicker;                                // "project_font"
  std::function<void()> showManageStylesDialog;                               // "named_styles"
  // Another document opens (or none): read-aloud stops.
  std::function<void()> documentSwitched;
  // The bionic preview was switched.
  std::function<void(bool on)> bionicPreviewChanged;
};

}  // namespace tellwick::editor
