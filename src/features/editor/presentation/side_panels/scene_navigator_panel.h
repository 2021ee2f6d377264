#pragma once

// The editor's side panel of a script's scenes, or a prose document's
// headings, with their estimated pages; a tap puts the caret at the start
// of the entry and brings it into view.

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "features/editor/data/services/scene_navigator_service.h"
#include "features/editor/presentation/side_panels/live_document_follower.h"
#include "features/editor/presentation/side_panels/side_panel_frame.h"

namespace tellwick::editor {

// "p4" for 3.6; none below page 1.
std::optional<QString> scenePageLabel(double page);

class SceneNavigatorPanel : public SidePanelFrame {
  Q_OBJECT

 public:
  static constexpr int kWidth = 280;

  SceneNavigatorPanel(EditorController* controller, bool isScreenplay, std::function<void()> onClose,
                      QWidget* parent = nullptr);

  void setController(EditorController* controller) { follower_.setController(controller); }
  void setScreenplay(bool isScreenplay);
  bool isScreenplay() const { return isScreenplay_; }
  const std::vector<editing::SceneEntry>& entries() const { return entries_; }
  const std::optional<QString>& selectedNodeId() const { return selectedNodeId_; }
  // What a tap on the entry's row does; nothing without an editor view.
  void selectEntry(const editing::SceneEntry& entry);

 // Reads the live document again now (the panel does it after each turn with changes).
  void refresh();

 private:
  void rebuild();
  QWidget* makeRow(const editing::SceneEntry& entry, QWidget* parent);

  LiveDocumentFollower follower_;
  bool isScreenplay_;
  std::vector<editing::SceneEntry> entries_;
  std::optional<QString> selectedNodeId_;
  QWidget* body_ = nullptr;
  bool shown_ = false;  // the rows show entries_
  std::vector<QPointer<QLabel>> pageLabels_;  // one per row, in order
};

}  // namespace tellwick::editor
