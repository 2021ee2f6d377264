#pragma once

// The menu: what each entry of the editor's menu (and its pinned buttons)
// does, and its state: the side panels' open flags that its entries flip, as
// the panels' layout and the app bar read them, and the actions that have no
// part to carry them out.
// Contract of the entries: `handleMenuAction` carries out the id's entry and
// does nothing for an unknown id or an entry whose part is unset. Entries
// that act on the open document ("style_analysis", "tts", "co_editing",
// "edit_properties", "snapshots", "solo_review", "save_as_template",
// "named_styles") do nothing until it is loaded; "co_editing" also waits
// while a session is connecting. A side panel's entry opens the panel in the
// window's sheet on a compact window (when the panel has content there and,
// for the document's panels, a document is open), else flips its flag and
// tells `panelsChanged`; without a document only the panels that do not
// follow it flip. "bionic_preview" flips the preview, tells the hooks and
// `appBarChanged`. `returnFocusAfterMenuAction` gives the text the keys after
// the menu has closed, unless the view is hidden, the action opened a
// dialog, a sheet, a pop-over or the find bar, or the keys are in the view.
// Contract: one flag per panel, all closed at first; `flip` and `setOpen`
// change only the named one. `applyTo` gives the layout every flag, the
// panels that follow the open document (cross-references, bookmarks, scene
// navigator, dialogue statistics) shown only while a document is open, their
// flags kept meanwhile. `absentActions` names every action whose part is
// not given, so it has no button, entry or pinned place. The bionic preview
// is off at first. `applyTo` gives the app bar the panels' flags, the
// preview's, and the facts the screen holds elsewhere, as they stand.

#include <QSet>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/projects/domain/writing_layout_type.h"

class QWidget;

namespace tellwick::editing {
struct EditorLoaded;
}

namespace tellwick::editor {

struct EditorAppBarInputs;
struct EditorScreenHooks;

class MenuController {
 public:
  // An action's id and whether its part is given.
  using ActionPart = std::pair<const char*, bool>;
  using SheetBuilder = std::function<QWidget*(std::function<void()> close)>;

  // What the entries reach; an unset one leaves its entry doing nothing.
  struct Inputs {
    // The screen's hooks, which outlive the controller.
    const EditorScreenHooks* hooks = nullptr;
    // The open document while loaded and open to edits, else none.
    std::function<const editing::EditorLoaded*()> loaded;
    std::function<bool()> documentOpen;
    std::function<bool()> compact;
    std::function<void(const SheetBuilder& builder)> showPanelSheet;
    std::function<void()> panelsChanged;
    std::function<void()> appBarChanged;
    std::function<void()> showHelp;
    std::function<void()> toggleReadThrough;
    std::function<void()> toggleSplitView;
    std::function<void()> toggleAiChat;
    std::function<void()> toggleSceneNumbers;
    std::function<void()> toggleReadingGuide;
    std::function<void()> toggleFocusMode;
    std::function<void()> openCompile;
    std::function<void(projects::WritingLayoutType type)> setWritingLayout;
    std::function<void()> toggleSmartTypeInProse;
    // For the keys after an action: the screen (the timer's context and the sheets' parent), its view, the text's focus.
    QWidget* host = nullptr;
    std::function<QWidget*()> view;
    std::function<void()> focusText;
  };

  MenuController() = default;
  explicit MenuController(Inputs inputs);
  MenuController(const MenuController&) = delete;
  MenuController& operator=(const MenuController&) = delete;

  void handleMenuAction(const QString& id);
  void returnFocusAfterMenuAction();

  bool isPanelOpen(EditorPanel panel) const { return panelFlags_[std::size_t(panel)]; }
  void setPanelOpen(EditorPanel panel, bool open) { panelFlags_[std::size_t(panel)] = open; }
  void flipPanel(EditorPanel panel) { setPanelOpen(panel, !isPanelOpen(panel)); }
  void applyTo(EditorPanelsInputs& inputs, bool documentOpen) const;
  static QSet<QString> absentActions(std::span<const ActionPart> parts);

  bool isBionicPreview() const { return bionicPreview_; }
  void setBionicPreview(bool on) { bionicPreview_ = on; }

  // What the app bar shows that other parts of the screen hold.
  struct AppBarFacts {
    bool splitView = false;
    bool aiConfigured = false;
    bool readThrough = false;
  };
  void applyTo(EditorAppBarInputs& inputs, const AppBarFacts& facts) const;

 private:
  void panelEntry(EditorPanel panel, bool needsDocument, bool flipWithoutDocument);

  Inputs inputs_;
  std::array<bool, kEditorPanelCount> panelFlags_{};
  bool bionicPreview_ = false;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
