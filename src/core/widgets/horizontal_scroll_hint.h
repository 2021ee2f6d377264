#pragma once

// A row that may be wider than its space: it scrolls sideways (the mouse
// wheel scrolls it too) and fades the edge beyond which more content lies,
// over the control the edge cuts and never over one shown whole.

#include <QColor>
#include <QScrollArea>
#include <optional>

namespace tellwick {

struct EdgeFades {
  bool start = false;  // left edge
  bool end = false;    // right edge

  friend bool operator==(const EdgeFades&, const EdgeFades&) = default;
};

// Back when past 0, forward when short of the end by more than one pixel;
// `reverse` puts back on the right edge.
EdgeFades edgeFades(double position, double maxExtent, bool reverse);

class HorizontalScrollHint : public QScrollArea {
  Q_OBJECT

 public:
  // Takes ownership of `child`. Without a colour the fades use the window
  // colour of the palette (the theme's surface).
  HorizontalScrollHint(QWidget* child, int fadeWidth = 24, bool reverse = false,
                       std::optional<QColor> fadeColor = std::nullopt, QWidget* parent = nullptr);

  const EdgeFades& fades() const { return fades_; }
  // A row whose cut-off controls are reached elsewhere (a toolbar's overflow
  // menu) shows only its whole ones: none is drawn cut or faded at an edge.
  void setShowsOnlyWholeControls(bool on);
  // A row inside a scrolling page: a plain vertical wheel turn goes on to the
  // page rather than moving the row.
  void setPassesVerticalWheel(bool passes) { passesVerticalWheel_ = passes; }

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Fade;
  struct Drag {
    double startX = 0;
    int startValue = 0;
    bool active = false;  // moved past the drag distance
  };
  void recompute();
  bool dragInput(QObject* watched, QEvent* event);
  QColor fadeColor() const;

  int fadeWidth_;
  bool reverse_;
  bool onlyWhole_ = false;
  bool passesVerticalWheel_ = false;
  std::optional<QColor> fadeColor_;
  EdgeFades fades_;
  Fade* startFade_ = nullptr;
  Fade* endFade_ = nullptr;
  std::optional<Drag> drag_;
};

}  // namespace tellwick
