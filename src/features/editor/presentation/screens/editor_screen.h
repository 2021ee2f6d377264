#pragma once

// The project's editor: the route view that shows one document of the
// project at a time. It owns the pane's EditorBloc, shows the project's binder
// beside the page (in a drawer on narrow windows), wires the app bar, the
// toolbar and the one editor view to the holder, and writes unsaved edits
// before another document opens, when the application is left or minimised,
// and when the screen goes. The editor routes of one project share this
// screen: a new route state runs the switch instead of a new screen.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/editor/bloc/editor_state.h"
#include "features/editor/domain/smart_type_service.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/panels/editor_toolbar.h"
#include "features/editor/presentation/widgets/scene_number_gutter_data.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "platform/router/route.h"
#include "platform/stream/stream.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QStackedWidget;

namespace tellwick {
class EditorTimerSource;
}

namespace tellwick::binder {
class AutoSnapshotService;
class BinderBloc;
class BinderTree;
class StatusLabelCubit;
struct BinderTreeInputs;
}

namespace tellwick::projects {
class ProjectRepository;
}

namespace tellwick::settings {
class DyslexiaSettingsCubit;
}

namespace tellwick {
class FontCubit;
}

namespace tellwick::editing {
class EditorBloc;
class PinnedToolbarCubit;
}

namespace tellwick::comments {
class CommentsCubit;
class CommentHighlightData;
}  // namespace tellwick::comments

namespace tellwick::editor {

class BinderResizeHandle;
class EditorAppBar;
class EditorPageContainer;
class EditorPanelsLayout;
class FocusModeOverlay;
class SmartTypeOverlay;

struct EditorScreenServices {
  std::function<ThemeData()> theme;
  // A fresh holder for the screen's pane.
  std::function<std::shared_ptr<editing::EditorBloc>()> createEditorBloc;
  // The project's binder; unset, the project shell's (found once the screen is inside it).
  binder::BinderBloc* binderBloc = nullptr;
  binder::StatusLabelCubit* statusLabels = nullptr;
  std::shared_ptr<projects::ProjectRepository> projects;
  std::shared_ptr<binder::AutoSnapshotService> autoSnapshots;
  // Goes to an application location; unset, the application's router.
  std::function<void(const QString&)> go;
  // Fills in what the binder panel needs beyond the screen's own inputs (trash, research).
  std::function<void(binder::BinderTreeInputs&)> completeBinderInputs;
  std::shared_ptr<EditorTimerSource> timers;  // unset: Qt timers
  // The application's reading and font settings (not closed by the screen); either may be unset.
  std::shared_ptr<settings::DyslexiaSettingsCubit> dyslexia;
  std::shared_ptr<FontCubit> fonts;
  // The writer's pinned app-bar actions (the run's one holder, not closed by the screen); may be unset.
  std::shared_ptr<editing::PinnedToolbarCubit> pinnedToolbar;
  // A fresh comments holder for the screen; unset, the comments panel is not offered.
  std::function<std::shared_ptr<comments::CommentsCubit>()> createCommentsCubit;
};

class EditorScreen : public QWidget, public router::RoutedPage {
  Q_OBJECT

 public:
  static constexpr double kMinBinderWidth = 200;
  static constexpr double kMaxBinderWidth = 400;
  static constexpr double kBinderStep = 24;
  static constexpr int kDrawerWidth = 280;

  EditorScreen(QString projectId, std::optional<QString> documentId, std::optional<QString> scrollToNodeId,
               EditorScreenServices services, QWidget* parent = nullptr);
  ~EditorScreen() override;

  void routeStateChanged(const router::RouterState& state) override;
  // The same as a route change with these values.
  void changeRoute(const QString& projectId, const std::optional<QString>& documentId,
                   const std::optional<QString>& scrollToNodeId);

  // Writes the unsaved edits of every pane; the view reports its last keystrokes first.
  void saveOnLifecycleChange();
  // Every editor screen alive, for the window's close.
  static std::vector<EditorScreen*> openScreens();

  editing::EditorBloc& editorBloc() const { return *editorBloc_; }
  EditorController& controller() { return controller_; }
  BravaEditorWidget* editorView() const { return editorView_; }
  SmartTypeService& smartTypeService() { return smartTypeService_; }
  const QString& projectId() const { return projectId_; }
  const std::optional<QString>& documentId() const { return documentId_; }

  // Layout.
  bool isCompactLayout() const;
  bool isFocusModeShown() const;
  bool isBinderInDrawer() const;
  bool isDrawerOpen() const;
  void openDrawer();
  void closeDrawer();
  double binderWidth() const { return binderWidth_; }
  void setBinderWidth(double width);
  void adjustBinderWidth(double delta);
  bool handleBinderResizeKey(int key);
  BinderResizeHandle* resizeHandle() const { return resizeHandle_; }
  QWidget* binderPane() const { return binderPane_; }
  binder::BinderTree* binderTree() const;
  EditorAppBar* appBar() const { return appBar_; }
  EditorToolbar* toolbar() const { return toolbar_; }
  QWidget* editorArea() const;
  // "loading", "error", "noDocument" or "editor".
  QString editorAreaView() const;
  QWidget* noDocumentView() const { return noDocument_; }
  QWidget* errorView() const { return errorView_; }
  QLabel* errorLabel() const { return errorLabel_; }
  FocusModeOverlay* focusModeOverlay() const { return focusOverlay_; }
  SmartTypeOverlay* smartTypeOverlay() const { return smartTypeOverlay_; }
  int editorAreaBuilds() const { return editorAreaBuilds_; }
  int editorViewBuilds() const { return editorViewBuilds_; }
  exporting::WritingLayoutType writingLayoutType() const { return writingLayoutType_; }

  // Heading outline and sections.
  void onHeadingTapped(const QString& documentId, const QString& headingText);
  void scrollToHeading(const QString& text);
  void reorderHeadingSection(const QString& sourceText, int sourceOccurrence, const QString& targetText,
                             int targetOccurrence, bool insertAfter);

  // Formatting bridge.
  void setWritingLayoutType(exporting::WritingLayoutType type);
  void setSmartTypeInProse(bool on) { smartTypeInProse_ = on; }
  const std::optional<SmartTypeContext>& smartTypeContext() const { return smartTypeContext_; }
  void acceptSmartTypeSuggestion(const QString& suggestion);
  void dismissSmartType();
  const QString& annotationColorKey() const { return annotationColorKey_; }
  // The scene-number margin of script documents ("scene_numbers" in the menu).
  void toggleSceneNumbers();
  bool showsSceneNumbers() const { return showSceneNumbers_; }
  const SceneNumberGutterData& sceneNumberGutterData() const { return *sceneNumberGutterData_; }
  // The last warning the screen raised ("Couldn't save …").
  const QString& lastNotice() const { return lastNotice_; }

  // The writing layout a document's "layoutPresetId" stands for.
  static exporting::WritingLayoutType layoutTypeForPreset(const std::optional<QString>& presetId);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Set-up and reactions.
  void buildLayout();
  void buildBinderWhenInShell();
  void onEditorState(const editing::EditorState& state);
  void onLoaded(const editing::EditorLoaded& loaded);
  void refreshEditorArea(const editing::EditorState& state);
  void refreshAppBar();
  void refreshToolbar();
  void refreshLayout();
  void applyFocusMode(bool on);
  void ensureEditorView(const editing::EditorLoaded& loaded);
  BravaEditorWidgetInputs editorInputs(const editing::EditorLoaded& loaded);
  void openDocument(const QString& documentId);
  void navigateToDocument(const std::string& documentId);
  void goTo(const QString& location);
  void log(const QString& message) const;
  void saveMain();
  void onReadingSettingsChanged();
  void onSyncConflict(const editing::EditorState& previous, const editing::EditorState& next);

  // Binder pane.
  void placeBinder();
  void selectAndScrollToNode(const QString& nodeId);

  // Formatting bridge.
  EditorToolbarCallbacks toolbarCallbacks();
  void onContentChanged(const std::string& content);
  void onFormattingChanged(const FormattingState& state);
  void updateLayoutType(const binder::DocumentEntity& document);
  void updateSmartTypeContext();
  void refreshSceneNumbers();
  void showSmartType();

  QString projectId_;
  std::optional<QString> documentId_;
  std::optional<QString> scrollToNodeId_;
  EditorScreenServices services_;
  ThemeData theme_;
  std::shared_ptr<editing::EditorBloc> editorBloc_;
  QPointer<QObject> binderOwner_;
  binder::BinderBloc* binderBloc_ = nullptr;
  EditorController controller_;
  QPointer<BravaEditorWidget> editorView_;
  Subscription editorSubscription_;
  Subscription dyslexiaSubscription_;
  Subscription fontSubscription_;
  Subscription pinnedSubscription_;
  Subscription reorderSubscription_;

  bool showBinder_ = true;
  double binderWidth_ = 280;
  bool drawerOpen_ = false;
  exporting::WritingLayoutType writingLayoutType_ = exporting::WritingLayoutType::prose;
  QString annotationColorKey_ = QStringLiteral("yellow");
  QString lastNotice_;
  FormattingState formattingState_;
  std::optional<QString> activeHeadingText_;
  std::optional<QString> pendingScrollToNodeId_;
  std::optional<std::string> lastLoadedDocumentId_;
  std::optional<std::string> documentFontFamily_;
  std::optional<QString> projectFontFamily_;
  std::optional<projects::ProjectType> projectType_;
  SmartTypeService smartTypeService_;
  std::optional<SmartTypeContext> smartTypeContext_;
  bool smartTypeInProse_ = false;
  bool showSceneNumbers_ = false;
  std::shared_ptr<SceneNumberGutterData> sceneNumberGutterData_ = std::make_shared<SceneNumberGutterData>();
  BravaEditorLayerBuilderPtr sceneNumberGutterBuilder_;
  std::optional<std::string> lastContentSeen_;
  editing::EditorState previousState_;
  // What the editor area was last built for; a change of it rebuilds the area.
  struct AreaKey {
    int kind = -1;
    std::string documentId;
    double fontSize = 0;
    bool focusMode = false, typewriter = false, bell = false, entities = false;
    std::optional<TypewriterSoundProfile> sound;
    double volume = 0;
    friend bool operator==(const AreaKey&, const AreaKey&) = default;
  };
  AreaKey areaKey_;
  ToolbarCounts lastCounts_;
  int editorAreaBuilds_ = 0;
  int editorViewBuilds_ = 0;

  QStackedLayout* modes_ = nullptr;
  QWidget* normal_ = nullptr;
  EditorAppBar* appBar_ = nullptr;
  QWidget* bodyRow_ = nullptr;
  QWidget* binderPane_ = nullptr;
  QPointer<binder::BinderTree> binderTree_;
  BinderResizeHandle* resizeHandle_ = nullptr;
  QWidget* drawer_ = nullptr;
  QWidget* scrim_ = nullptr;
  EditorPanelsLayout* panels_ = nullptr;
  QStackedWidget* area_ = nullptr;
  QWidget* loadingView_ = nullptr;
  QWidget* errorView_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QWidget* noDocument_ = nullptr;
  QWidget* column_ = nullptr;
  EditorToolbar* toolbar_ = nullptr;
  QWidget* editorStack_ = nullptr;
  EditorPageContainer* page_ = nullptr;
  SmartTypeOverlay* smartTypeOverlay_ = nullptr;
  FocusModeOverlay* focusOverlay_ = nullptr;
  QPointer<QWidget> watchedWindow_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);

  // Document panels (comments, annotations, scenes, dialogue statistics) and the highlight layers.
  // Shows or hides one of them beside the page, its view made on first show.
  void setDocumentPanelShown(EditorPanel panel, bool on);
  void toggleDocumentPanel(EditorPanel panel) { setDocumentPanelShown(panel, !panels_->inputs().isShown(panel)); }
  // The view of a document panel for a panel sheet or the layout, made when missing.
  QWidget* documentPanelView(EditorPanel panel);
  // The layers of every editor view of the screen, in paint order.
  std::vector<BravaEditorLayerBuilderPtr> documentLayers();
  // After a change of document or writing layout.
  void refreshDocumentPanels();
  std::shared_ptr<comments::CommentHighlightData> commentHighlightData_;
  std::shared_ptr<comments::CommentsCubit> commentsCubit_;
  Subscription commentsSubscription_;
  std::optional<std::string> commentsDocumentId_;
  BravaEditorLayerBuilderPtr commentHighlightBuilder_;
  BravaEditorLayerBuilderPtr annotationHighlightBuilder_;
};

// The strip between binder and page: drag it, or use Left and Right (24 at a
// time), Home and End. Assistive technology sees a slider.
class BinderResizeHandle : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 24;

  explicit BinderResizeHandle(EditorScreen& screen, QWidget* parent = nullptr);

  EditorScreen& screen() const { return screen_; }
  // "280 pixels wide", rounded half away from zero, not clamped.
  static QString widthText(double width);
  QString valueText() const;
  QString increasedText() const;
  QString decreasedText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  EditorScreen& screen_;
  std::optional<double> dragX_;
};

}  // namespace tellwick::editor
