/*
 * Draws a reading aid over the editor: an underline, a highlighted line, or dimming around the
 * current line, paragraph or sentence. Cursor, region, scroll and settings changes all end in
 * refresh, which attaches the overlay to the current editor view, places the line and the band,
 * and passes them to one of two child widgets. Places come from the editor's layout when it can
 * answer and from the reported cursor and region estimates otherwise. The line guide fades in when
 * it appears, and the band overlay slides when the band moves in the document. Both turn their
 * state into plain rectangles through free functions, so the shapes can be read without painting.
 */
#include "features/editor/presentation/panels/reading_guide_overlay.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include "brava_editor/core/document_node.h"
#include "brava_editor/views/brava_editor.h"
#include "core/utils/eink_helpers.h"
#include "features/editor/presentation/controllers/editor_controller.h"

namespace tellwick::editor {

using settings::ReadingGuideMode;
using settings::ReadingGuideSettings;

namespace {

// The opacity replaces whatever alpha the colour value carries. It is clamped because setAlphaF
// accepts only 0 to 1.
QColor readingGuideColor(std::uint32_t argb, double opacity) {
  QColor color = QColor::fromRgba(argb);
  color.setAlphaF(std::clamp(opacity, 0.0, 1.0));
  return color;
}

QColor readingGuideDim(double amount) { return readingGuideColor(0xFF000000u, amount); }

bool readingGuideBandMode(ReadingGuideMode mode) {
  return mode == ReadingGuideMode::focusParagraph || mode == ReadingGuideMode::focusSentence;
}

// The painter's opacity multiplies each colour's own alpha: a dim of 0.4 halfway through a fade is
// painted at 0.2.
void readingGuidePaint(QWidget* widget, const std::vector<ReadingGuideShape>& shapes, double opacity = 1) {
  QPainter p(widget);
  p.setOpacity(opacity);
  for (const ReadingGuideShape& shape : shapes) p.fillRect(shape.rect, shape.color);
}

}  // namespace

// Works in the overlay's coordinates. The highlight lies over the text itself and uses half the
// set opacity. The paragraph and sentence modes are handled like the line focus, which is what
// they show while no band is known.
std::vector<ReadingGuideShape> readingGuideLineShapes(const ReadingGuideSettings& s, double top, double lineHeight,
                                                      double width, double height) {
  switch (s.mode) {
    case ReadingGuideMode::off: return {};
    case ReadingGuideMode::underline:
      return {{QRectF(0, top + lineHeight, width, s.guideThickness), readingGuideColor(s.guideColor, s.guideOpacity)}};
    case ReadingGuideMode::highlight:
      return {{QRectF(0, top, width, lineHeight), readingGuideColor(s.guideColor, s.guideOpacity * 0.5)}};
    case ReadingGuideMode::focus:
    case ReadingGuideMode::focusParagraph:
    case ReadingGuideMode::focusSentence: {
      std::vector<ReadingGuideShape> shapes;
      // Clamping keeps the rectangles inside the widget. For a line at 100, 20 high, in a height
      // of 500, the dimmed parts are 0 to 100 and 120 to 500. A line scrolled out above the top
      // gives 0 for both edges, so the whole height is dimmed.
      const double above = std::clamp(top, 0.0, height);
      const double below = std::clamp(top + lineHeight, 0.0, height);
      if (above > 0) shapes.push_back({QRectF(0, 0, width, above), readingGuideDim(s.focusDimAmount)});
      if (below < height) shapes.push_back({QRectF(0, below, width, height - below), readingGuideDim(s.focusDimAmount)});
      return shapes;
    }
  }
  return {};
}

// Dims what lies above and below the band and leaves out empty parts. A band at -30 that is 80
// high in a height of 400 gives upper 0 and lower 50, so there is one rectangle, 350 high. A band
// wholly out of view dims everything.
std::vector<ReadingGuideShape> readingGuideBandShapes(const ReadingGuideSettings& s, double bandTop, double bandHeight,
                                                      double width, double height) {
  std::vector<ReadingGuideShape> shapes;
  const double upper = std::min(std::max(bandTop, 0.0), height);
  const double lower = std::min(std::max(bandTop + bandHeight, 0.0), height);
  if (upper > 0) shapes.push_back({QRectF(0, 0, width, upper), readingGuideDim(s.focusDimAmount)});
  if (lower < height) shapes.push_back({QRectF(0, lower, width, height - lower), readingGuideDim(s.focusDimAmount)});
  return shapes;
}

// ---- ReadingGuide ----

ReadingGuide::ReadingGuide(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("readingGuide"));
  // The guide lies over the editor, so clicks must pass through it, and without a system
  // background the text below stays visible.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  fade_ = new QVariantAnimation(this);
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    opacity_ = value.toDouble();
    update();
  });
}

// Fades in when it was not drawn before or when the mode changes. A mere change of place jumps
// there at once, and a fade already running goes on undisturbed.
void ReadingGuide::set(const ReadingGuideSettings& settings, double top, double lineHeight) {
  // Has to be worked out before the settings are overwritten, or a mode change would go unnoticed.
  const bool appears = !drawn_ || settings.mode != settings_.mode;
  settings_ = settings;
  top_ = top;
  lineHeight_ = lineHeight;
  drawn_ = true;
  if (appears) {
    fade_->stop();
    const auto duration = einkSafeDuration(this, kFade);
    // A zero duration means no animation, so the guide then appears at full opacity at once.
    if (settings.animateTransitions && duration.count() > 0) {
      opacity_ = 0;
      fade_->setDuration(int(duration.count()));
      fade_->start();
    } else {
      opacity_ = 1;
    }
  }
  update();
}

void ReadingGuide::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Shown again later, it fades in again.
  drawn_ = false;
  // A fade cut off halfway would leave a partial opacity behind, so it is reset together with the
  // stop.
  fade_->stop();
  opacity_ = 1;
}

std::vector<ReadingGuideShape> ReadingGuide::shapes() const {
  return readingGuideLineShapes(settings_, top_, lineHeight_, width(), height());
}

void ReadingGuide::paintEvent(QPaintEvent*) { readingGuidePaint(this, shapes(), opacity_); }

// ---- FocusRegionDimOverlay ----

FocusRegionDimOverlay::FocusRegionDimOverlay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("readingGuideDimming"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  slide_ = new QVariantAnimation(this);
  slide_->setStartValue(0.0);
  slide_->setEndValue(1.0);
  slide_->setEasingCurve(QEasingCurve::OutCubic);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    t_ = value.toDouble();
    update();
  });
}

// Moves are judged against the target, not against where the band is drawn now. A repeated call
// with the same band therefore lets a running slide finish instead of restarting it. The first
// placement always jumps, as there is no earlier place to slide from.
void FocusRegionDimOverlay::set(const ReadingGuideSettings& settings, double bandTop, double bandHeight, bool slide) {
  settings_ = settings;
  const bool moved = !placed_ || bandTop != toTop_ || bandHeight != toHeight_;
  const auto duration = einkSafeDuration(this, kSlide);
  if (moved && slide && placed_ && settings.animateTransitions && duration.count() > 0) {
    // From wherever the edges are drawn now.
    fromTop_ = fromTop_ + (toTop_ - fromTop_) * t_;
    // The start values must be taken before the targets and the progress are overwritten. Halfway
    // from 100 to 200, a new target of 300 makes the slide start at 150, so the edges do not leap.
    fromHeight_ = fromHeight_ + (toHeight_ - fromHeight_) * t_;
    toTop_ = bandTop;
    toHeight_ = bandHeight;
    t_ = 0;
    slide_->stop();
    slide_->setDuration(int(duration.count()));
    slide_->start();
  } else if (moved) {
    slide_->stop();
    // With start and target equal, the band is drawn at its new place whatever the progress value
    // is.
    fromTop_ = toTop_ = bandTop;
    fromHeight_ = toHeight_ = bandHeight;
    t_ = 1;
  }
  placed_ = true;
  update();
}

bool FocusRegionDimOverlay::isSliding() const { return slide_->state() == QAbstractAnimation::Running; }

std::vector<ReadingGuideShape> FocusRegionDimOverlay::shapes() const {
  const double top = fromTop_ + (toTop_ - fromTop_) * t_;
  const double bandHeight = fromHeight_ + (toHeight_ - fromHeight_) * t_;
  return readingGuideBandShapes(settings_, top, bandHeight, width(), height());
}

void FocusRegionDimOverlay::paintEvent(QPaintEvent*) { readingGuidePaint(this, shapes()); }

// ---- ReadingGuideOverlay ----

ReadingGuideOverlay::ReadingGuideOverlay(EditorController& controller, QObject* owner)
    : QWidget(nullptr), controller_(controller) {
  setObjectName(QStringLiteral("readingGuideOverlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  guide_ = new ReadingGuide(this);
  dim_ = new FocusRegionDimOverlay(this);
  // The overlay begins without a parent, so until follow puts it under an editor view only the
  // owner's end disposes of it. Later the view, as its parent, deletes it too.
  if (owner) connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
  hide();
}

ReadingGuideOverlay::~ReadingGuideOverlay() {
  if (covered_) covered_->removeEventFilter(this);
}

void ReadingGuideOverlay::setSettings(const ReadingGuideSettings& settings) {
  settings_ = settings;
  refresh();
}

// Refreshes at once and again on the next turn of the event loop. The flag is shared with
// eventFilter, so a burst of reports and layout events leads to a single delayed refresh. The
// timer is bound to this widget and does not fire after its destruction.
void ReadingGuideOverlay::setCursorLine(const CursorLineInfo& info) {
  cursor_ = info;
  refresh();
  // The report can come before the layout has placed the change.
  if (!refreshQueued_) {
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      refreshQueued_ = false;
      refresh();
    });
  }
}

void ReadingGuideOverlay::setFocusRegion(const std::optional<FocusRegion>& region) {
  region_ = region;
  refresh();
}

void ReadingGuideOverlay::setScrollOffset(double offset) {
  // Matters just for the estimates; placement from the layout gets the scroll position from the
  // editor's viewport.
  scrollOffset_ = offset;
  refresh();
}

// Called on each refresh because the controller's view, or the editor inside it, may have been
// replaced since the last one. The old view's filter and the old editor's connection are dropped
// first, so they cannot trigger refreshes any more.
void ReadingGuideOverlay::follow() {
  QWidget* view = controller_.state();
  if (view != covered_) {
    if (covered_) covered_->removeEventFilter(this);
    covered_ = view;
    if (covered_) {
      // Changing the parent hides a widget, which is why refresh calls show afterwards. The filter
      // is installed after this step, so the overlay's own arrival as a child does not queue a
      // refresh.
      setParent(covered_);
      covered_->installEventFilter(this);
    } else {
      setParent(nullptr);
    }
  }
  BravaEditor* editor = controller_.state() ? controller_.state()->editorView() : nullptr;
  if (editor != scrolling_) {
    if (scrolling_) disconnect(scrolling_, nullptr, this, nullptr);
    scrolling_ = editor;
    if (scrolling_) connect(scrolling_, &BravaEditor::scrollChanged, this, &ReadingGuideOverlay::refresh);
  }
  if (covered_) setGeometry(covered_->rect());
}

bool ReadingGuideOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == covered_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
                              event->type() == QEvent::ChildAdded)) {
    // A rebuilt editor view inside, or a new size: place again once it settles.
    if (!refreshQueued_) {
      refreshQueued_ = true;
      QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        refresh();
      });
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The order matters: follow sets the size and the parent that the placement maps into, and the old
// band must be saved before the placement replaces it.
void ReadingGuideOverlay::refresh() {
  follow();
  if (!covered_ || settings_.mode == ReadingGuideMode::off) {
    hide();
    return;
  }
  const std::optional<QRectF> before = documentBand_;
  try {
    fromLayout_ = placeFromLayout();
  } catch (const std::exception&) {
    fromLayout_ = false;  // the estimates serve until the layout can answer
  }
  // Overwrites the line and both bands, so nothing is left over from a layout attempt that threw
  // partway.
  if (!fromLayout_) placeFromEstimates();
  // The bands are compared in document coordinates. Scrolling leaves those unchanged, so the
  // dimming jumps along with the text, whereas a caret in another paragraph makes it slide.
  apply(before != documentBand_);
  show();
  // An editor view rebuilt inside the covered widget may be stacked above the overlay, so it is
  // brought to the front again.
  raise();
}

// Returns false when there is no editor, selection, finished layout or usable caret rectangle, and
// refresh then falls back to the estimates. On success the line is set in any mode, and a band
// only in the paragraph and sentence modes.
bool ReadingGuideOverlay::placeFromLayout() {
  BravaEditorWidget* view = controller_.state();
  BravaEditor* editor = view ? view->editorView() : nullptr;
  // Geometry is only asked of a laid-out document (it throws before, inside the edit being reported).
  if (!editor || !view->composer().selection() || !editor->layout().hasLayout()) return false;
  DocumentLayout& layout = editor->layout();
  const DocumentPosition extent = view->composer().selection()->extent();
  const std::optional<QRectF> caret = layout.getRectForPosition(extent);
  if (!caret || caret->height() <= 0) return false;
  DocumentScrollable& scroll = editor->view();
  QWidget* viewport = scroll.viewport();
  // Layout → the viewport → this overlay (which covers the view).
  const auto toOverlay = [&](const QRectF& r) {
    const QPointF topLeft = viewport->mapTo(covered_.data(), scroll.viewportPointFromDocument(r.topLeft()));
    return QRectF(topLeft, r.size());
  };
  const QRectF line = toOverlay(*caret);
  guideTop_ = line.top();
  lineHeight_ = line.height();
  band_.reset();
  documentBand_.reset();
  if (!readingGuideBandMode(settings_.mode)) return true;
  const QString& nodeId = extent.nodeId();
  std::optional<QRectF> region;
  if (settings_.mode == ReadingGuideMode::focusParagraph) {
    if (DocumentComponent* component = layout.getComponentByNodeId(nodeId)) {
      region = layout.getRectForSelection(DocumentPosition(nodeId, component->getBeginningPosition()),
                                          DocumentPosition(nodeId, component->getEndPosition()));
    }
    // A paragraph without a rectangle of its own narrows to the caret's line. Sentence mode has no
    // such step: in a node that is not text the band stays empty, and apply dims around the line
    // instead.
    if (!region) region = *caret;
  } else if (const auto text = std::dynamic_pointer_cast<const TextNode>(view->document().getNodeById(nodeId))) {
    const auto* at = extent.nodePositionAs<TextNodePosition>();
    const auto [start, end] = sentenceBoundsAt(text->text().textWithPlaceholders(), at ? at->offset() : 0);
    region = layout.getRectForSelection(DocumentPosition::text(nodeId, start), DocumentPosition::text(nodeId, end));
  }
  if (region && region->height() > 0) {
    // Kept in both systems: the document rectangle tells refresh whether the band moved, and the
    // overlay rectangle is what gets drawn.
    documentBand_ = *region;
    band_ = toOverlay(*region);
  }
  return true;
}

// Treats each node as one line high: node 5 with a line height of 24 and a scroll offset of 50
// puts the line at 70. The band needs a reported region; without one, the band modes fall back to
// the line.
void ReadingGuideOverlay::placeFromEstimates() {
  lineHeight_ = cursor_.lineHeight;
  guideTop_ = cursor_.nodeIndex * cursor_.lineHeight - scrollOffset_;
  band_.reset();
  documentBand_.reset();
  if (readingGuideBandMode(settings_.mode) && region_) {
    documentBand_ = QRectF(0, region_->top, 0, region_->height);
    band_ = QRectF(0, region_->top - scrollOffset_, width(), region_->height);
  }
}

// Shows exactly one of the two children. Hiding the guide also resets its fade, so it fades in
// again when it returns.
void ReadingGuideOverlay::apply(bool bandMoved) {
  guide_->setGeometry(rect());
  dim_->setGeometry(rect());
  if (band_ && readingGuideBandMode(settings_.mode)) {
    guide_->hide();
    dim_->set(settings_, band_->top(), band_->height(), bandMoved);
    dim_->show();
  } else {
    dim_->hide();
    guide_->set(settings_, guideTop_, lineHeight_);
    guide_->show();
  }
}

std::vector<ReadingGuideShape> ReadingGuideOverlay::shapes() const {
  // Tests for explicit hiding, so the shapes can be read even while the window is not on screen.
  if (settings_.mode == ReadingGuideMode::off || isHidden()) return {};
  return dim_->isHidden() ? guide_->shapes() : dim_->shapes();
}

}  // namespace tellwick::editor
