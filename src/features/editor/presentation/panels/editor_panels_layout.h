#pragma once

// The editor area with its side panels: the content fills the width, then,
// left to right, each panel that is shown. The panels arrive with their own
// features: each registers its view here under its kind, and a kind without
// a view takes no room even while its flag is on.

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <string>

class QHBoxLayout;

namespace tellwick::editor {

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
  // Whether each panel is shown, already decided for the layout kind and the open document.
  std::array<bool, kEditorPanelCount> shown{};
  bool aiConfigured = false;
  std::optional<std::string> projectId;
  std::optional<std::string> documentId;

  bool isShown(EditorPanel panel) const { return shown[std::size_t(panel)]; }
  void setShown(EditorPanel panel, bool on) { shown[std::size_t(panel)] = on; }
  friend bool operator==(const EditorPanelsInputs&, const EditorPanelsInputs&) = default;
};

class EditorPanelsLayout : public QWidget {
  Q_OBJECT

 public:
  explicit EditorPanelsLayout(QWidget* parent = nullptr);

  // The panel's width in the layout (a divider included where it has one).
  static int panelWidth(EditorPanel panel);

  // Takes the content in; the previous content is unparented and handed back.
  QWidget* setContent(QWidget* content);
  QWidget* content() const { return content_; }
  // A panel's view, owned by the layout; null removes it.
  void setPanelView(EditorPanel panel, QWidget* view);
  QWidget* panelView(EditorPanel panel) const { return panels_[std::size_t(panel)]; }
  void setInputs(const EditorPanelsInputs& inputs);
  const EditorPanelsInputs& inputs() const { return inputs_; }

 private:
  void apply();

  QHBoxLayout* row_ = nullptr;
  QPointer<QWidget> content_;
  std::array<QPointer<QWidget>, kEditorPanelCount> panels_{};
  EditorPanelsInputs inputs_;
};

}  // namespace tellwick::editor
