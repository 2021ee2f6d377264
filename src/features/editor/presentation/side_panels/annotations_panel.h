#pragma once

// The editor's side panel of colour annotations: one tile per annotation
// group of the live document, a colour filter when two or more colours are
// in use, and a jump to the annotation on a tap.

#include <QFrame>
#include <functional>
#include <memory>

#include "features/editor/bloc/annotations_panel_cubit.h"
#include "features/editor/presentation/side_panels/live_document_follower.h"
#include "features/editor/presentation/side_panels/side_panel_frame.h"
#include "platform/stream/stream.h"

class QScrollArea;

namespace tellwick::editor {

// One entry: a dot and the colour's name in its colour, the excerpt below.
class AnnotationTile : public QFrame {
 public:
  AnnotationTile(const AnnotationEntry& entry, bool marked, const ThemeData& theme, std::function<void()> onTap,
                 QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void()> onTap_;
};

class AnnotationsPanel : public SidePanelFrame {
  Q_OBJECT

 public:
  static constexpr int kWidth = 300;

  AnnotationsPanel(EditorController* controller, std::function<void()> onClose, QWidget* parent = nullptr);
  ~AnnotationsPanel() override;

  void setController(EditorController* controller) { follower_.setController(controller); }
  const AnnotationsPanelState& state() const { return cubit_->state(); }
  AnnotationsPanelCubit& cubit() { return *cubit_; }
  // The group of the tile last jumped to.
  const std::optional<QString>& jumpedGroupId() const { return jumpedGroupId_; }
  void jumpTo(const AnnotationEntry& entry);

 // Reads the live document again now (the panel does it after each turn with changes).
  void refresh();

 private:
  void rebuild();

  std::shared_ptr<AnnotationsPanelCubit> cubit_ = std::make_shared<AnnotationsPanelCubit>();
  LiveDocumentFollower follower_;
  Subscription subscription_;
  std::optional<QString> jumpedGroupId_;
  QWidget* filterBar_ = nullptr;
  QWidget* body_ = nullptr;
  // What the tiles show now.
  bool shown_ = false;
  std::vector<AnnotationEntry> shownEntries_;
  std::optional<QString> shownFilter_;
  std::optional<QString> shownJump_;
};

}  // namespace tellwick::editor
