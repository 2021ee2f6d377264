#pragma once

// The formatting bridge between the toolbar and the pane's editor: the
// toolbar's actions, the caret's formatting, the annotation colour, the
// writing layout, the scene-number margin of scripts and the name pop-up
// (smart type).
// Contract: the toolbar's actions go to the editor controller (`controller`)
// or, for the font size and the typewriter, to the holder (`bloc`); a heading
// button on a heading of its own level makes it a paragraph again. Each new
// formatting state, annotation colour or layout runs `refreshToolbar`. The
// margin shows the script's scenes while it is on and the layout is not
// prose; turning to prose turns it off. Smart type looks at the collapsed
// caret in a script, or in prose while asked to: a context shows the pop-up
// over the editor stack (`stack`, keys from `keys`), none hides it. Its
// choice replaces the typed part, goes on to the dialogue on a script's cue
// when asked, and gives the keys back to the text (`owner` holds the deferred
// focus).

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "brava_editor/views/brava_editor.h"
#include "core/theme/theme_data.h"
#include "features/editor/domain/smart_type_service.h"
#include "features/editor/presentation/panels/editor_toolbar.h"
#include "features/editor/presentation/view/editor_view_values.h"
#include "features/editor/presentation/widgets/scene_number_gutter_data.h"
#include "features/export/domain/entities/writing_layout_preset.h"

class QObject;
class QWidget;

namespace tellwick::binder {
struct DocumentEntity;
}

namespace tellwick::editing {
class EditorBloc;
}

namespace tellwick::editor {

class EditorController;
class SmartTypeOverlay;

class FormattingController {
 public:
  struct Inputs {
    EditorController* controller = nullptr;
    std::function<editing::EditorBloc*()> bloc;
    std::function<ThemeData()> theme;
    std::function<QWidget*()> keys;
    std::function<QWidget*()> stack;
    QObject* owner = nullptr;
    std::function<void()> refreshToolbar;
    std::function<void()> toggleDesignPreview;
  };

  explicit FormattingController(Inputs inputs);
  ~FormattingController();
  FormattingController(const FormattingController&) = delete;
  FormattingController& operator=(const FormattingController&) = delete;

  // The writing layout a document's "layoutPresetId" stands for.
  static exporting::WritingLayoutType layoutTypeForPreset(const std::optional<QString>& presetId);

  EditorToolbarCallbacks toolbarCallbacks();
  void formattingChanged(const FormattingState& state);
  const FormattingState& state() const { return state_; }
  const QString& annotationColorKey() const { return annotationColorKey_; }

  exporting::WritingLayoutType layoutType() const { return layoutType_; }
  // The layout the document's metadata names; true when it changed.
  bool followDocument(const binder::DocumentEntity& document);
  // The writer's choice; prose turns the scene-number margin off.
  void setLayoutType(exporting::WritingLayoutType type);

  void toggleSceneNumbers();
  bool showsSceneNumbers() const { return showSceneNumbers_; }
  void refreshSceneNumbers();
  const SceneNumberGutterData& sceneNumberData() const { return *sceneNumberData_; }
  // The margin's layer for the views, made for the current look on first ask.
  BravaEditorLayerBuilderPtr sceneNumberLayer();
  // A new look: the next views get a new layer.
  void dropSceneNumberLayer() { sceneNumberLayer_.reset(); }

  SmartTypeService& smartTypeService() { return smartTypeService_; }
  const std::optional<SmartTypeContext>& smartTypeContext() const { return smartTypeContext_; }
  bool isSmartTypeInProse() const { return smartTypeInProse_; }
  void setSmartTypeInProse(bool on) { smartTypeInProse_ = on; }
  void updateSmartType();
  // The pop-up placed again, after a change of the context or of the stack's size.
  void showSmartType();
  void acceptSmartTypeSuggestion(const QString& suggestion, bool moveOn = false);
  void dismissSmartType();
  SmartTypeOverlay* smartTypeOverlay() const { return smartTypeOverlay_; }

 private:
  void focusTextLater();
  void refresh();
  editing::EditorBloc* bloc() const;

  Inputs inputs_;
  FormattingState state_;
  QString annotationColorKey_ = QStringLiteral("yellow");
  exporting::WritingLayoutType layoutType_ = exporting::WritingLayoutType::prose;
  bool showSceneNumbers_ = false;
  std::shared_ptr<SceneNumberGutterData> sceneNumberData_ = std::make_shared<SceneNumberGutterData>();
  BravaEditorLayerBuilderPtr sceneNumberLayer_;
  SmartTypeService smartTypeService_;
  std::optional<SmartTypeContext> smartTypeContext_;
  bool smartTypeInProse_ = false;
  QPointer<SmartTypeOverlay> smartTypeOverlay_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
