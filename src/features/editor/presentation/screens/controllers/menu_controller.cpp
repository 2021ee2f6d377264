/*
 * Turns a menu entry's id into calls on injected callbacks and hooks, and keeps the panel and
 * preview flags that the two `applyTo` overloads copy out to the panels' layout and the app bar.
 * An id enters at `handleMenuAction`, which runs a callback directly or goes through `panelEntry`,
 * where the window's width decides between a sheet and a flag. Setting a flag tells nobody, so the
 * code that changes one must also call `panelsChanged` or `appBarChanged`.
 * `returnFocusAfterMenuAction` is a separate step that `handleMenuAction` does not call, and it
 * does its work later, from the event loop.
 */
#include "features/editor/presentation/screens/controllers/menu_controller.h"

#include <QApplication>
#include <QTimer>

#include "core/widgets/modal_layer.h"
#include "features/editor/bloc/editor_state.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/controllers/editor_keyboard_handler.h"
#include "features/editor/presentation/screens/editor_screen_hooks.h"

namespace tellwick::editor {

MenuController::MenuController(Inputs inputs) : inputs_(std::move(inputs)) {}

// The document rule masks only the value passed on. With the bookmarks flag true and no document
// open, the layout gets false while `panelFlags_` still holds true, so the next call with a
// document shows the panel again.
void MenuController::applyTo(EditorPanelsInputs& inputs, bool documentOpen) const {
  // The loop index is both cast to the enum and used as the array index, so the enumerators must
  // run from 0 to `kEditorPanelCount` - 1 without gaps.
  for (int i = 0; i < kEditorPanelCount; ++i) {
    const auto panel = EditorPanel(i);
    bool shown = panelFlags_[std::size_t(i)];
    // These follow the open document; without one their flags wait.
    if (panel == EditorPanel::crossReferences || panel == EditorPanel::bookmarks ||
        panel == EditorPanel::sceneNavigator || panel == EditorPanel::dialogueStats) {
      shown = shown && documentOpen;
    }
    inputs.setShown(panel, shown);
  }
}

// The parts {"tts", false} and {"help", true} give a set holding just "tts". An empty span gives
// an empty set, and an id listed twice as absent appears once.
QSet<QString> MenuController::absentActions(std::span<const ActionPart> parts) {
  QSet<QString> absent;
  for (const auto& [id, built] : parts) {
    if (!built) absent.insert(QString::fromLatin1(id));
  }
  return absent;
}

// The panel flags are copied without the document mask that the layout's overload applies, so a
// button can show its panel as on while the layout holds that panel back.
void MenuController::applyTo(EditorAppBarInputs& in, const AppBarFacts& facts) const {
  in.isSplitView = facts.splitView;
  in.showAnnotationsPanel = isPanelOpen(EditorPanel::annotations);
  in.showComments = isPanelOpen(EditorPanel::comments);
  in.showScratchpad = isPanelOpen(EditorPanel::scratchpad);
  in.showCrossReferences = isPanelOpen(EditorPanel::crossReferences);
  in.showBookmarks = isPanelOpen(EditorPanel::bookmarks);
  in.showSceneNavigator = isPanelOpen(EditorPanel::sceneNavigator);
  in.showDialogueStats = isPanelOpen(EditorPanel::dialogueStats);
  in.showStyleAnalysis = isPanelOpen(EditorPanel::styleAnalysis);
  in.showAiChat = isPanelOpen(EditorPanel::aiChat);
  in.isAiConfigured = facts.aiConfigured;
  in.isReadThrough = facts.readThrough;
  in.isBionicPreview = bionicPreview_;
}

// `needsDocument` matters only to the sheet and `flipWithoutDocument` only to the flag.
// Cross-references pass true and false, so without a document neither branch runs; annotations
// pass false and true, so they open in the sheet or flip whether or not a document is open.
void MenuController::panelEntry(EditorPanel panel, bool needsDocument, bool flipWithoutDocument) {
  // A side panel: beside the page on wide windows, in a sheet on narrow ones.
  const bool document = inputs_.documentOpen && inputs_.documentOpen();
  if (inputs_.compact && inputs_.compact() && (document || !needsDocument)) {
    const EditorScreenHooks* hooks = inputs_.hooks;
    // Returning here instead of falling through leaves the flag as it was when the sheet cannot be
    // built.
    if (!hooks || !hooks->panelContent || !inputs_.showPanelSheet) return;
    // The builder captures the hooks pointer and the panel by value, not this controller, so it
    // depends only on the hooks still existing when the sheet asks for its content.
    inputs_.showPanelSheet([hooks, panel](std::function<void()> close) { return hooks->panelContent(panel, std::move(close)); });
    return;
  }
  if (document || flipWithoutDocument) {
    flipPanel(panel);
    if (inputs_.panelsChanged) inputs_.panelsChanged();
  }
}

// Ids are compared exactly and with case, so "writing_mode_stagePlay" needs its capital P. An id
// added here also needs the `loaded` test if its action works on the open document, because the
// hooks are called without being told whether there is one.
void MenuController::handleMenuAction(const QString& id) {
  // The shared empty hooks let the branches below read `hooks` without testing the pointer each
  // time.
  static const EditorScreenHooks kNoHooks{};
  const EditorScreenHooks& hooks = inputs_.hooks ? *inputs_.hooks : kNoHooks;
  // The dialogs are reached through their hooks, so the needs-loaded rule and the table's order hold for them too.
  const editing::EditorLoaded* loaded = inputs_.loaded ? inputs_.loaded() : nullptr;
  // Calling an empty `std::function` throws, so an action without arguments goes through this test
  // first.
  const auto run = [](const std::function<void()>& action) {
    if (action) action();
  };
  if (id == QLatin1String("help")) {
    run(inputs_.showHelp);
  } else if (id == QLatin1String("keyboard_shortcuts")) {
    run(hooks.showKeyboardShortcuts);
  } else if (id == QLatin1String("read_through")) {
    run(inputs_.toggleReadThrough);
  } else if (id == QLatin1String("split_view")) {
    run(inputs_.toggleSplitView);
  } else if (id == QLatin1String("bionic_preview")) {
    // The flag flips before anyone is told, so the hook receives the new value and an app bar
    // refreshed by `appBarChanged` can read it.
    setBionicPreview(!isBionicPreview());
    if (hooks.bionicPreviewChanged) hooks.bionicPreviewChanged(isBionicPreview());
    run(inputs_.appBarChanged);
  } else if (id == QLatin1String("quick_ref_panel")) {
    run(hooks.showQuickReferencePicker);
  } else if (id == QLatin1String("annotations_panel")) {
    panelEntry(EditorPanel::annotations, false, true);
  } else if (id == QLatin1String("add_comment")) {
    run(hooks.showAddCommentDialog);
  } else if (id == QLatin1String("comments")) {
    panelEntry(EditorPanel::comments, false, true);
  } else if (id == QLatin1String("grammar")) {
    run(hooks.toggleGrammarWithDisclosure);
  } else if (id == QLatin1String("style_analysis")) {
    if (loaded) run(hooks.runStyleAnalysis);
  } else if (id == QLatin1String("consistency")) {
    run(hooks.runConsistencyCheck);
  } else if (id == QLatin1String("ai_chat")) {
    run(inputs_.toggleAiChat);
  } else if (id == QLatin1String("scratchpad")) {
    panelEntry(EditorPanel::scratchpad, false, true);
  } else if (id == QLatin1String("cross_ref")) {
    panelEntry(EditorPanel::crossReferences, true, false);
  } else if (id == QLatin1String("bookmarks")) {
    panelEntry(EditorPanel::bookmarks, true, true);
  } else if (id == QLatin1String("scene_nav")) {
    panelEntry(EditorPanel::sceneNavigator, true, false);
  } else if (id == QLatin1String("dialogue_stats")) {
    panelEntry(EditorPanel::dialogueStats, true, false);
  } else if (id == QLatin1String("scene_numbers")) {
    run(inputs_.toggleSceneNumbers);
  } else if (id == QLatin1String("reading_guide")) {
    run(inputs_.toggleReadingGuide);
  } else if (id == QLatin1String("tts")) {
    if (loaded) run(hooks.toggleReadAloud);
  } else if (id == QLatin1String("focus_mode")) {
    run(inputs_.toggleFocusMode);
  } else if (id == QLatin1String("export_nav") || id == QLatin1String("export")) {
    run(inputs_.openCompile);
  } else if (id == QLatin1String("export_ymra")) {
    run(hooks.showYmraExport);
  } else if (id == QLatin1String("co_editing")) {
    // An unset `isCoEditingConnecting` counts as not connecting, so the toggle then depends on
    // `loaded` alone.
    if (loaded && !(hooks.isCoEditingConnecting && hooks.isCoEditingConnecting())) run(hooks.toggleCoEditing);
  } else if (id == QLatin1String("edit_properties")) {
    if (loaded) run(hooks.showEditPropertiesDialog);
  } else if (id == QLatin1String("snapshots")) {
    if (loaded) run(hooks.showSnapshotDialog);
  } else if (id == QLatin1String("solo_review")) {
    // This hook takes arguments, so it cannot go through `run` and tests itself. The text and the
    // id come from the same loaded state, which keeps them a matching pair.
    if (loaded && hooks.startSoloReview) hooks.startSoloReview(loaded->currentContent, loaded->document.id);
  } else if (id == QLatin1String("save_as_template")) {
    if (loaded) run(hooks.showSaveAsTemplateDialog);
  } else if (id == QLatin1String("share")) {
    run(hooks.showShareDialog);
  } else if (id == QLatin1String("revision_mode")) {
    run(hooks.toggleRevisionMode);
  } else if (id == QLatin1String("writing_mode_prose")) {
    if (inputs_.setWritingLayout) inputs_.setWritingLayout(projects::WritingLayoutType::prose);
  } else if (id == QLatin1String("writing_mode_screenplay")) {
    if (inputs_.setWritingLayout) inputs_.setWritingLayout(projects::WritingLayoutType::screenplay);
  } else if (id == QLatin1String("writing_mode_stagePlay")) {
    if (inputs_.setWritingLayout) inputs_.setWritingLayout(projects::WritingLayoutType::stagePlay);
  } else if (id == QLatin1String("smart_type_prose")) {
    // The setting changes before the app bar is told, so that a refresh finds the new value.
    run(inputs_.toggleSmartTypeInProse);
    run(inputs_.appBarChanged);
  } else if (id == QLatin1String("edit_stat_block")) {
    run(hooks.editStatBlockAtCursor);
  } else if (id == QLatin1String("document_font")) {
    run(hooks.showDocumentFontPicker);
  } else if (id == QLatin1String("project_font")) {
    run(hooks.showProjectFontPicker);
  } else if (id == QLatin1String("named_styles")) {
    // The early return covers both calls below, so the quick insert button is not collapsed for a
    // dialog that will not open.
    if (!loaded) return;
    run(hooks.collapseQuickInsertButton);
    run(hooks.showManageStylesDialog);
  }
}

void MenuController::returnFocusAfterMenuAction() {
  if (!inputs_.host) return;
  // After the menu has closed and given the focus back where it likes.
  std::weak_ptr<const int> alive = alive_;
  // A zero timer fires once control is back in the event loop. Qt drops the call if `host` is
  // destroyed first; the weak pointer covers the other case, where the host lives on but the
  // controller is gone, and so it is tested before any member is read.
  QTimer::singleShot(0, inputs_.host, [this, alive] {
    if (alive.expired()) return;
    QWidget* view = inputs_.view ? inputs_.view() : nullptr;
    if (!view || !view->isVisible()) return;
    // A dialog, a sheet, a pop-over or the find bar the action opened keeps the keys.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || ModalLayer::openOver(inputs_.host)) return;
    if (inputs_.hooks && inputs_.hooks->findBar && inputs_.hooks->findBar->isOpen()) return;
    QWidget* focused = QApplication::focusWidget();
    // `isAncestorOf` is false for the view itself, so focus on a child of the view is left alone,
    // while focus on the bare view, elsewhere or nowhere goes on to `focusText`.
    if (focused && view->isAncestorOf(focused)) return;
    if (inputs_.focusText) inputs_.focusText();
  });
}

}  // namespace tellwick::editor
