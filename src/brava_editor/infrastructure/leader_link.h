#pragma once

// Controls that follow the text: a leader link holds a rectangle in window
// coordinates (the caret, a selection end, a focal point), and followers,
// child widgets of the top-level window, move with it, keep inside the
// window and hide while it is unset. The document's leaders are kept in
// window coordinates after each layout pass and on every scroll.

#include "brava_editor/presentation/caret_overlay.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace tellwick::editor {

class DocumentScrollable;

class LeaderLink final : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  const std::optional<QRectF>& leader() const { return leader_; }
  bool hasLeader() const { return leader_.has_value(); }
  // Equal rectangles tell nobody.
  void setLeader(std::optional<QRectF> windowRect);

 signals:
  void changed();

 private:
  std::optional<QRectF> leader_;
};

// A point of a rectangle: (0, 0) its top-left, (0.5, 0.5) its centre.
struct RectAnchor {
  double x = 0.5;
  double y = 0.5;
  QPointF of(const QRectF& rect) const { return {rect.left() + x * rect.width(), rect.top() + y * rect.height()}; }
};

// A widget over the window that sits with its `followerAnchor` on the
// leader's `leaderAnchor`, displaced by an offset in device pixels. Widgets
// stand on whole pixels: the rest of the exact place is `paintOffset`, which
// subclasses paint at.
class LinkFollower : public QWidget {
  Q_OBJECT
 public:
  // `window`: the top-level widget the follower lies over.
  LinkFollower(LeaderLink* link, QWidget* window);
  ~LinkFollower() override;

  void setLink(LeaderLink* link);
  LeaderLink* link() const { return link_; }
  RectAnchor leaderAnchor;
  RectAnchor followerAnchor;
  void setDeviceOffset(const QPointF& offset);
  QPointF deviceOffset() const { return deviceOffset_; }
  // Shown at its last place while the link has no leader (else hidden).
  bool showWhenUnlinked = false;
  // Whether the owner wants it shown at all.
  void setWanted(bool wanted);
  bool isWanted() const { return wanted_; }
  // The exact top-left in window coordinates, and its fraction below whole pixels.
  QPointF exactTopLeft() const { return exact_; }
  QPointF paintOffset() const { return exact_ - QPointF(pos()); }
  // Tests stand in another device pixel ratio; none: the widget's.
  std::function<double()> devicePixelRatioSource;
  double ratio() const;
  // What a software keyboard covers of the window's bottom: the follower is
  // clipped above it (hidden when wholly under it), never moved up.
  std::function<double()> bottomInset;
  // Places the follower from its link now.
  void follow();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<LeaderLink> link_;
  QMetaObject::Connection connection_;
  QPointF deviceOffset_;
  QPointF exact_;
  bool wanted_ = true;
};

// Keeps leader links at the document's selection leaders, in the window's
// coordinates of the view: after each layout pass of its layers and at
// every scroll, in the same frame.
class DocumentLeaderBinder final {
 public:
  explicit DocumentLeaderBinder(DocumentScrollable& view);
  ~DocumentLeaderBinder();
  DocumentLeaderBinder(const DocumentLeaderBinder&) = delete;
  DocumentLeaderBinder& operator=(const DocumentLeaderBinder&) = delete;

  // `source` is read in document coordinates.
  void bind(std::shared_ptr<SelectionLayerLinks::Link> source, LeaderLink* target);
  void bind(std::function<std::optional<QRectF>()> source, LeaderLink* target);
  void update();

 private:
  struct Binding {
    std::function<std::optional<QRectF>()> source;
    QPointer<LeaderLink> target;
  };
  QPointer<DocumentScrollable> view_;
  std::vector<Binding> bindings_;
  int layersListener_ = 0;
  int scrollListener_ = 0;
};

}  // namespace tellwick::editor
