#pragma once

// The reading guide: an underline under the caret's line, a tinted band over
// it, or a dimming of everything but that line, paragraph or sentence. It is
// laid over the editor view the pane's controller holds and lets every
// pointer event through. Its places come from the editor's layout (the
// caret's rectangle, the rectangle of the caret's paragraph or sentence) in
// viewport coordinates, so it marks the right line when paragraphs wrap and
// follows scrolling; the caret-line estimates serve only while no layout is
// there.

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

#include "features/editor/presentation/view/editor_view_values.h"
#include "features/settings/domain/reading_guide_settings.h"

class QVariantAnimation;

namespace tellwick::editor {

class BravaEditor;
class EditorController;

// A band of the document the guide brings forward, in logical pixels from
// the top of the document.
struct FocusRegion {
  double top = 0;
  double height = 0;
  friend bool operator==(const FocusRegion&, const FocusRegion&) = default;
};

// One drawn shape, in the covered view's coordinates.
struct ReadingGuideShape {
  QRectF rect;
  QColor color;  // alpha carries the opacity
  friend bool operator==(const ReadingGuideShape&, const ReadingGuideShape&) = default;
};

// The line shapes (underline, highlight, focus) for a caret line from `top`
// of `lineHeight`, over a view `width` wide and `height` high.
std::vector<ReadingGuideShape> readingGuideLineShapes(const settings::ReadingGuideSettings& settings, double top,
                                                      double lineHeight, double width, double height);
// The two dimmed areas around a band whose top lies at `bandTop` in view coordinates.
std::vector<ReadingGuideShape> readingGuideBandShapes(const settings::ReadingGuideSettings& settings, double bandTop,
                                                      double bandHeight, double width, double height);

// Draws the line shapes. They fade in over kFade when they appear or their
// mode changes (when transitions are on and motion is allowed); a new caret
// line moves them without a fade.
class ReadingGuide : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kFade{150};

  explicit ReadingGuide(QWidget* parent = nullptr);
  void set(const settings::ReadingGuideSettings& settings, double top, double lineHeight);
  // The shapes at full strength; they are painted at opacity().
  std::vector<ReadingGuideShape> shapes() const;
  double opacity() const { return opacity_; }
  QVariantAnimation* fade() const { return fade_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  settings::ReadingGuideSettings settings_;
  double top_ = 0;
  double lineHeight_ = 0;
  double opacity_ = 1;
  bool drawn_ = false;  // shown since it last went
  QVariantAnimation* fade_ = nullptr;
};

// Dims above and below a paragraph's or sentence's band; the edges slide to
// a new band over 180 ms when transitions are on.
class FocusRegionDimOverlay : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kSlide{180};

  explicit FocusRegionDimOverlay(QWidget* parent = nullptr);
  // `slide`: move the edges over kSlide (when motion is allowed), else jump.
  void set(const settings::ReadingGuideSettings& settings, double bandTop, double bandHeight, bool slide);
  // Where the edges are drawn now (mid-slide, between the two bands).
  std::vector<ReadingGuideShape> shapes() const;
  bool isSliding() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  settings::ReadingGuideSettings settings_;
  double fromTop_ = 0, fromHeight_ = 0, toTop_ = 0, toHeight_ = 0;
  double t_ = 1;
  bool placed_ = false;
  QVariantAnimation* slide_ = nullptr;
};

class ReadingGuideOverlay : public QWidget {
  Q_OBJECT

 public:
  // The overlay covers the view `controller` holds (following it when the
  // controller moves to another view); the controller outlives it.
  explicit ReadingGuideOverlay(EditorController& controller, QObject* owner = nullptr);
  ~ReadingGuideOverlay() override;

  void setSettings(const settings::ReadingGuideSettings& settings);
  const settings::ReadingGuideSettings& settings() const { return settings_; }
  // The caret-line estimates, used while the layout cannot answer.
  void setCursorLine(const CursorLineInfo& info);
  void setFocusRegion(const std::optional<FocusRegion>& region);
  void setScrollOffset(double offset);

  // Places anew from the layout (the overlay does it after every caret
  // report, scroll and resize).
  void refresh();

  // What is drawn now, in the covered view's coordinates.
  std::vector<ReadingGuideShape> shapes() const;
  // The caret line's top and height, and the band, as last placed.
  double guideTop() const { return guideTop_; }
  double lineHeight() const { return lineHeight_; }
  std::optional<QRectF> band() const { return band_; }
  bool placedFromLayout() const { return fromLayout_; }
  ReadingGuide* guide() const { return guide_; }
  FocusRegionDimOverlay* dimming() const { return dim_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();
  bool placeFromLayout();
  void placeFromEstimates();
  void apply(bool bandMoved);

  EditorController& controller_;
  QPointer<QWidget> covered_;
  QPointer<BravaEditor> scrolling_;
  settings::ReadingGuideSettings settings_;
  CursorLineInfo cursor_;
  std::optional<FocusRegion> region_;
  double scrollOffset_ = 0;
  double guideTop_ = 0;
  double lineHeight_ = 0;
  std::optional<QRectF> band_;
  // The band in document coordinates: only its own moves slide, not scrolling.
  std::optional<QRectF> documentBand_;
  bool fromLayout_ = false;
  ReadingGuide* guide_ = nullptr;
  FocusRegionDimOverlay* dim_ = nullptr;
  bool refreshQueued_ = false;
};

}  // namespace tellwick::editor
