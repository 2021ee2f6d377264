#pragma once

// The editor area with its side panels: the content takes the remaining
// width, then, left to right in one fixed order, each panel that is open.
// No panel closes another. Panels of other features fill their slot through
// setPanelView (comments, annotations, scene navigator, dialogue statistics)
// or through the neighbours' panel sources (bookmarks, cross-references,
// scratchpad, AI chat, style analysis); a slot whose panel is not built yet
// shows a placeholder of the slot's width with the panel's title. Each slot's
// view is made once and kept: a new set of inputs only shows and hides.

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/editor/presentation/panels/editor_neighbours.h"

class QHBoxLayout;
class QLabel;
class QStackedLayout;
class QTabBar;

namespace tellwick::editor {

// In their left-to-right order.
enum class EditorPanel {
  annotations,
  comments,
  scratchpad,
  crossReferences,
  aiChat,
  styleAnalysis,
  bookmarks,
  sceneNavigator,
  dialogueStats,
};
inline constexpr int kEditorPanelCount = 9;

struct EditorPanelsInputs {
  // Whether each panel is open, as the screen decided for the window and the document.
  std::array<bool, kEditorPanelCount> shown{};
  bool aiConfigured = false;
  std::optional<std::string> projectId;
  std::optional<std::string> documentId;

  // Closes the named panel (the screen clears its flag).
  std::function<void(EditorPanel)> onClose;
  // Opens the AI settings screen and calls `whenBack` once the writer leaves it.
  std::function<void(std::function<void()> whenBack)> openAiSettings;
  // Reads again whether an AI provider is configured.
  std::function<void()> onAiConfigurationChanged;
  // The inside of the cross-reference panel, given its close action.
  std::function<QWidget*(QWidget* parent, std::function<void()> close)> crossReferenceContent;
  scratchpad::ScratchpadConvert onScratchpadConvert;
  std::optional<projects::ProjectType> projectType;
  std::function<void(const std::string& documentId)> onOpenInSplitView;
  std::function<void(const std::string& documentId)> onNavigateToDocument;

  bool isShown(EditorPanel panel) const { return shown[std::size_t(panel)]; }
  void setShown(EditorPanel panel, bool on) { shown[std::size_t(panel)] = on; }
};

class EditorPanelsLayout : public QWidget {
  Q_OBJECT

 public:
  explicit EditorPanelsLayout(const ThemeData& theme, EditorNeighbours neighbours = {}, QWidget* parent = nullptr);

  // A slot's fixed width (a divider strip included where it has one); 0 where
  // the panel brings its own width. Placeholders of those take kOwnWidthPlaceholder.
  static int panelWidth(EditorPanel panel);
  static constexpr int kOwnWidthPlaceholder = 320;
  static constexpr int kStyleAnalysisWidth = 360;
  // The text column keeps at least this much beside the panels; the panels
  // share what is left, each down to kMinPanelWidth.
  static constexpr int kReadableTextWidth = 480;
  static constexpr int kMinPanelWidth = 220;
  static QString panelTitle(EditorPanel panel);
  // The AI-not-configured panel's inside (header with close, divider, the message and "Set Up AI
  // Provider"), for the slot and for a compact window's sheet; without `setUp` the button is hidden.
  static QWidget* buildAiNotConfiguredContent(const ThemeData& theme, std::function<void()> close,
                                              std::function<void()> setUp, QWidget* parent = nullptr);

  // Takes the content in; the previous content is unparented and handed back.
  QWidget* setContent(QWidget* content);
  QWidget* content() const { return content_; }
  // A feature's view for its slot, owned by the layout; null gives the slot back to its placeholder.
  void setPanelView(EditorPanel panel, QWidget* view);
  QWidget* panelView(EditorPanel panel) const { return views_[std::size_t(panel)]; }
  void setNeighbours(EditorNeighbours neighbours);
  void setInputs(EditorPanelsInputs inputs);
  const EditorPanelsInputs& inputs() const { return inputs_; }
  // Updates the style analysis slot from its state holder's state.
  void refreshStyleAnalysis();

  // What each slot shows now: the visible widget, or null.
  QWidget* shownWidget(EditorPanel panel) const;
  // The least width that holds the shown panels at their narrowest beside a readable text column.
  int neededWidth() const;
  // Panels beyond what fits beside a readable text column share one slot,
  // one tab each: the tabs (none while every panel has its own slot) and the
  // panels they hold, in slot order.
  QTabBar* stackTabs() const { return stackTabs_; }
  std::vector<EditorPanel> stackedPanels() const;
  // The slot's placeholder, once made.
  QWidget* placeholder(EditorPanel panel) const { return placeholders_[std::size_t(panel)]; }
  QWidget* aiNotConfiguredPanel() const { return aiNotConfigured_; }
  QWidget* styleLoadingPanel() const { return styleLoading_; }
  QWidget* styleErrorPanel() const { return styleError_; }
  QLabel* styleErrorLabel() const { return styleErrorLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void apply();
  // The shown panels at their own widths when they fit, else sharing what the text column leaves.
  void fitPanels();
  void place(EditorPanel panel, QWidget* widget, int width);
  QWidget* ensurePlaceholder(EditorPanel panel);
  QWidget* ensureSourcePanel(EditorPanel panel);
  EditorSidePanelSource* sourceOf(EditorPanel panel) const;
  EditorSidePanelArgs sourceArgs(EditorPanel panel);
  void ensureAiNotConfigured();
  void ensureStylePanels();
  void close(EditorPanel panel);
  void unstack();
  void stack(const std::vector<QWidget*>& panels);
  void insertInRow(QWidget* widget);

  ThemeData theme_;
  EditorNeighbours neighbours_;
  QHBoxLayout* row_ = nullptr;
  QPointer<QWidget> content_;
  // Per slot: the feature's view, the placeholder, and (for sources) the made panel.
  std::array<QPointer<QWidget>, kEditorPanelCount> views_{};
  std::array<QPointer<QWidget>, kEditorPanelCount> placeholders_{};
  std::array<QPointer<QWidget>, kEditorPanelCount> sourced_{};
  QPointer<QWidget> aiNotConfigured_;
  QPointer<QWidget> styleLoading_;
  QPointer<QWidget> styleError_;
  QPointer<QLabel> styleErrorLabel_;
  QPointer<QWidget> styleReport_;
  EditorPanelsInputs inputs_;
  // The shared slot of the panels that do not fit, and the panels in it.
  QWidget* stack_ = nullptr;
  QTabBar* stackTabs_ = nullptr;
  QStackedLayout* stackPages_ = nullptr;
  std::vector<QPointer<QWidget>> stacked_;
  int stackCurrentSlot_ = -1;
  bool fitting_ = false;
};

}  // namespace tellwick::editor
