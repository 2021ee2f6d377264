/*
 * Carries toolbar actions to the editor controller and the bloc, and keeps what depends on the
 * caret or the layout: formatting state, scene-number margin and smart type pop-up.
 * formattingChanged is the way in from the editor: it stores the state, refreshes the toolbar if
 * needed and then looks for a smart type context. updateSmartType decides on the context,
 * showSmartType makes the pop-up match it, and accepting or dismissing clears it and returns the
 * focus. layoutType_ steers both the margin and smart type, so it has to be current before either
 * is refreshed.
 */
#include "features/editor/presentation/screens/controllers/formatting_controller.h"

#include <QTimer>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/edit_event.h"
#include "brava_editor/core/node_position.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/data/services/scene_navigator_service.h"
#include "features/editor/presentation/panels/smart_type_overlay.h"
#include "features/editor/presentation/view/scene_number_gutter_layer.h"
#include "platform/json/json.h"

#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/documents/domain/document_entity.h"

namespace tellwick::editor {

FormattingController::FormattingController(Inputs inputs) : inputs_(std::move(inputs)) {}

FormattingController::~FormattingController() {
  // The pop-up sits in the editor stack, which may outlive the controller.
  delete smartTypeOverlay_.data();
}

editing::EditorBloc* FormattingController::bloc() const { return inputs_.bloc ? inputs_.bloc() : nullptr; }

void FormattingController::refresh() {
  if (inputs_.refreshToolbar) inputs_.refreshToolbar();
}

// The zero timer lets the current event finish before the focus moves. Qt drops the call if the
// owner is destroyed, and the weak token covers the controller going first: alive_ dies with it,
// so the lambda never touches a dead this.
void FormattingController::focusTextLater() {
  std::weak_ptr<const int> alive = alive_;
  QTimer::singleShot(0, inputs_.owner, [this, alive] {
    if (!alive.expired()) inputs_.controller->requestFocus();
  });
}

// The brightness is fixed when the layer is made, so a change of look needs dropSceneNumberLayer()
// before the next ask. The data is shared, so a new layer shows the same scenes.
BravaEditorLayerBuilderPtr FormattingController::sceneNumberLayer() {
  if (!sceneNumberLayer_) {
    const ThemeData theme = inputs_.theme ? inputs_.theme() : ThemeData();
    sceneNumberLayer_ = std::make_shared<SceneNumberGutterEditorLayer>(
        sceneNumberData_, theme.brightness() == Brightness::dark ? GutterBrightness::dark : GutterBrightness::light);
  }
  return sceneNumberLayer_;
}

// The callbacks hold plain pointers to the editor controller and to this object, so the struct
// must not be used once either is gone.
EditorToolbarCallbacks FormattingController::toolbarCallbacks() {
  EditorToolbarCallbacks cb;
  EditorController* c = inputs_.controller;
  cb.onBold = [c] { c->toggleBold(); };
  cb.onItalic = [c] { c->toggleItalic(); };
  cb.onUnderline = [c] { c->toggleUnderline(); };
  cb.onStrikethrough = [c] { c->toggleStrikethrough(); };
  // A heading button on a heading of its own level turns it back into a paragraph.
  const auto heading = [this](int level) {
    return [this, level] {
      // The block type is read at the click, not when the callbacks are made. With the caret in
      // "header2", the level 2 button sends 0 and the level 3 button sends 3.
      const QString own = QStringLiteral("header%1").arg(level);
      inputs_.controller->setHeading(state_.blockType == own ? 0 : level);
    };
  };
  cb.onHeading1 = heading(1);
  cb.onHeading2 = heading(2);
  cb.onHeading3 = heading(3);
  cb.onBulletList = [c] { c->toggleBulletList(); };
  cb.onNumberedList = [c] { c->toggleNumberedList(); };
  cb.onBlockQuote = [c] { c->toggleBlockquote(); };
  cb.onAlignment = [c](const QString& alignment) { c->setTextAlignment(alignment); };
  cb.onDualDialogue = [c] { c->toggleDualDialogue(); };
  cb.onUndo = [c] { c->undo(); };
  cb.onEmptyClick = [c] { c->requestFocus(); };
  cb.onRedo = [c] { c->redo(); };
  cb.onPreserveFormatting = [c] { c->togglePreserveFormatting(); };
  cb.onExportBlockTypeChanged = [c](ExportBlockType type) { c->setExportBlockType(exportBlockTypeName(type)); };
  cb.onToggleAnnotation = [c](const QString& key) { c->toggleAnnotation(key); };
  cb.onAnnotationColorChanged = [this](const QString& key) {
    // Only the chosen key is kept here; no text is recoloured.
    annotationColorKey_ = key;
    refresh();
  };
  cb.onNamedStyleSelected = [c](const std::optional<QString>& id) { c->applyNamedStyle(id); };
  cb.onFontSizeChanged = [this](double size) { bloc()->add(editing::ChangeFontSizeEvent(size)); };
  cb.onTypewriterMode = [this] { bloc()->add(editing::ToggleTypewriterModeEvent()); };
  cb.onTypewriterSound = [this] { bloc()->add(editing::ToggleTypewriterSoundEvent()); };
  cb.onTypewriterSoundProfile = [this](TypewriterSoundProfile p) {
    bloc()->add(editing::ChangeTypewriterSoundProfileEvent(p));
  };
  cb.onTypewriterBell = [this] { bloc()->add(editing::ToggleTypewriterBellEvent()); };
  cb.onTypewriterSoundVolume = [this](double v) { bloc()->add(editing::ChangeTypewriterSoundVolumeEvent(v)); };
  cb.onEntityHighlight = [this] { bloc()->add(editing::ToggleEntityHighlightEvent()); };
  cb.onToggleDesignPreview = [this] {
    if (inputs_.toggleDesignPreview) inputs_.toggleDesignPreview();
  };
  return cb;
}

void FormattingController::toggleSceneNumbers() {
  showSceneNumbers_ = !showSceneNumbers_;
  if (showSceneNumbers_) {
    refreshSceneNumbers();
  } else {
    // The layer stays in place and is given an empty, hidden margin instead.
    sceneNumberData_->update({}, false);
  }
}

void FormattingController::refreshSceneNumbers() {
  if (!showSceneNumbers_) return;
  MutableDocument* document = inputs_.controller->document();
  // The margin is emptied but showSceneNumbers_ stays on, so numbers switched on in prose appear
  // once setLayoutType picks a script layout.
  if (!document || layoutType_ == exporting::WritingLayoutType::prose) {
    sceneNumberData_->update({}, false);
    return;
  }
  sceneNumberData_->update(editing::SceneNavigatorService::extractEntries(*document, true), true);
}

void FormattingController::formattingChanged(const FormattingState& state) {
  // Most letters leave the caret's formatting as it was: the toolbar is
  // refreshed when it changes, not on every letter.
  if (!(state == state_)) {
    // Stored before the refresh, so a toolbar that reads state() gets the new formatting.
    state_ = state;
    refresh();
  }
  // Runs even when the formatting is unchanged, because each typed letter can start, change or end
  // a context.
  updateSmartType();
}

// Built-in presets are matched by id first, then the two plain names below. No id and an unknown
// id both give prose.
exporting::WritingLayoutType FormattingController::layoutTypeForPreset(const std::optional<QString>& presetId) {
  using L = exporting::WritingLayoutType;
  if (!presetId) return L::prose;
  for (const exporting::WritingLayoutPreset& preset : exporting::builtInLayoutPresets()) {
    if (preset.id == *presetId) return preset.type;
  }
  if (*presetId == QLatin1String("screenplay")) return L::screenplay;
  if (*presetId == QLatin1String("stage_play")) return L::stagePlay;
  return L::prose;
}

// Missing metadata, metadata that is not an object and an id that is not a string all leave the
// preset empty, which means prose. Going from a script to such a document therefore answers true.
// Unlike setLayoutType, this changes neither the margin's flag nor its data.
bool FormattingController::followDocument(const binder::DocumentEntity& document) {
  std::optional<QString> presetId;
  if (document.metadata && document.metadata->is_object()) {
    if (const Json* id = jsonFind(*document.metadata, "layoutPresetId"); id && id->is_string()) {
      presetId = QString::fromStdString(id->get<std::string>());
    }
  }
  const exporting::WritingLayoutType type = layoutTypeForPreset(presetId);
  if (type == layoutType_) return false;
  layoutType_ = type;
  return true;
}

void FormattingController::setLayoutType(exporting::WritingLayoutType type) {
  using L = exporting::WritingLayoutType;
  layoutType_ = type;
  if (type == L::prose && showSceneNumbers_) {
    showSceneNumbers_ = false;
    // Has to be done here, since refreshSceneNumbers() returns at once when the flag is off.
    sceneNumberData_->update({}, false);
  }
  refreshSceneNumbers();
}

// Works out the context from scratch each time. next stays empty unless every condition holds, so
// leaving a paragraph, selecting a range or losing the document also takes the pop-up away.
void FormattingController::updateSmartType() {
  using L = exporting::WritingLayoutType;
  std::optional<SmartTypeContext> next;
  MutableDocument* document = inputs_.controller->document();
  MutableDocumentComposer* composer = inputs_.controller->composer();
  const bool enabled = layoutType_ != L::prose || smartTypeInProse_;
  if (enabled && document && composer && composer->selection() && composer->selection()->isCollapsed()) {
    const DocumentPosition& extent = composer->selection()->extent();
    const auto paragraph = std::dynamic_pointer_cast<const ParagraphNode>(document->getNodeById(extent.nodeId()));
    const auto* position = dynamic_cast<const TextNodePosition*>(extent.nodePosition().get());
    // Both casts can fail: the caret may be in a node that is not a paragraph, or at a position
    // that is not a text offset.
    if (paragraph && position) {
      const QString text = paragraph->text().textWithPlaceholders();
      if (layoutType_ == L::prose) {
        next = smartTypeService_.detectProseContext(position->offset(), text);
      } else {
        const auto blockType = paragraph->getMetadataValue(QStringLiteral("exportBlockType"));  // outlives the pointer into it
        const QString* kind = blockType.asString();
        // Scripts are judged by the paragraph's export block type as well as its text; a paragraph
        // without one passes nullopt.
        next = smartTypeService_.detectContext(position->offset(), kind ? std::optional(*kind) : std::nullopt, text);
      }
    }
  }
  // An equal context leaves the pop-up untouched, so it is not placed again on every caret report.
  if (next == smartTypeContext_) return;
  smartTypeContext_ = next;
  showSmartType();
}

void FormattingController::showSmartType() {
  if (!smartTypeContext_) {
    if (smartTypeOverlay_) {
      smartTypeOverlay_->hide();
      // The pop-up's own callbacks lead here through accept and dismiss, so it must outlive the
      // current call. Clearing the pointer right away makes the next context build a new pop-up
      // rather than reuse the one about to go.
      smartTypeOverlay_->deleteLater();
      smartTypeOverlay_ = nullptr;
    }
    return;
  }
  QWidget* stack = inputs_.stack ? inputs_.stack() : nullptr;
  // The context is kept, so a later call can still show it once there is a stack.
  if (!stack) return;
  if (!smartTypeOverlay_) {
    smartTypeOverlay_ = new SmartTypeOverlay(
        *smartTypeContext_, [this](const QString& s) { acceptSmartTypeSuggestion(s); }, [this] { dismissSmartType(); },
        // Keys from the screen's own page only: a split view's second editor keeps its own.
        inputs_.theme ? inputs_.theme() : ThemeData(), inputs_.keys ? inputs_.keys() : nullptr, stack);
  } else {
    smartTypeOverlay_->setContext(*smartTypeContext_);
  }
  // On a script's cue Enter takes the name and goes on to the dialogue, as
  // Enter does on a cue; a name in prose stays in its sentence.
  const bool movesOn = smartTypeContext_->type == SmartTypeContextType::characterName &&
                       layoutType_ != exporting::WritingLayoutType::prose;
  smartTypeOverlay_->onAcceptAndMoveOn = [this](const QString& s) { acceptSmartTypeSuggestion(s, true); };
  // Set on every call, because a reused pop-up may pass from a cue to another kind of context,
  // where Enter must not move on.
  smartTypeOverlay_->setEnterMovesOn(movesOn);
  // Top centre, 48 below the top edge of the editor.
  const QSize size = smartTypeOverlay_->sizeHint();
  // A stack 800 wide and a hint 300 wide give x = 250. The place is worked out only in this call,
  // so a resized stack needs another one.
  smartTypeOverlay_->setGeometry((stack->width() - size.width()) / 2, 48, size.width(), size.height());
  smartTypeOverlay_->show();
  smartTypeOverlay_->raise();
}

// Replaces the typed part with the suggestion, puts the caret behind it and, with moveOn, presses
// Enter there. If the document, editor, composer, selection or context is missing, nothing changes
// and the pop-up stays.
void FormattingController::acceptSmartTypeSuggestion(const QString& suggestion, bool moveOn) {
  MutableDocument* document = inputs_.controller->document();
  Editor* editor = inputs_.controller->editor();
  MutableDocumentComposer* composer = inputs_.controller->composer();
  if (!document || !editor || !composer || !composer->selection() || !smartTypeContext_) return;
  const QString nodeId = composer->selection()->extent().nodeId();
  if (!std::dynamic_pointer_cast<const TextNode>(document->getNodeById(nodeId))) return;
  const SmartTypeContext context = *smartTypeContext_;
  // Character and location names are also handed to the service as ad hoc names; other types only
  // go into the text.
  if (context.type == SmartTypeContextType::characterName) smartTypeService_.addAdHocCharacterName(suggestion);
  if (context.type == SmartTypeContextType::location) smartTypeService_.addAdHocLocationName(suggestion);
  EditRequests requests;
  // The order counts: with "MAR" typed at 0 to 3 and "MARTHA" chosen, 0 to 3 is deleted, the name
  // goes in at 0 and the caret lands at 0 + 6 = 6. The deletion starts at replaceFrom, so that
  // offset still holds for the two requests after it.
  requests.push_back(std::make_shared<DeleteContentRequest>(
      DocumentRange(DocumentPosition::text(nodeId, context.replaceFrom), DocumentPosition::text(nodeId, context.replaceTo))));
  requests.push_back(std::make_shared<InsertTextRequest>(DocumentPosition::text(nodeId, context.replaceFrom), suggestion));
  requests.push_back(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection::collapsed(DocumentPosition::text(nodeId, context.replaceFrom + int(suggestion.size()))),
      SelectionChangeType::alteredContent, QStringLiteral("smartType")));
  editor->execute(requests);
  // The script's own Enter: the next element (a cue's dialogue) follows.
  if (moveOn) editor->execute(std::make_shared<InsertNewlineAtCaretRequest>());
  // Cleared after the edits, so that a context found while they ran is dropped as well.
  smartTypeContext_.reset();
  showSmartType();
  focusTextLater();
}

// Leaves the text as typed. The dismissal is not remembered: the next updateSmartType() that finds
// a context shows the pop-up again.
void FormattingController::dismissSmartType() {
  smartTypeContext_.reset();
  showSmartType();
  focusTextLater();
}

}  // namespace tellwick::editor
