#pragma once

// The project's editor: the route view that shows one document of the
// project at a time. It owns the pane's EditorBloc, shows the project's binder
// beside the page (in a drawer on narrow windows), wires the app bar, the
// toolbar and the one editor view to the holder, and writes unsaved edits
// before another document opens, when the application is left or minimised,
// and when the screen goes. The editor routes of one project share this
// screen: a new route state runs the switch instead of a new screen.

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brava_editor/core/change_notifier.h"
#include "core/theme/theme_data.h"
#include "features/collaboration/bloc/presence_cubit.h"
#include "features/documents/domain/document_entity.h"
#include "features/editor/bloc/editor_state.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/panels/editor_neighbours.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/editor/presentation/panels/editor_toolbar.h"
#include "features/editor/presentation/screens/editor_screen_hooks.h"
#include "features/editor/presentation/screens/editor_screen_services.h"
#include "features/editor/presentation/panels/focus_mode_overlay.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "platform/router/route.h"
#include "platform/stream/stream.h"

class QLabel;
class QStackedLayout;
class QStackedWidget;

// The names EditorScreenServices declares come with its header.
namespace tellwick::binder {
class BinderTree;
}

namespace tellwick::quick_insert {
struct QuickInsertContext;
struct QuickInsertItem;
}  // namespace tellwick::quick_insert

namespace tellwick::quick_switcher {
struct QuickSwitcherResult;
}

namespace tellwick::goals {
class DailyGoalStatusBar;
}

namespace tellwick::editor {

class BinderResizeHandle;
class EditorAppBar;
struct EditorAppBarInputs;
class EditorPageContainer;
class FocusModeOverlay;
using quick_insert::QuickInsertContext;
using quick_insert::QuickInsertItem;
// The screen's controllers, each made and wired in the screen's sources.
class SyncNoticesController;
class ReadingGuideController;
class AiChatController;
class TrackChangesController;
class FindController;
class QuickSwitcherController;
class WritingGoalsController;
class ReviewController;
class DialogsController;
class NavigationController;
class BinderController;
class SplitViewController;
class QuickInsertController;
class WritingChecksController;
class DocumentPanelsController;
class ReadThroughController;
class FocusModeController;
class ProjectContextController;
class FormattingController;
class KeyboardController;
class DocumentMemoryController;
class MenuController;
class PanelSheetController;

class EditorScreen : public QWidget, public router::RoutedPage {
  Q_OBJECT

 public:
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
  // The co-editing status changed: the app bar's entry follows it.
  void coEditingStatusChanged() { refreshAppBar(); }
  // The read-aloud status changed: the app bar's entry follows it.
  void readAloudStatusChanged() { refreshAppBar(); }
  // Every editor screen alive, for the window's close.
  static std::vector<EditorScreen*> openScreens();
  // The window closes: the open writing session is recorded.
  void endWritingSession();
  goals::DailyGoalCubit* dailyGoal() const;
  goals::DailyGoalStatusBar* dailyGoalBar() const;

  editing::EditorBloc& editorBloc() const { return *editorBloc_; }
  EditorController& controller() { return controller_; }
  BravaEditorWidget* editorView() const { return editorView_; }
  const QString& projectId() const { return projectId_; }
  const std::optional<QString>& documentId() const { return documentId_; }

  // Layout.
  bool isCompactLayout() const;
  bool isFocusModeShown() const;
  bool isBinderInDrawer() const;
  bool isDrawerOpen() const;
  void openDrawer();
  // Ctrl+Tab: the text after the open one in manuscript order, round to the first.
  void openNextDocument();
  void placeCaretOnLoad();
  void closeDrawer();
  // The binder pane's width and heading navigation.
  BinderController& binder() const { return *binder_; }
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
  int editorAreaBuilds() const { return editorAreaBuilds_; }
  int editorViewBuilds() const { return editorViewBuilds_; }

  // Formatting bridge.
  void setWritingLayoutType(exporting::WritingLayoutType type);
  FormattingController& formatting() const { return *formatting_; }
  // The scene-number margin of script documents ("scene_numbers" in the menu).
  void toggleSceneNumbers();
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
  // The warning for edits the holder could not write when it let go of their document.
  void warnOfLeftUnsavedEdits();
  // The open document went to the trash (the holder let go of it, its edits stored):
  // the screen shows no document, as when the writer closes one.
  void leaveTrashedDocument(const std::string& documentId);
  void goTo(const QString& location);
  void log(const QString& message) const;
  void saveMain();
  void onReadingSettingsChanged();
  void onSyncConflict(const editing::EditorState& next);

  // Binder pane.
  void placeBinder();
  void initBinder();
  void binderWidthChanged();

  // Formatting bridge.
  void initFormatting();
  EditorToolbarCallbacks toolbarCallbacks();
  void onContentChanged(const std::string& content);
  void onContentEdited();
  void updateLayoutType(const binder::DocumentEntity& document);

  QString projectId_;
  std::optional<QString> documentId_;
  // Writing goals: today's goal under the page and the session recorder.
  void buildDailyGoal(QWidget* slot);
  std::unique_ptr<WritingGoalsController> goals_;
  // The document last open in the project and each document's caret.
  void initDocumentMemory();
  std::unique_ptr<DocumentMemoryController> memory_;
  std::optional<QString> scrollToNodeId_;
  EditorScreenServices services_;
  ThemeData theme_;
  // The editor view's look, one object while the look stays the same.
  std::shared_ptr<const ThemeData> viewTheme_;
  bool themeRefreshPending_ = false;
  std::shared_ptr<editing::EditorBloc> editorBloc_;
  QPointer<QObject> binderOwner_;
  binder::BinderBloc* binderBloc_ = nullptr;
  EditorController controller_;
  QPointer<BravaEditorWidget> editorView_;
  Subscription editorSubscription_;
  Subscription replacedVersionsSubscription_;
  Subscription dyslexiaSubscription_;
  Subscription fontSubscription_;
  Subscription textInputSubscription_;
  Subscription pinnedSubscription_;
  // Each new skipped upload as an error bar.
  void watchSyncNotifications();
  std::unique_ptr<SyncNoticesController> syncNotices_;
  Subscription unreadableRowsSubscription_;
  std::size_t unreadableRowsShown_ = 0;
  void showUnreadableRowsNotice();

  bool showBinder_ = true;
  std::unique_ptr<BinderController> binder_;
  std::unique_ptr<NavigationController> navigation_;
  bool drawerOpen_ = false;
  QString lastNotice_;
  // The heading holding the caret; the binder marks its rows.
  std::shared_ptr<ValueNotifier<std::optional<QString>>> activeHeadingText_ =
      std::make_shared<ValueNotifier<std::optional<QString>>>();
  std::optional<QString> pendingScrollToNodeId_;
  std::optional<std::string> lastLoadedDocumentId_;
  std::optional<std::string> documentFontFamily_;
  std::unique_ptr<FormattingController> formatting_;
  // Of the last state, what the next one is weighed against: not the state
  // itself, whose copy would take the whole text at every letter.
  struct SeenState {
    std::optional<std::string> loadedDocumentId;
    std::optional<QString> syncConflictMessage;
  };
  SeenState previousState_;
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
  QPointer<FocusModeOverlay> focusOverlay_;
  QPointer<QWidget> watchedWindow_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
  // ---- Keys, navigation, project context and menu actions (editor_screen_keyboard/_navigation/_menu.cpp) ----
 public:
  EditorScreenHooks& hooks() { return hooks_; }
  KeyboardController& keyboard() const { return *keyboard_; }
  // Where a chosen document opens (a folder, a mirrored kind, a research document, a compendium entry).
  NavigationController& navigation() const { return *navigation_; }
  void loadSmartTypeNames();
  void loadDesignThemeIfEnabled();
  void toggleDesignPreview();
  // The editor's tutorial, the first time the writer meets the screen.
  void showFirstRunTutorial();
  // A look switched while the screen is open: the text, page, toolbar and binder take it.
  void refreshTheme();
  // The side panels' sheet on narrow windows and what it holds from the neighbours.
  PanelSheetController& panelSheet() const { return *panelSheet_; }

  // The project beside the open document: its kind, title, font, entities, the assistant, the design.
  ProjectContextController& project() const { return *project_; }
  // The menu's entries and the side panels' flags they flip.
  MenuController& menu() const { return *menu_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setUpKeysAndContext();
  bool handleScreenKey(QKeyEvent* event, bool dryRun);
  void goNamed(const char* routeName, const QMap<QString, QString>& parameters = {});
  void initNavigation();
  void initProjectContext();
  void initMenu();
  void afterFrame(std::function<void()> action);
  void applyPanelFlags(EditorPanelsInputs& inputs) const;
  void applyAppBarFlags(EditorAppBarInputs& inputs);
  // The actions whose features this screen is not given (see EditorAppBarInputs::absentActions).
  QSet<QString> absentActions() const;

  EditorScreenHooks hooks_;
  std::unique_ptr<KeyboardController> keyboard_;
  std::unique_ptr<ProjectContextController> project_;
  bool firstRunTutorialAsked_ = false;
  bool caretOnLoad_ = false;  // a route opened a document: its text takes the caret
  std::unique_ptr<MenuController> menu_;
  std::unique_ptr<PanelSheetController> panelSheet_;

  // Dialogs, references and launchers (editor_screen_dialogs.cpp).
 public:
  // The dialogs, pop-overs and launchers, and what they remember between them.
  DialogsController& dialogs() const { return *dialogs_; }

 private:
  void setUpDialogs();
  void tearDownDialogs();
  void completeDialogInputs(BravaEditorWidgetInputs& in);
  void completeDialogToolbarCallbacks(EditorToolbarCallbacks& cb);
  void completeDialogAppBarInputs(EditorAppBarInputs& in);
  void onNamedStylesChanged();
  std::unique_ptr<DialogsController> dialogs_;
  // The project, open document, project type and layout, shared by the binder pane and sheet.
  binder::BinderTreeInputs binderTreeBaseInputs() const;

  // Reading: focus mode's window, the reading guide and read-through (editor_screen_reading.cpp).
 public:
  void setFocusMode(bool on);
  ReadingGuideController& readingGuide() const { return *readingGuide_; }
  ReadThroughController& readThroughMode() const { return *readThroughMode_; }
  FocusModeController& focusMode() const { return *focusMode_; }

 private:
  void initReading();
  // The menu's read-through entry: leaves when on, else the current document's folder.
  void toggleReadThroughMode();
  // Before the layout, whose bars read the modes.
  void initReadingModes();
  void completeReadingBinderInputs(binder::BinderTreeInputs& inputs);
  // The reading settings' paper colour while they are on, else none.
  std::optional<QColor> readingTint() const;
  std::unique_ptr<ReadThroughController> readThroughMode_;
  std::unique_ptr<FocusModeController> focusMode_;
  std::unique_ptr<ReadingGuideController> readingGuide_;
  QWidget* focusSlot_ = nullptr;

  // The editor's frame (editor_screen_frame.cpp): the app bar's reads, the document switcher.
 public:
  EditorPanelsLayout* panelsLayout() const { return panels_; }
  // The side panels' flags; the bar and the layout follow them (none beside the page when compact).
  bool isPanelOpen(EditorPanel panel) const;
  void setPanelOpen(EditorPanel panel, bool open);

 private:
  void completeFrameInputs(EditorAppBarInputs& in);
  void refreshPanels();
  // Pushes the AI settings page; `whenBack` runs once the writer is back on this page.
  void openAiSettings(std::function<void()> whenBack);
  // The pinned toggles of the reading guide and revision mode follow their holders.
  Subscription frameReadingGuideSubscription_;
  Subscription frameRevisionSubscription_;

  // Review, revisions and writing checks (editor_screen_review.cpp, editor_screen_checks.cpp).
 public:
  ReviewController& review() const { return *review_; }
  // Quick insert (editor_screen_quick_insert.cpp): the keyboard opens and closes the menu.
  QuickInsertController& quickInsert() const { return *quickInsert_; }
  WritingChecksController& writingChecks() const { return *checks_; }
  // The editor view's bionic preview ("bionic_preview" while bionic reading is on), or null.
  QWidget* bionicPreviewOverlay() const;

 private:
  void buildReview();
  void closeReview();
  void completeReviewInputs(BravaEditorWidgetInputs& in);
  void setBionicPreview(bool on);
  void buildQuickInsert();
  void initWritingChecks();
  std::unique_ptr<WritingChecksController> checks_;
  std::unique_ptr<ReviewController> review_;
  std::unique_ptr<QuickInsertController> quickInsert_;

  // Split view and quick reference panels (editor_screen_split.cpp).
 public:
  SplitViewController& split() const { return *split_; }

 private:
  // Fills the screen's split-view hooks with the manager's side.
  void initSplit();
  std::unique_ptr<SplitViewController> split_;

  // Document panels (comments, annotations, scenes, dialogue statistics) and the highlight layers.
 public:
  DocumentPanelsController& documentPanels() const { return *documentPanels_; }

 private:
  void initDocumentPanels();
  // The layers of every editor view of the screen, in paint order.
  std::vector<BravaEditorLayerBuilderPtr> documentLayers();
  std::unique_ptr<DocumentPanelsController> documentPanels_;

  // Reviewers' tracked changes (editor_screen_track_changes.cpp); made on first use, as the
  // views' layers may ask for its marks before the screen starts it.
 public:
  TrackChangesController& trackChanges();

 private:
  void initTrackChanges();
  QWidget* trackedChangesToolbarSlot() const;
  std::unique_ptr<TrackChangesController> trackChanges_;

  // The assistant's chat (editor_screen_ai_chat.cpp).
 public:
  AiChatController& aiChat() const { return *aiChat_; }

 private:
  void initAiChat();
  void releaseAiChatPanel();
  std::unique_ptr<AiChatController> aiChat_;

  // In-document find (editor_screen_find.cpp).
 public:
  FindController& find() const { return *find_; }

 public:
  QuickSwitcherController& quickSwitcher() const { return *quickSwitcher_; }

 private:
  void initQuickSwitcher();
  // A choice, once the pop-up is gone: the document, character, location or board.
  void openQuickSwitcherResult(const quick_switcher::QuickSwitcherResult& result);
  std::unique_ptr<QuickSwitcherController> quickSwitcher_;

 private:
  void initFind();
  std::unique_ptr<FindController> find_;
};


// The strip between binder and page: drag it, or use Left and Right (24 at a
// time), Home and End. Assistive technology sees a slider.
class BinderResizeHandle : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 24;

  explicit BinderResizeHandle(BinderController& binder, QWidget* parent = nullptr);

  BinderController& binder() const { return binder_; }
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
  BinderController& binder_;
  std::optional<double> dragX_;
};

}  // namespace tellwick::editor
