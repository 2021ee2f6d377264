// The editor screen's formatting glue: toolbar callbacks to the main editor,
// the view's reports to the holder, the writing layout and the name pop-up.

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
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/editor/presentation/panels/smart_type_overlay.h"
#include "features/editor/presentation/screens/controllers/ai_chat_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/review_controller.h"
#include "platform/json/json.h"

namespace tellwick::editor {

EditorToolbarCallbacks EditorScreen::toolbarCallbacks() {
  EditorToolbarCallbacks cb;
  EditorController* c = &controller_;
  cb.onBold = [c] { c->toggleBold(); };
  cb.onItalic = [c] { c->toggleItalic(); };
  cb.onUnderline = [c] { c->toggleUnderline(); };
  cb.onStrikethrough = [c] { c->toggleStrikethrough(); };
  // A heading button on a heading of its own level turns it back into a paragraph.
  const auto heading = [this](int level) {
    return [this, level] {
      const QString own = QStringLiteral("header%1").arg(level);
      controller_.setHeading(formattingState_.blockType == own ? 0 : level);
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
  cb.onRedo = [c] { c->redo(); };
  cb.onPreserveFormatting = [c] { c->togglePreserveFormatting(); };
  cb.onExportBlockTypeChanged = [c](ExportBlockType type) { c->setExportBlockType(exportBlockTypeName(type)); };
  cb.onToggleAnnotation = [c](const QString& key) { c->toggleAnnotation(key); };
  cb.onAnnotationColorChanged = [this](const QString& key) {
    annotationColorKey_ = key;
    refreshToolbar();
  };
  cb.onNamedStyleSelected = [c](const std::optional<QString>& id) { c->applyNamedStyle(id); };
  cb.onFontSizeChanged = [this](double size) { editorBloc_->add(editing::ChangeFontSizeEvent(size)); };
  cb.onTypewriterMode = [this] { editorBloc_->add(editing::ToggleTypewriterModeEvent()); };
  cb.onTypewriterSound = [this] { editorBloc_->add(editing::ToggleTypewriterSoundEvent()); };
  cb.onTypewriterSoundProfile = [this](TypewriterSoundProfile p) {
    editorBloc_->add(editing::ChangeTypewriterSoundProfileEvent(p));
  };
  cb.onTypewriterBell = [this] { editorBloc_->add(editing::ToggleTypewriterBellEvent()); };
  cb.onTypewriterSoundVolume = [this](double v) { editorBloc_->add(editing::ChangeTypewriterSoundVolumeEvent(v)); };
  cb.onEntityHighlight = [this] { editorBloc_->add(editing::ToggleEntityHighlightEvent()); };
  cb.onToggleDesignPreview = [this] { toggleDesignPreview(); };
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
  // The content reaches the autosave first, then the co-editing session; grammar and revision marks join with their features.
  editorBloc_->add(editing::UpdateContentEvent(content, controller_.getPlainText()));
  if (services_.coEditingContentChanged) services_.coEditingContentChanged();
  grammarContentChanged();
  if (review_) review_->stampCaretParagraph();
  refreshSceneNumbers();
  aiChat_->contentChanged();
}

void EditorScreen::toggleSceneNumbers() {
  showSceneNumbers_ = !showSceneNumbers_;
  if (showSceneNumbers_) {
    refreshSceneNumbers();
  } else {
    sceneNumberGutterData_->update({}, false);
  }
  refreshAppBar();
}

void EditorScreen::refreshSceneNumbers() {
  if (!showSceneNumbers_) return;
  MutableDocument* document = controller_.document();
  if (!document || writingLayoutType_ == exporting::WritingLayoutType::prose) {
    sceneNumberGutterData_->update({}, false);
    return;
  }
  sceneNumberGutterData_->update(editing::SceneNavigatorService::extractEntries(*document, true), true);
}

void EditorScreen::onFormattingChanged(const FormattingState& state) {
  formattingState_ = state;
  refreshToolbar();
  updateSmartTypeContext();
}

exporting::WritingLayoutType EditorScreen::layoutTypeForPreset(const std::optional<QString>& presetId) {
  using L = exporting::WritingLayoutType;
  if (!presetId) return L::prose;
  for (const exporting::WritingLayoutPreset& preset : exporting::builtInLayoutPresets()) {
    if (preset.id == *presetId) return preset.type;
  }
  if (*presetId == QLatin1String("screenplay")) return L::screenplay;
  if (*presetId == QLatin1String("stage_play")) return L::stagePlay;
  return L::prose;
}

void EditorScreen::updateLayoutType(const binder::DocumentEntity& document) {
  std::optional<QString> presetId;
  if (document.metadata && document.metadata->is_object()) {
    if (const Json* id = jsonFind(*document.metadata, "layoutPresetId"); id && id->is_string()) {
      presetId = QString::fromStdString(id->get<std::string>());
    }
  }
  const exporting::WritingLayoutType type = layoutTypeForPreset(presetId);
  if (type == writingLayoutType_) return;
  writingLayoutType_ = type;
  refreshDocumentPanels();
  refreshToolbar();
  refreshAppBar();
}

void EditorScreen::setWritingLayoutType(exporting::WritingLayoutType type) {
  using L = exporting::WritingLayoutType;
  writingLayoutType_ = type;
  if (type == L::prose && showSceneNumbers_) {
    showSceneNumbers_ = false;
    sceneNumberGutterData_->update({}, false);
  }
  refreshSceneNumbers();
  refreshDocumentPanels();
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

void EditorScreen::updateSmartTypeContext() {
  using L = exporting::WritingLayoutType;
  std::optional<SmartTypeContext> next;
  MutableDocument* document = controller_.document();
  MutableDocumentComposer* composer = controller_.composer();
  const bool enabled = writingLayoutType_ != L::prose || smartTypeInProse_;
  if (enabled && document && composer && composer->selection() && composer->selection()->isCollapsed()) {
    const DocumentPosition& extent = composer->selection()->extent();
    const auto paragraph = std::dynamic_pointer_cast<const ParagraphNode>(document->getNodeById(extent.nodeId()));
    const auto* position = dynamic_cast<const TextNodePosition*>(extent.nodePosition().get());
    if (paragraph && position) {
      const QString text = paragraph->text().textWithPlaceholders();
      if (writingLayoutType_ == L::prose) {
        next = smartTypeService_.detectProseContext(position->offset(), text);
      } else {
        const auto blockType = paragraph->getMetadataValue(QStringLiteral("exportBlockType"));  // outlives the pointer into it
        const QString* kind = blockType.asString();
        next = smartTypeService_.detectContext(position->offset(), kind ? std::optional(*kind) : std::nullopt, text);
      }
    }
  }
  if (next == smartTypeContext_) return;
  smartTypeContext_ = next;
  showSmartType();
}

void EditorScreen::showSmartType() {
  if (!smartTypeContext_) {
    if (smartTypeOverlay_) {
      smartTypeOverlay_->hide();
      smartTypeOverlay_->deleteLater();
      smartTypeOverlay_ = nullptr;
    }
    return;
  }
  if (!smartTypeOverlay_) {
    smartTypeOverlay_ = new SmartTypeOverlay(
        *smartTypeContext_, [this](const QString& s) { acceptSmartTypeSuggestion(s); }, [this] { dismissSmartType(); },
        // Keys from the screen's own page only: a split view's second editor keeps its own.
        theme_, page_, editorStack_);
  } else {
    smartTypeOverlay_->setContext(*smartTypeContext_);
  }
  // On a script's cue Enter takes the name and goes on to the dialogue, as
  // Enter does on a cue; a name in prose stays in its sentence.
  const bool movesOn = smartTypeContext_->type == SmartTypeContextType::characterName &&
                       writingLayoutType_ != exporting::WritingLayoutType::prose;
  smartTypeOverlay_->onAcceptAndMoveOn = [this](const QString& s) { acceptSmartTypeSuggestion(s, true); };
  smartTypeOverlay_->setEnterMovesOn(movesOn);
  // Top centre, 48 below the top edge of the editor.
  const QSize size = smartTypeOverlay_->sizeHint();
  smartTypeOverlay_->setGeometry((editorStack_->width() - size.width()) / 2, 48, size.width(), size.height());
  smartTypeOverlay_->show();
  smartTypeOverlay_->raise();
}

void EditorScreen::acceptSmartTypeSuggestion(const QString& suggestion, bool moveOn) {
  MutableDocument* document = controller_.document();
  Editor* editor = controller_.editor();
  MutableDocumentComposer* composer = controller_.composer();
  if (!document || !editor || !composer || !composer->selection() || !smartTypeContext_) return;
  const QString nodeId = composer->selection()->extent().nodeId();
  if (!std::dynamic_pointer_cast<const TextNode>(document->getNodeById(nodeId))) return;
  const SmartTypeContext context = *smartTypeContext_;
  if (context.type == SmartTypeContextType::characterName) smartTypeService_.addAdHocCharacterName(suggestion);
  if (context.type == SmartTypeContextType::location) smartTypeService_.addAdHocLocationName(suggestion);
  EditRequests requests;
  requests.push_back(std::make_shared<DeleteContentRequest>(
      DocumentRange(DocumentPosition::text(nodeId, context.replaceFrom), DocumentPosition::text(nodeId, context.replaceTo))));
  requests.push_back(std::make_shared<InsertTextRequest>(DocumentPosition::text(nodeId, context.replaceFrom), suggestion));
  requests.push_back(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection::collapsed(DocumentPosition::text(nodeId, context.replaceFrom + int(suggestion.size()))),
      SelectionChangeType::alteredContent, QStringLiteral("smartType")));
  editor->execute(requests);
  // The script's own Enter: the next element (a cue's dialogue) follows.
  if (moveOn) editor->execute(std::make_shared<InsertNewlineAtCaretRequest>());
  smartTypeContext_.reset();
  showSmartType();
  std::weak_ptr<const int> alive = alive_;
  QTimer::singleShot(0, this, [this, alive] {
    if (!alive.expired()) controller_.requestFocus();
  });
}

void EditorScreen::dismissSmartType() {
  smartTypeContext_.reset();
  showSmartType();
  std::weak_ptr<const int> alive = alive_;
  QTimer::singleShot(0, this, [this, alive] {
    if (!alive.expired()) controller_.requestFocus();
  });
}

}  // namespace tellwick::editor
