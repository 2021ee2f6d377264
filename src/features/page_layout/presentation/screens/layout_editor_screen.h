#pragma once

// The layout editor route: the wrapper loads the project's design theme
// (Classic when there is none or the read fails), then the screen edits the
// hand-laid pages of one document. The screen owns its eight state holders
// for this opening alone and turns toolbar presses, canvas gestures,
// shortcuts and panel edits into editor events; it holds no editing logic.

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/page_layout/data/repositories/layout_editor_store.h"
#include "features/page_layout/presentation/bloc/layout_editor_bloc.h"
#include "features/page_layout/bloc/layout_history_cubit.h"
#include "features/page_layout/presentation/cubit/layout_image_cache_cubit.h"
#include "features/page_layout/presentation/cubit/layout_transform_cubit.h"
#include "features/page_layout/presentation/cubit/layout_view_cubits.h"
#include "features/page_layout/presentation/cubit/proof_image_cubit.h"
#include "features/page_layout/presentation/widgets/layout_canvas/layout_canvas.h"
#include "features/page_layout/presentation/widgets/property_editors/layout_panel_services.h"
#include "features/page_layout/presentation/widgets/template_picker_dialog/template_picker_dialog.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/stream/stream.h"
#include "platform/time/timer_source.h"

class QLabel;
class QShortcut;
class QStackedWidget;

namespace tellwick::page_layout {

class LayoutCanvasBinding;
class LayoutPropertiesPanel;
class LayoutToolbar;

struct LayoutEditorScreenServices {
  // The project's active design theme; none (or a throw) means Classic.
  std::function<std::optional<workspace::DesignTheme>(const QString& projectId)> activeTheme;
  // Whether the project is a tabletop module (its page is 8.5 x 11 in).
  std::function<bool(const QString& projectId)> isTabletop;
  std::shared_ptr<LayoutEditorStore> store;
  std::function<LayoutResult<std::vector<LayoutTemplate>>(const QString& projectId)> templates;
  LayoutAssetFile assetFile;
  std::shared_ptr<ProofRendering> proofRenderer;  // null: no proof
  std::shared_ptr<TimerSource> timers;            // null: Qt's timers
  // The properties panel's needs; without timers there is no panel.
  LayoutPanelServices panel;
  std::function<void(QWidget* context)> showTutorialIfNeeded;
  std::function<void(QWidget* context)> showTutorial;
  std::function<void(const QString& projectId)> backToDesign;
  std::function<ThemeData()> theme;  // null: the look on screen
  // The save dialog of a template export (see TemplatePickerServices).
  decltype(TemplatePickerServices::chooseSavePath) chooseSavePath;
  // Ids and times of new elements and pages (tests give fixed ones).
  std::function<QString()> newId;
  std::function<DateTime()> now;
};

// The theme with the page size and margins the page-geometry helper gives
// for the project, so the canvas, the proof and the status bar agree with
// the preview and the compile.
workspace::DesignTheme layoutEditorTheme(const workspace::DesignTheme& theme, bool isTabletop);

class LayoutEditorScreen final : public QWidget {
  Q_OBJECT

 public:
  LayoutEditorScreen(QString documentId, QString projectId, workspace::DesignTheme designTheme, bool isTabletop,
                     LayoutEditorScreenServices services, QWidget* parent = nullptr);
  ~LayoutEditorScreen() override;

  LayoutEditorBloc& editor() { return *editorBloc_; }
  LayoutHistoryCubit& history() { return *historyCubit_; }
  LayoutGridCubit& grid() { return *gridCubit_; }
  const workspace::DesignTheme& designTheme() const { return designTheme_; }

  // What is on show: "spinner", "error" or "editor".
  QString shownBody() const;
  QLabel* errorLabel() const { return errorText_; }
  QAbstractButton* retryButton() const { return retry_; }
  QAbstractButton* backButton() const { return back_; }
  QAbstractButton* helpButton() const { return help_; }
  LayoutToolbar* toolbar() const { return toolbar_; }
  LayoutCanvas* canvas() const { return canvas_; }
  QLabel* noPagesLabel() const { return noPages_; }
  LayoutPropertiesPanel* propertiesPanel() const { return panel_; }
  // Left to right: page, size, selection, elements on page.
  QStringList statusTexts() const;
  QWidget* editorBody() const { return editorPage_; }

  // The layer controls' action on the selected element.
  void handleLayerAction(LayerAction action);
  void handleAddPage();
  void handleSaveAsTemplate();
  void showContinuationMenu(const LayoutElement& element);
  void handleZoomChanged(std::optional<double> zoom);
  static bool isTextFieldFocused();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onState(const LayoutEditorState& previous, const LayoutEditorState& state);
  void buildEditor();
  QWidget* buildAppBar(QWidget* parent, bool withHelp);
  QWidget* buildErrorPage();
  void installShortcuts(QWidget* body);
  void updateEditor(const LayoutEditorState& state);
  void updatePanelPlacement();
  void requestProofRender(const LayoutEditorState& state);
  void autoPopulateIfEmpty(const LayoutEditorState& state);
  void sendSaveAsTemplate(const QString& name);

  QString documentId_;
  QString projectId_;
  workspace::DesignTheme designTheme_;
  bool isTabletop_ = false;
  LayoutEditorScreenServices services_;
  ThemeData look_;

  std::unique_ptr<LayoutHistoryCubit> historyCubit_;
  std::unique_ptr<LayoutSelectionCubit> selectionCubit_;
  std::unique_ptr<LayoutTransformCubit> transformCubit_;
  std::unique_ptr<LayoutClipboardCubit> clipboardCubit_;
  std::unique_ptr<LayoutGridCubit> gridCubit_;
  std::unique_ptr<LayoutImageCacheCubit> imageCacheCubit_;
  std::unique_ptr<ProofImageCubit> proofImageCubit_;
  std::unique_ptr<LayoutEditorBloc> editorBloc_;
  LayoutViewTransform transformationController_;
  bool autoPopulateChecked_ = false;

  LayoutEditorState last_;
  int cachedImages_ = 0;
  QStackedWidget* stack_ = nullptr;
  QWidget* spinnerPage_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QWidget* editorPage_ = nullptr;
  QLabel* errorText_ = nullptr;
  QAbstractButton* retry_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QAbstractButton* help_ = nullptr;
  LayoutToolbar* toolbar_ = nullptr;
  QStackedWidget* canvasStack_ = nullptr;
  LayoutCanvas* canvas_ = nullptr;
  QLabel* noPages_ = nullptr;
  std::unique_ptr<LayoutCanvasBinding> binding_;
  LayoutPropertiesPanel* panel_ = nullptr;
  QWidget* panelHolder_ = nullptr;
  QLabel* statusPage_ = nullptr;
  QLabel* statusSize_ = nullptr;
  QLabel* statusSelected_ = nullptr;
  QLabel* statusCount_ = nullptr;
  Subscription editorSub_, imageSub_, panelSub_;
};

class LayoutEditorWrapper final : public QWidget {
  Q_OBJECT

 public:
  LayoutEditorWrapper(QString projectId, QString documentId, LayoutEditorScreenServices services,
                      QWidget* parent = nullptr);

  bool isLoading() const { return screen_ == nullptr; }
  LayoutEditorScreen* screen() const { return screen_; }

 private:
  void loadTheme();

  QString projectId_;
  QString documentId_;
  LayoutEditorScreenServices services_;
  QWidget* spinner_ = nullptr;
  LayoutEditorScreen* screen_ = nullptr;
};

}  // namespace tellwick::page_layout
