// The editor screen's formatting glue: the controller is handed the pane's
// editor, its holder, the toolbar and the editor stack; the view's content
// reports reach the holder and the features that follow the text.

#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/panels/smart_type_overlay.h"
#include "features/editor/presentation/screens/controllers/ai_chat_controller.h"
#include "features/editor/presentation/screens/controllers/document_panels_controller.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/screens/controllers/review_controller.h"
#include "features/editor/presentation/screens/controllers/writing_checks_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "platform/json/json.h"

namespace tellwick::editor {

void EditorScreen::initFormatting() {
  formatting_ = std::make_unique<FormattingController>(FormattingController::Inputs{
      .controller = &controller_,
      .bloc = [this] { return editorBloc_.get(); },
      .theme = [this] { return theme_; },
      // Keys from the screen's own page only: a split view's second editor keeps its own.
      .keys = [this]() -> QWidget* { return page_; },
      .stack = [this] { return editorStack_; },
      .owner = this,
      .refreshToolbar = [this] { refreshToolbar(); },
      .toggleDesignPreview = [this] { toggleDesignPreview(); },
  });
  // Typing only tells the holder that the text changed; it takes the text
  // from the view when it saves, lets go of the document or weighs a change made elsewhere.
  std::weak_ptr<const int> alive = alive_;
  editorBloc_->setLiveContentSource([this, alive]() -> std::optional<editing::LiveContent> {
    if (alive.expired()) return std::nullopt;
    auto taken = controller_.takeContent();
    if (!taken) return std::nullopt;
    return editing::LiveContent{std::move(taken->content), taken->counts};
  });
}

EditorToolbarCallbacks EditorScreen::toolbarCallbacks() {
  EditorToolbarCallbacks cb = formatting_->toolbarCallbacks();
  // A click on a control hands the keys to the shell around the screen: after
  // what the control did, the writer types on in the text.
  const auto thenText = [this](auto& callback) {
    if (!callback) return;
    callback = [this, inner = std::move(callback)](auto... args) {
      inner(args...);
      menu_->returnFocusAfterMenuAction();
    };
  };
  thenText(cb.onBold);
  thenText(cb.onItalic);
  thenText(cb.onUnderline);
  thenText(cb.onStrikethrough);
  thenText(cb.onHeading1);
  thenText(cb.onHeading2);
  thenText(cb.onHeading3);
  thenText(cb.onBulletList);
  thenText(cb.onNumberedList);
  thenText(cb.onBlockQuote);
  thenText(cb.onAlignment);
  thenText(cb.onDualDialogue);
  thenText(cb.onUndo);
  thenText(cb.onRedo);
  thenText(cb.onPreserveFormatting);
  thenText(cb.onExportBlockTypeChanged);
  thenText(cb.onToggleAnnotation);
  thenText(cb.onAnnotationColorChanged);
  thenText(cb.onNamedStyleSelected);
  thenText(cb.onFontSizeChanged);
  thenText(cb.onTypewriterMode);
  thenText(cb.onEntityHighlight);
  completeDialogToolbarCallbacks(cb);
  return cb;
}

void EditorScreen::onContentChanged(const std::string& content) {
  if (controller_.isComposing()) {
    // Content reported while a composition is open leaves its preedit out:
    // only the autosave takes it, counted from that content; the others wait for the commit.
    editorBloc_->add(editing::UpdateContentEvent(content, std::nullopt));
    return;
  }
  // A flush hands the text over; the edits in it were told to the others as they came.
  editorBloc_->add(editing::UpdateContentEvent(content, controller_.contentCounts()));
}

void EditorScreen::onContentEdited() {
  // The change reaches the autosave first (counts only: the text is read when
  // it is saved), then the co-editing session; grammar and revision marks join with their features.
  editorBloc_->add(editing::ContentEditedEvent(controller_.contentCounts()));
  if (services_.coEditingContentChanged) services_.coEditingContentChanged();
  if (checks_) checks_->contentChanged();
  if (review_) review_->stampCaretParagraph();
  formatting_->refreshSceneNumbers();
  aiChat_->contentChanged();
}

void EditorScreen::toggleSceneNumbers() {
  formatting_->toggleSceneNumbers();
  refreshAppBar();
}

void EditorScreen::updateLayoutType(const binder::DocumentEntity& document) {
  if (!formatting_->followDocument(document)) return;
  if (documentPanels_) documentPanels_->refresh();
  refreshToolbar();
  refreshAppBar();
}

void EditorScreen::setWritingLayoutType(exporting::WritingLayoutType type) {
  using L = exporting::WritingLayoutType;
  formatting_->setLayoutType(type);
  if (documentPanels_) documentPanels_->refresh();
  refreshToolbar();
  refreshAppBar();
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (!loaded) return;
  Json metadata = loaded->document.metadata && loaded->document.metadata->is_object() ? *loaded->document.metadata
                                                                                     : Json::object();
  if (type == L::stagePlay) {
    metadata["layoutPresetId"] = "stage_play";
  } else if (type == L::screenplay) {
    metadata["layoutPresetId"] = "screenplay";
  } else {
    metadata.erase("layoutPresetId");
  }
  editorBloc_->add(editing::UpdateMetadataEvent(metadata));
}

exporting::WritingLayoutType EditorScreen::layoutTypeForPreset(const std::optional<QString>& presetId) {
  return FormattingController::layoutTypeForPreset(presetId);
}


}  // namespace tellwick::editor
