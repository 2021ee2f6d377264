/*
 * Shows one page's image with its layout frames on top, to be dragged and resized. A frame widget
 * turns pointer movement into page units and reports it through callbacks; the overlay updates its
 * live element, places the widget again and saves once the gesture ends. Two sets of elements are
 * kept: elements_ holds what is on screen and stored_ what was last saved, so a failed save can go
 * back. Undo and redo replay frames from a history that starts anew with every page shown. Loading
 * a page is asynchronous, and an answer for a page that is no longer wanted is dropped.
 */
#include "features/workspace/presentation/widgets/page_customization_overlay.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cstdlib>

#include "core/utils/app_error_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/page_layout/bloc/layout_history_cubit.h"
#include "features/workspace/presentation/page_promotion_service.h"
#include "features/workspace/presentation/widgets/customization_toolbar.h"

namespace tellwick::workspace {

using page_layout::LayoutElement;
using page_layout::LayoutElementType;

namespace {

// finishEnterAnimation also uses this as the time to jump to.
constexpr int kOverlayEnterMs = 300;
const QColor kFrameBlue(0x21, 0x96, 0xF3);

QRectF frameRectOf(const LayoutElement& e) { return {e.x, e.y, e.width, e.height}; }

}  // namespace

// ---- frame arithmetic ----

double clampFrameX(const PageDimensions& d, double x, double width) {
  // The outer max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. On a page 432 wide with margins of 54, a frame 100 wide may sit from 54 to 278. One
  // 400 wide would get an upper bound of -22, which is raised to 54, so it stays at the left
  // margin.
  return std::clamp(x, d.marginLeft, std::max(d.marginLeft, d.width - d.marginRight - width));
}

double clampFrameY(const PageDimensions& d, double y, double height) {
  return std::clamp(y, d.marginTop, std::max(d.marginTop, d.height - d.marginBottom - height));
}

// Works in page units from the frame at the start of the drag and the total movement. First the
// dragged edges move, with the minimum size as a stop, and then the result is cut at the margins.
// The corner decides which edges move; the opposite ones are meant to stay where they are.
QRectF resizedFrame(const PageDimensions& d, const QRectF& frame, FrameCorner corner, double dx, double dy) {
  double x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
  const double right = x + w, bottom = y + h;
  const bool movesLeft = corner == FrameCorner::topLeft || corner == FrameCorner::bottomLeft;
  const bool movesTop = corner == FrameCorner::topLeft || corner == FrameCorner::topRight;
  if (movesLeft) {
    // Limits the step, not the width, so x and w change by the same amount and the right edge
    // holds still even when the minimum stops the drag.
    const double step = std::min(dx, w - kMinimumFrameSize);
    x += step;
    w -= step;
  } else {
    w = std::max(w + dx, kMinimumFrameSize);
  }
  if (movesTop) {
    const double step = std::min(dy, h - kMinimumFrameSize);
    y += step;
    h -= step;
  } else {
    h = std::max(h + dy, kMinimumFrameSize);
  }
  // A moved edge stops at its margin; the edge opposite it stays put.
  if (x < d.marginLeft) {
    // For example, a frame at x 60 and 100 wide ends at 160. Dragged left by 20 it gets x 40 and
    // width 120; with a margin of 54 it is cut to x 54 and width 106, which still ends at 160.
    if (movesLeft) w = right - d.marginLeft;
    x = d.marginLeft;
  }
  if (y < d.marginTop) {
    if (movesTop) h = bottom - d.marginTop;
    y = d.marginTop;
  }
  if (x + w > d.width - d.marginRight) w = d.width - d.marginRight - x;
  if (y + h > d.height - d.marginBottom) h = d.height - d.marginBottom - y;
  // The minimum is applied once more because the cuts above may have gone below it. Coming last,
  // it takes precedence over the margins.
  return {x, y, std::max(w, kMinimumFrameSize), std::max(h, kMinimumFrameSize)};
}

// ---- DraggableElement ----

DraggableElement::DraggableElement(LayoutElement element, QWidget* parent)
    : QWidget(parent), element_(std::move(element)) {
  // Without tracking, move events arrive only while a button is held, and mouseMoveEvent could not
  // change the cursor over a handle.
  setMouseTracking(true);
  setAccessibleName(typeLabel(element_.type) + QStringLiteral(" frame"));
}

QString DraggableElement::typeLabel(LayoutElementType type) {
  switch (type) {
    case LayoutElementType::textFrame: return QStringLiteral("Text");
    case LayoutElementType::imageFrame: return QStringLiteral("Image");
    case LayoutElementType::ttrpgBlock: return QStringLiteral("TTRPG Block");
    case LayoutElementType::shapeRect: return QStringLiteral("Rectangle");
    case LayoutElementType::shapeEllipse: return QStringLiteral("Ellipse");
    case LayoutElementType::ruleLine: return QStringLiteral("Rule");
    case LayoutElementType::flowContent: return QStringLiteral("Flow Content");
  }
  return {};
}

void DraggableElement::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  // The handles belong to the mask only while they are shown, so a change of selection needs a new
  // mask as well as a repaint.
  updateMask();
  update();
}

// Turns page units into canvas pixels. With the page at x 20 and a scale of 0.5, an element at x
// 100 and 200 wide gets a body from 70 that is 100 wide. The widget is larger than the body by
// half a handle on each side, so that the handles centred on the corners fit inside it. Scale and
// dimensions are kept for the drag handlers.
void DraggableElement::place(QPointF origin, double scale, const PageDimensions& dimensions) {
  scale_ = scale;
  dimensions_ = dimensions;
  const QRect body = QRectF(origin.x() + element_.x * scale, origin.y() + element_.y * scale, element_.width * scale,
                            element_.height * scale)
                         .toRect();
  const int half = kHandleHitSize / 2;
  setGeometry(body.adjusted(-half, -half, half, half));
  updateMask();
  update();
}

QRect DraggableElement::bodyRect() const {
  // Undoes the growth made in place(), so both must use the same half size.
  const int half = kHandleHitSize / 2;
  return rect().adjusted(half, half, -half, -half);
}

QRect DraggableElement::handleRect(FrameCorner corner) const {
  const QRect body = bodyRect();
  QPoint at;
  switch (corner) {
    case FrameCorner::topLeft: at = body.topLeft(); break;
    // Adds the width to x because QRect::right() is, by definition, one pixel less than that.
    case FrameCorner::topRight: at = QPoint(body.x() + body.width(), body.y()); break;
    case FrameCorner::bottomLeft: at = QPoint(body.x(), body.y() + body.height()); break;
    case FrameCorner::bottomRight: at = QPoint(body.x() + body.width(), body.y() + body.height()); break;
  }
  const int half = kHandleHitSize / 2;
  return {at.x() - half, at.y() - half, kHandleHitSize, kHandleHitSize};
}

namespace {

// Used for measuring in labelRect and for drawing in paintEvent, so that the chip fits its text.
QFont labelFont(QFont font) {
  font.setPointSizeF(8);
  return font;
}

}  // namespace

QRect DraggableElement::labelRect() const {
  const QRect body = bodyRect();
  const QFontMetrics metrics(labelFont(font()));
  const int height = metrics.height() + 2;
  // Clear of the corner handles, at most the body's width.
  const int inset = kHandleDrawnSize;
  // A narrow body leaves no room, and the width then becomes 0 and not negative; paintEvent skips
  // such a chip. The 8 added to the text's width is 4 pixels of padding on each side. The chip is
  // centred on the body's top edge, so half of it sticks out above.
  const int room = std::max(0, body.width() - 2 * inset);
  const int width = std::min(room, metrics.horizontalAdvance(typeLabel(element_.type)) + 8);
  return {body.x() + inset, body.y() - height / 2, width, height};
}

std::optional<FrameCorner> DraggableElement::cornerAt(QPoint point) const {
  if (!showsHandles()) return std::nullopt;
  const QRect body = bodyRect();
  // Inside the body a handle takes only the part near its corner, so a small
  // frame keeps room to be dragged by its middle.
  const int inner = std::min(kHandleHitSize / 2, std::min(body.width(), body.height()) / 3);
  for (FrameCorner c : {FrameCorner::topLeft, FrameCorner::topRight, FrameCorner::bottomLeft, FrameCorner::bottomRight}) {
    const QRect hit = handleRect(c);
    if (!hit.contains(point)) continue;
    if (!body.contains(point)) return c;
    const QPoint corner = hit.center();
    if (std::abs(point.x() - corner.x()) <= inner && std::abs(point.y() - corner.y()) <= inner) return c;
  }
  return std::nullopt;
}

// Depends on the widget's size and on the selection, so it has to run after either changes, as
// place and setSelected do. The label is included because a mask clips painting too, and its upper
// half lies outside the body.
void DraggableElement::updateMask() {
  // Only the body and the handles take the pointer; the rest of the widget
  // lets presses through to the page.
  QRegion region(bodyRect());
  region += labelRect();
  if (showsHandles()) {
    for (FrameCorner c : {FrameCorner::topLeft, FrameCorner::topRight, FrameCorner::bottomLeft, FrameCorner::bottomRight})
      region += handleRect(c);
  }
  setMask(region);
}

void DraggableElement::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect body = bodyRect();
  if (selected_) {
    painter.fillRect(body, QColor(0x21, 0x96, 0xF3, 0x11));
    painter.setPen(QPen(kFrameBlue, 2));
    // The outline is moved inward by half the pen's width, 1 pixel here and 0.5 below, so the
    // stroke stays within the body.
    painter.drawRect(QRectF(body).adjusted(1, 1, -1, -1));
  } else {
    painter.fillRect(body, QColor(0, 0, 0, 0x08));
    painter.setPen(QPen(QColor(0x21, 0x96, 0xF3, 0x88), 1));
    painter.drawRect(QRectF(body).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  const QFont font = labelFont(painter.font());
  painter.setFont(font);
  const QRect chip = labelRect();
  // The padding alone takes 8 pixels, so a chip no wider than that has no room for text.
  if (chip.width() > 8) {
    painter.setPen(QPen(selected_ ? kFrameBlue : QColor(0x21, 0x96, 0xF3, 0x88), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.setPen(selected_ ? kFrameBlue : QColor(0x75, 0x75, 0x75));
    const QRect inside = chip.adjusted(4, 0, -4, 0);
    painter.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(typeLabel(element_.type), Qt::ElideRight, inside.width()));
  }
  if (!showsHandles()) return;
  for (FrameCorner c : {FrameCorner::topLeft, FrameCorner::topRight, FrameCorner::bottomLeft, FrameCorner::bottomRight}) {
    // Taken from a QRectF, since the centre of an integer QRect is rounded and could shift the
    // drawn square against its hit area.
    const QPointF centre = QRectF(handleRect(c)).center();
    const QRectF square(centre.x() - kHandleDrawnSize / 2.0, centre.y() - kHandleDrawnSize / 2.0, kHandleDrawnSize,
                        kHandleDrawnSize);
    painter.setPen(QPen(kFrameBlue, 2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(square.adjusted(1, 1, -1, -1), 2, 2);
  }
}

void DraggableElement::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    // An ignored press goes on to the parent canvas, which clears the selection.
    event->ignore();
    return;
  }
  const QPoint at = event->position().toPoint();
  // Looked up before onSelect runs, so the press is judged by the handles that were showing when
  // it happened, not by those that selecting brings up.
  corner_ = cornerAt(at);
  if (!corner_ && !bodyRect().contains(at)) {
    event->ignore();
    return;
  }
  pressed_ = true;
  // In screen terms: the widget itself moves under the pointer.
  pressAt_ = event->globalPosition();
  // Every move is computed from this frame and the total distance, not from the previous step. If
  // the pointer runs past a margin and comes back, the frame is under it again.
  startFrame_ = frameRectOf(element_);
  if (onSelect) onSelect();
  event->accept();
}

void DraggableElement::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) {
    const std::optional<FrameCorner> corner = cornerAt(event->position().toPoint());
    if (!corner) {
      unsetCursor();
    } else if (*corner == FrameCorner::topRight || *corner == FrameCorner::bottomLeft) {
      setCursor(Qt::SizeBDiagCursor);
    } else {
      setCursor(Qt::SizeFDiagCursor);
    }
    return;
  }
  // A scale of 0 means the page has no usable size yet. Stopping here avoids the division.
  if (scale_ <= 0) return;
  // Screen pixels become page units: 30 pixels at a scale of 0.5 are 60 units.
  const QPointF moved = (event->globalPosition() - pressAt_) / scale_;
  if (corner_) {
    const QRectF r = resizedFrame(dimensions_, startFrame_, *corner_, moved.x(), moved.y());
    if (onResize) onResize(r.x(), r.y(), r.width(), r.height());
  } else {
    // Moving keeps the size from the start of the drag and only limits the position. The widget
    // does not change its own element; the overlay does so in answer to the callback.
    const double x = clampFrameX(dimensions_, startFrame_.x() + moved.x(), startFrame_.width());
    const double y = clampFrameY(dimensions_, startFrame_.y() + moved.y(), startFrame_.height());
    if (onMove) onMove(x, y);
  }
}

void DraggableElement::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_ || event->button() != Qt::LeftButton) return;
  pressed_ = false;
  corner_.reset();
  // Called after a plain click as well. The overlay's finishGesture compares frames and ignores a
  // gesture that changed nothing.
  if (onGestureEnd) onGestureEnd();
}

// ---- the page under the frames ----

class PageCustomizationOverlay::Canvas : public PageFrame {
 public:
  explicit Canvas(QWidget* parent) : PageFrame(parent) {}
  std::function<void()> onPressed;
  std::function<void()> onResized;
  // Drawn only for pages that have a layout page, since only those have frames to align.
  bool guides = false;
  PageDimensions dimensions;
  double zoom = 1;  // the entry animation's 0.95 to 1

  // The page's rectangle, as PageFrame places it, zoomed about its centre.
  QRectF area() const {
    const QRectF page = pageRect();
    // With zoom 0.95, a page 400 wide becomes 380 wide and starts 10 pixels further right. Frames
    // are placed from this same rectangle, so they grow along with the page.
    if (zoom == 1) return page;
    const QPointF c = page.center();
    return {c.x() - page.width() * zoom / 2, c.y() - page.height() * zoom / 2, page.width() * zoom, page.height() * zoom};
  }
  // Pixels per page unit, or 0 when the page has no width, which the frames take as a sign not to
  // drag.
  double scale() const { return dimensions.width > 0 ? area().width() / dimensions.width : 0; }

 protected:
  // Draws ground, shadow, page and image itself without calling the base class, because everything
  // has to follow the zoomed rectangle. A null image leaves a white page, on which the guides can
  // still be drawn.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), QColor(0xEE, 0xEE, 0xEE));
    const QRectF page = area();
    if (page.isEmpty()) return;
    painter.fillRect(page.translated(2, 2), QColor(0, 0, 0, 40));
    painter.fillRect(page, Qt::white);
    if (!image().isNull()) painter.drawImage(page, image());
    if (!guides) return;
    const double s = scale();
    painter.setPen(QPen(QColor::fromRgba(0x33FF6600), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(page.x() + dimensions.marginLeft * s, page.y() + dimensions.marginTop * s,
                            page.width() - (dimensions.marginLeft + dimensions.marginRight) * s,
                            page.height() - (dimensions.marginTop + dimensions.marginBottom) * s));
  }
  // Receives the presses that no frame took: those outside every frame's mask and those a frame
  // ignored.
  void mousePressEvent(QMouseEvent* event) override {
    if (onPressed) onPressed();
    event->accept();
  }
  void resizeEvent(QResizeEvent* event) override {
    // The base class goes first, and then the frames and the toolbar are placed for the new size.
    PageFrame::resizeEvent(event);
    if (onResized) onResized();
  }
};

// ---- PageCustomizationOverlay ----

PageCustomizationOverlay::PageCustomizationOverlay(Services services, const ThemeData& look, int pageIndex,
                                                   QString layoutPageId, int totalPages, std::function<void()> onDone,
                                                   std::function<void(const QString&)> onResetToAuto, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      look_(look),
      pageIndex_(pageIndex),
      totalPages_(std::max(1, totalPages)),
      onDone_(std::move(onDone)),
      onResetToAuto_(std::move(onResetToAuto)),
      history_(std::make_unique<page_layout::LayoutHistoryCubit>()) {
  setObjectName(QStringLiteral("pageCustomizationOverlay"));
  // An empty id counts as no layout page, so the optional stays unset.
  if (!layoutPageId.isEmpty()) shownLayoutPage_ = layoutPageId;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* strip = new QWidget(this);
  strip->setObjectName(QStringLiteral("customizeNavigationStrip"));
  strip->setFixedHeight(48);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(8, 0, 8, 0);
  const QColor onSurface = look.colorScheme.onSurface;
  auto toolButton = [&](const char* icon, const QString& name) {
    auto* button = new QToolButton(strip);
    button->setIcon(formIcon(QString::fromLatin1(icon), onSurface, 22));
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(true);
    return button;
  };
  previous_ = toolButton("chevron_left", QStringLiteral("Previous page"));
  title_ = new QLabel(strip);
  title_->setTextFormat(Qt::PlainText);
  title_->setAlignment(Qt::AlignCenter);
  next_ = toolButton("chevron_right", QStringLiteral("Next page"));
  close_ = toolButton("close", QStringLiteral("Close customize mode"));
  row->addWidget(previous_);
  row->addWidget(title_, 1);
  row->addWidget(next_);
  row->addWidget(close_);
  column->addWidget(strip);
  connect(previous_, &QToolButton::clicked, this, [this] {
    // The buttons are also disabled at the first and last page; the check here keeps the index in
    // range independently of that.
    if (pageIndex_ > 0) loadDataForPage(pageIndex_ - 1);
  });
  connect(next_, &QToolButton::clicked, this, [this] {
    if (pageIndex_ < totalPages_ - 1) loadDataForPage(pageIndex_ + 1);
  });
  connect(close_, &QToolButton::clicked, this, [this] {
    if (onDone_) onDone_();
  });

  auto* content = new QWidget(this);
  content_ = new QStackedLayout(content);
  column->addWidget(content, 1);

  const double ratio = [this] {
    const PageDimensions d = pageDimensions();
    return d.height > 0 ? d.width / d.height : 6.0 / 9.0;
  }();
  auto* loadingFrame = new PageFrame(content);
  // The waiting page gets the same proportions as the canvas, so its shape does not jump when the
  // image arrives.
  loadingFrame->setAspectRatio(ratio);
  auto* centre = new QVBoxLayout(loadingFrame);
  centre->addWidget(new LoadingSpinner(look.colorScheme.primary, loadingFrame, 24), 0, Qt::AlignCenter);
  loadingView_ = loadingFrame;
  content_->addWidget(loadingView_);

  errorPage_ = new QWidget(content);
  auto* errorColumn = new QVBoxLayout(errorPage_);
  errorColumn->addStretch(1);
  QLabel* icon = formIconLabel(QStringLiteral("error_outline"), 40, errorPage_);
  icon->setStyleSheet(QStringLiteral("color:%1;").arg(look.colorScheme.error.name()));
  errorColumn->addWidget(icon, 0, Qt::AlignCenter);
  errorLabel_ = new QLabel(errorPage_);
  errorLabel_->setTextFormat(Qt::PlainText);
  errorColumn->addWidget(errorLabel_, 0, Qt::AlignCenter);
  retry_ = new QPushButton(formIcon(QStringLiteral("refresh"), look.colorScheme.onPrimary, 18), QStringLiteral("Retry"),
                           errorPage_);
  errorColumn->addWidget(retry_, 0, Qt::AlignCenter);
  errorColumn->addStretch(1);
  // loadDataForPage stores the index before it asks for anything, so after a failure pageIndex_ is
  // the page that failed.
  connect(retry_, &QPushButton::clicked, this, [this] { loadDataForPage(pageIndex_); });
  content_->addWidget(errorPage_);

  canvas_ = new Canvas(content);
  canvas_->setAspectRatio(ratio);
  canvas_->dimensions = pageDimensions();
  canvas_->onPressed = [this] { clearSelection(); };
  canvas_->onResized = [this] {
    placeElements();
    placeToolbar();
  };
  content_->addWidget(canvas_);

  // Fades in while the page grows from 0.95 to its size.
  auto* fade = new QGraphicsOpacityEffect(this);
  fade->setOpacity(0);
  setGraphicsEffect(fade);
  enter_ = new QVariantAnimation(this);
  enter_->setDuration(kOverlayEnterMs);
  enter_->setStartValue(0.0);
  enter_->setEndValue(1.0);
  enter_->setEasingCurve(QEasingCurve::OutCubic);
  // Half way through, the eased value 0.5 gives opacity 0.5 and zoom 0.975. The frames and toolbar
  // are placed at each step because they are widgets and do not follow the canvas's painting. The
  // handler uses the effect directly, which lives only until the animation finishes.
  connect(enter_, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant& value) {
    const double t = value.toDouble();
    fade->setOpacity(t);
    canvas_->zoom = 0.95 + 0.05 * t;
    placeElements();
    placeToolbar();
    canvas_->update();
  });
  connect(enter_, &QVariantAnimation::finished, this, [this] {
    canvas_->zoom = 1;
    // Passing null also deletes the effect, as the widget owns it. The valueChanged handler must
    // not run after this point.
    setGraphicsEffect(nullptr);  // no off-screen pass once shown
    placeElements();
    placeToolbar();
  });
  // Started after the canvas exists, since the handlers use it. At this moment there are no frames
  // and no toolbar, which placeElements and placeToolbar allow for.
  enter_->start();

  loadDataForPage(pageIndex_);
}

PageCustomizationOverlay::~PageCustomizationOverlay() {
  *alive_ = false;
  // Stopped first so that no step places frames or the toolbar while the overlay is being taken
  // apart.
  if (enter_) enter_->stop();
  history_->close();
}

void PageCustomizationOverlay::finishEnterAnimation() {
  // Jumping to the end triggers the last value and then the finished handler, so the overlay is
  // fully shown when this returns. The check for a running animation also keeps the handler from
  // using the effect after it was deleted.
  if (enter_->state() == QAbstractAnimation::Running) enter_->setCurrentTime(kOverlayEnterMs);
}

PageDimensions PageCustomizationOverlay::pageDimensions() const {
  // Without a theme, the default theme's geometry for a non-module page is used, so the overlay
  // still has a page size to work with.
  if (!services_.theme) return PageDimensions::fromGeometry(designPageGeometry(DesignTheme{}, false));
  return PageDimensions::fromGeometry(
      designPageGeometry(services_.theme->state().activeTheme, services_.theme->isTtrpg()));
}

PageFrame* PageCustomizationOverlay::pageCanvas() const { return canvas_; }

DraggableElement* PageCustomizationOverlay::draggable(const QString& elementId) const {
  for (DraggableElement* d : draggables_) {
    if (d->element().id == elementId) return d;
  }
  return nullptr;
}

void PageCustomizationOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeToolbar();
}

// Puts the overlay into its loading state and asks for the page's image. The rest happens in the
// callback, which may show the page, show the error or do nothing. The selection is dropped
// because it refers to a frame of the page being left.
void PageCustomizationOverlay::loadDataForPage(int pageIndex) {
  loadingPage_ = pageIndex;
  pageIndex_ = pageIndex;
  loading_ = true;
  error_.reset();
  selected_.reset();
  title_->setText(QStringLiteral("Page %1 of %2").arg(pageIndex_ + 1).arg(totalPages_));
  previous_->setEnabled(pageIndex_ > 0);
  next_->setEnabled(pageIndex_ < totalPages_ - 1);
  content_->setCurrentWidget(loadingView_);
  if (!services_.preview) {
    // With no preview there is nothing to wait for, so the page is shown with the image and
    // elements already held.
    showLoaded();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  QPointer<PageCustomizationOverlay> self(this);
  services_.preview->getPageImage(pageIndex, [self, alive, pageIndex](const ProofImagePtr& picture) {
    // Paging from 3 to 4 before 3 has answered makes loadingPage_ 4, and the late answer for 3 is
    // dropped here. The check for a destroyed overlay has to come first, as the last part reads
    // through self.
    if (alive.expired() || !self || self->loadingPage_ != pageIndex) return;
    std::optional<QString> layoutPage;
    std::vector<LayoutElement> elements;
    bool failed = false;
    const auto* ready = std::get_if<DesignPreviewReady>(&self->services_.preview->state());
    // The state is read when the answer arrives, not when the page was requested, because the
    // preview may have changed in between.
    const std::optional<exporting::PageContentRange> range =
        ready && !ready->snapshot.isEmpty() ? ready->snapshot.getContentRange(pageIndex) : std::nullopt;
    if (range && !range->startNodeId.isEmpty() && self->services_.layouts) {
      PagePromotionService promotion(*self->services_.layouts);
      // Only searches and never promotes: paging to a page without a layout page shows it plain,
      // with no guides, toolbar or frames. A failed search or read is kept apart from an empty
      // result and leads to the error view.
      auto found = promotion.findPage(*range);
      if (!found) {
        failed = true;
      } else if (found.value()) {
        layoutPage = found.value()->id;
        auto read = self->services_.layouts->getElementsForPage(*layoutPage);
        if (read) elements = std::move(read.value());
        else failed = true;
      }
    }
    self->loading_ = false;
    if (failed) {
      self->error_ = QStringLiteral("Failed to load page data");
      self->errorLabel_->setText(*self->error_);
      self->content_->setCurrentWidget(self->errorPage_);
      return;
    }
    // The members change only after everything was read, so a failure does not leave half of the
    // new page in them.
    self->shownLayoutPage_ = layoutPage;
    self->elements_ = std::move(elements);
    self->image_ = picture && !picture->disposed ? picture->image : QImage();
    self->showLoaded();
  });
}

// Builds the whole view from shownLayoutPage_, elements_ and image_, which must be set before. The
// toolbar and the frames are made anew, not adapted, because their callbacks hold ids of the page
// they were made for.
void PageCustomizationOverlay::showLoaded() {
  loading_ = false;
  // Records the elements as they were read. finishGesture compares with these to see what a
  // gesture changed, and falls back to them if saving fails.
  stored_.clear();
  for (const LayoutElement& e : elements_) stored_.emplace(e.id, e);
  // Steps of one page only: another page's frames are not on screen.
  history_->close();
  history_ = std::make_unique<page_layout::LayoutHistoryCubit>();
  // Frames become widgets in this order, and a later sibling lies above an earlier one, so the
  // highest zIndex ends up on top. The stable sort keeps elements with equal zIndex in the order
  // they were read.
  std::stable_sort(elements_.begin(), elements_.end(),
                   [](const LayoutElement& a, const LayoutElement& b) { return a.zIndex < b.zIndex; });
  title_->setText(QStringLiteral("Page %1 of %2").arg(pageIndex_ + 1).arg(totalPages_) +
                  (shownLayoutPage_ ? QStringLiteral(" — Custom Layout") : QString()));
  canvas_->setImage(image_);
  canvas_->guides = shownLayoutPage_.has_value();
  canvas_->dimensions = pageDimensions();
  delete toolbar_;
  toolbar_ = nullptr;
  if (shownLayoutPage_) {
    // Copied for the reset callback, so it names the page this toolbar was made for even if
    // shownLayoutPage_ changes later.
    const QString id = *shownLayoutPage_;
    toolbar_ = new CustomizationToolbar(
        look_,
        [this, id] {
          if (onResetToAuto_) onResetToAuto_(id);
        },
        [this] {
          if (onDone_) onDone_();
        },
        canvas_);
    connect(toolbar_, &CustomizationToolbar::undoRequested, this, &PageCustomizationOverlay::undo);
    connect(toolbar_, &CustomizationToolbar::redoRequested, this, &PageCustomizationOverlay::redo);
    toolbar_->show();
  }
  // Comes after the toolbar is made, because rebuildElements raises it above the new frames.
  rebuildElements();
  content_->setCurrentWidget(canvas_);
  placeToolbar();
  refreshHistoryButtons();
  canvas_->update();
}

void PageCustomizationOverlay::rebuildElements() {
  // The old widgets are deleted later but leave the list at once. draggable() therefore cannot
  // return an old frame when the same page is loaded again with the same ids.
  for (DraggableElement* d : draggables_) d->deleteLater();
  draggables_.clear();
  if (!shownLayoutPage_) return;
  for (const LayoutElement& e : elements_) {
    auto* d = new DraggableElement(e, canvas_);
    // The callbacks keep the id and not a reference to the element, since elements_ is replaced
    // when another page loads. They look the element up again each time.
    const QString id = e.id;
    d->onSelect = [this, id] { select(id); };
    d->onMove = [this, id](double x, double y) { updateElementFrame(id, x, y, std::nullopt); };
    d->onResize = [this, id](double x, double y, double w, double h) { updateElementFrame(id, x, y, QSizeF(w, h)); };
    d->onGestureEnd = [this, id] { finishGesture(id); };
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    d->show();
    draggables_.push_back(d);
  }
  if (toolbar_) toolbar_->raise();
  placeElements();
}

void PageCustomizationOverlay::placeElements() {
  const QRectF page = canvas_->area();
  const double scale = canvas_->scale();
  // All frames get the same origin and scale, taken from the canvas's zoomed page. Anything that
  // changes the canvas's size or zoom has to call this again.
  for (DraggableElement* d : draggables_) d->place(page.topLeft(), scale, canvas_->dimensions);
}

void PageCustomizationOverlay::placeToolbar() {
  if (!toolbar_) return;
  toolbar_->adjustSize();
  const QSize size = toolbar_->sizeHint();
  // Centred, with 16 pixels below it: on a canvas of 600 by 800, a toolbar of 200 by 40 goes to x
  // 200 and y 744.
  toolbar_->setGeometry((canvas_->width() - size.width()) / 2, canvas_->height() - 16 - size.height(), size.width(),
                        size.height());
}

void PageCustomizationOverlay::clearSelection() {
  selected_.reset();
  for (DraggableElement* d : draggables_) d->setSelected(false);
}

void PageCustomizationOverlay::select(const QString& id) {
  selected_ = id;
  // Every frame is told, so the one selected before loses its handles in the same pass.
  for (DraggableElement* d : draggables_) d->setSelected(d->element().id == id);
}

LayoutElement* PageCustomizationOverlay::find(const QString& id) {
  auto it = std::find_if(elements_.begin(), elements_.end(), [&](const LayoutElement& e) { return e.id == id; });
  // The pointer leads into elements_ and holds only until that list is replaced or reordered.
  return it == elements_.end() ? nullptr : &*it;
}

// Changes only what is on screen: the live element and its widget. Nothing is saved here, so it
// can run for every mouse move. Without a size, the element keeps its own.
void PageCustomizationOverlay::updateElementFrame(const QString& id, double x, double y, std::optional<QSizeF> size) {
  LayoutElement* e = find(id);
  if (!e) return;
  e->x = x;
  e->y = y;
  if (size) {
    e->width = size->width();
    e->height = size->height();
  }
  if (DraggableElement* d = draggable(id)) {
    d->setElement(*e);
    d->place(canvas_->area().topLeft(), canvas_->scale(), canvas_->dimensions);
  }
}

void PageCustomizationOverlay::applyFrame(const QString& id, const QRectF& frame) {
  updateElementFrame(id, frame.x(), frame.y(), frame.size());
}

bool PageCustomizationOverlay::persistElement(const LayoutElement& element) {
  if (!services_.layouts) return false;
  LayoutElement copy = element;
  // The time is set on a copy, so a failed save leaves the live element's time as it was.
  copy.updatedAt = services_.now ? services_.now() : DateTime::now();
  auto stored = services_.layouts->updateElement(copy);
  if (!stored) {
    showAppErrorSnackBar(this, QStringLiteral("Failed to save page layout"));
    return false;
  }
  // Updated only after a successful save, so stored_ always has the frame to return to when a
  // later save fails. The live element takes over the new time as well, because the next save
  // starts from a copy of it.
  stored_[copy.id] = copy;
  if (LayoutElement* e = find(copy.id)) e->updatedAt = copy.updatedAt;
  return true;
}

// Turns one whole drag into one save and one undo step, however many moves it had. Order matters:
// the history gets the step only after the save succeeded, so a change that was rolled back cannot
// be undone.
void PageCustomizationOverlay::finishGesture(const QString& id) {
  LayoutElement* e = find(id);
  auto before = stored_.find(id);
  if (!e || before == stored_.end()) return;
  const QRectF from = frameRectOf(before->second);
  const QRectF to = frameRectOf(*e);
  if (from == to) return;  // a press without a move
  const LayoutElement current = *e;
  if (!persistElement(current)) {
    applyFrame(id, from);
    return;
  }
  // An unchanged size means a move, for which two positions are enough. Anything else is stored as
  // a resize with both full frames, since dragging a top or left edge changes the position too.
  if (from.size() == to.size()) {
    history_->push(std::make_shared<page_layout::MoveElementCommand>(id, from.x(), from.y(), to.x(), to.y()));
  } else {
    history_->push(std::make_shared<page_layout::ResizeElementCommand>(id, from.x(), from.y(), from.width(),
                                                                       from.height(), to.x(), to.y(), to.width(),
                                                                       to.height()));
  }
  refreshHistoryButtons();
}

namespace {

// The frame a command leaves: before it (undo) or after it (redo).
std::optional<std::pair<QString, QRectF>> frameAfterCommand(const page_layout::LayoutCommand& command,
                                                     const QRectF& current, bool undoing) {
  if (const auto* move = dynamic_cast<const page_layout::MoveElementCommand*>(&command)) {
    const QPointF at = undoing ? QPointF(move->previousX, move->previousY) : QPointF(move->x, move->y);
    // A move command carries no size, so the current one is kept. A resize command below brings
    // its own.
    return std::pair{move->elementId, QRectF(at, current.size())};
  }
  if (const auto* resize = dynamic_cast<const page_layout::ResizeElementCommand*>(&command)) {
    return std::pair{resize->elementId,
                     undoing ? QRectF(resize->previousX, resize->previousY, resize->previousWidth, resize->previousHeight)
                             : QRectF(resize->x, resize->y, resize->width, resize->height)};
  }
  return std::nullopt;
}

}  // namespace

// The history steps back first and hands out the command; the frame is then applied and saved. If
// the save fails, both the frame and the history are put back, so screen, storage and history stay
// in agreement.
void PageCustomizationOverlay::undo() {
  page_layout::LayoutCommandPtr command = history_->undo();
  if (!command) return;
  LayoutElement* e = nullptr;
  QString id;
  if (const auto* move = dynamic_cast<const page_layout::MoveElementCommand*>(command.get())) id = move->elementId;
  if (const auto* resize = dynamic_cast<const page_layout::ResizeElementCommand*>(command.get())) id = resize->elementId;
  e = find(id);
  // The history has already moved at this point, so the buttons are refreshed even though no frame
  // changes.
  if (!e) {
    refreshHistoryButtons();
    return;
  }
  const QRectF was = frameRectOf(*e);
  const auto target = frameAfterCommand(*command, was, true);
  // The id is filled only for moves and resizes, the two kinds frameAfterCommand answers, so an
  // element found by it means that target has a value.
  applyFrame(id, target->second);
  if (!persistElement(*find(id))) {
    // If a frame had been moved from x 60 to 100, the undo showed 60 and this returns it to 100.
    applyFrame(id, was);
    (void)history_->redo();  // the step stays to undo
  }
  refreshHistoryButtons();
}

// The mirror of undo: it applies the frame the command led to, and after a failed save it steps
// the history back again.
void PageCustomizationOverlay::redo() {
  page_layout::LayoutCommandPtr command = history_->redo();
  if (!command) return;
  QString id;
  if (const auto* move = dynamic_cast<const page_layout::MoveElementCommand*>(command.get())) id = move->elementId;
  if (const auto* resize = dynamic_cast<const page_layout::ResizeElementCommand*>(command.get())) id = resize->elementId;
  LayoutElement* e = find(id);
  if (!e) {
    refreshHistoryButtons();
    return;
  }
  const QRectF was = frameRectOf(*e);
  const auto target = frameAfterCommand(*command, was, false);
  applyFrame(id, target->second);
  if (!persistElement(*find(id))) {
    applyFrame(id, was);
    (void)history_->undo();  // the step stays to redo
  }
  refreshHistoryButtons();
}

void PageCustomizationOverlay::refreshHistoryButtons() {
  // A page without a layout page has no toolbar, and so no buttons to update.
  if (!toolbar_) return;
  toolbar_->setUndoEnabled(history_->state().canUndo);
  toolbar_->setRedoEnabled(history_->state().canRedo);
}

}  // namespace tellwick::workspace
