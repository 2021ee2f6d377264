/*
 * Lays a child widget over the whole window, with the content on a rounded panel, and keeps focus
 * there until it is finished. The constructor places, shows, raises and focuses the layer in one
 * go; place runs again when the window resizes. A press on the scrim or Escape goes through
 * dismiss into finish, while callers may call finish directly. The finished_ flag guards both, so
 * the signals go out at most once. Geometry, corner shape and panel colour all follow from
 * placement_.
 */
#include "features/projects/presentation/shell/modal_overlay.h"

#include "core/router/back_navigation.h"
#include "core/utils/responsive.h"
#include "features/projects/presentation/shell/shell_style.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace tellwick::projects {

namespace {

constexpr int kDrawerMaxWidth = 360;
constexpr int kDrawerEdgeGap = 56;
constexpr int kSheetMaxHeight = 480;
constexpr int kDialogWindowMargin = 24;

// Traces the outline clockwise from the top left. Each arc sits in a box of twice its radius and
// sweeps -90 degrees, which is clockwise in Qt. In a panel 360 wide with tr = 16, the top edge
// stops at x = 344 and the arc's box spans 328 to 360. A radius of 0 gives an empty box, so that
// corner stays square.
QPainterPath roundedPath(const QRectF& r, double tl, double tr, double br, double bl) {
  QPainterPath path;
  path.moveTo(r.left() + tl, r.top());
  path.lineTo(r.right() - tr, r.top());
  path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  path.lineTo(r.right(), r.bottom() - br);
  path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(r.left() + bl, r.bottom());
  path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(r.left(), r.top() + tl);
  path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  path.closeSubpath();
  return path;
}

}  // namespace

// The surface the content sits on, with the placement's rounded corners.
class ModalOverlay::Panel : public QWidget {
 public:
  Panel(ModalOverlay* overlay, QWidget* content) : QWidget(overlay), overlay_(overlay) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout reparents content to the panel, so it is deleted together with the overlay.
    layout->addWidget(content);
    setAttribute(Qt::WA_StyledBackground, false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme s = schemeOf(overlay_->theme_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath path;
    switch (overlay_->placement_) {
      case Placement::center: path = roundedPath(r, 28, 28, 28, 28); break;
      case Placement::bottom: path = roundedPath(r, 16, 16, 0, 0); break;
      case Placement::start: path = roundedPath(r, 0, 16, 16, 0); break;
    }
    const QColor fill = overlay_->placement_ == Placement::center ? s.surfaceContainerHigh : s.surfaceContainerLow;
    // Only the path is filled, so the scrim shows through outside the rounded corners.
    painter.fillPath(path, fill);
    // Without shadows and scrims an e-ink panel needs an edge to be seen.
    if (overlay_->theme_.extension.isEink) {
      painter.setPen(QPen(s.outline, 1));
      painter.drawPath(path);
    }
  }

 private:
  ModalOverlay* overlay_;
};

ModalOverlay::ModalOverlay(QWidget* context, QWidget* content, Placement placement, const ThemeData& theme)
    : QWidget(context ? context->window() : nullptr),
      placement_(placement),
      theme_(theme),
      window_(context ? context->window() : nullptr),
      content_(content) {
  setObjectName(QStringLiteral("modalOverlay"));
  setProperty(kModalLayerProperty, true);
  // The layer must be able to hold focus itself: focusFirst falls back to it when the content has
  // nothing to focus, and Escape still arrives.
  setFocusPolicy(Qt::StrongFocus);
  panel_ = new Panel(this, content);
  // Has to be read before focusFirst moves the focus, as finish gives it back to this widget.
  previousFocus_ = QApplication::focusWidget();
  if (window_) window_->installEventFilter(this);
  qApp->installEventFilter(this);
  place();
  show();
  raise();
  focusFirst();
}

ModalOverlay::~ModalOverlay() {
  if (qApp) qApp->removeEventFilter(this);
}

QRect ModalOverlay::panelGeometry() const { return panel_->geometry(); }

void ModalOverlay::place() {
  if (!window_) return;
  setGeometry(window_->rect());
  const int w = width();
  const int h = height();
  QSize size;
  QPoint at;
  switch (placement_) {
    case Placement::center: {
      const DialogWidthConstraints limits = dialogConstraintsForWindowWidth(w);
      const int minW = static_cast<int>(limits.minWidth);
      // std::clamp needs its lower bound not to exceed the upper one. The outer min then lets a
      // window narrower than the minimum win.
      const int maxW = std::max(minW, static_cast<int>(limits.maxWidth));
      const int panelW = std::min(std::clamp(content_->sizeHint().width(), minW, maxW), w);
      const int wanted = content_->hasHeightForWidth() ? content_->heightForWidth(panelW)
                                                       : content_->sizeHint().height();
      // Keeps 24 pixels free above and below: a window 600 high allows at most 552. Below 48 the
      // limit is 0, not negative.
      const int panelH = std::min(wanted, std::max(0, h - 2 * kDialogWindowMargin));
      size = QSize(panelW, panelH);
      at = QPoint((w - panelW) / 2, (h - panelH) / 2);
      break;
    }
    case Placement::bottom: {
      const int maxW = static_cast<int>(dialogConstraintsForWindowWidth(w).maxWidth);
      const int panelW = std::min(w, maxW);
      const int wanted = content_->hasHeightForWidth() ? content_->heightForWidth(panelW)
                                                       : content_->sizeHint().height();
      const int panelH = std::min({wanted, kSheetMaxHeight, h});
      size = QSize(panelW, panelH);
      at = QPoint((w - panelW) / 2, h - panelH);
      break;
    }
    case Placement::start: {
      // A strip of 56 pixels stays free for a dismissing press: a window 400 wide gives a drawer
      // of 344, one of 1000 gives 360.
      const int panelW = std::max(0, std::min(kDrawerMaxWidth, w - kDrawerEdgeGap));
      size = QSize(panelW, h);
      at = QPoint(0, 0);
      break;
    }
  }
  panel_->setGeometry(QRect(at, size));
}

void ModalOverlay::finish() {
  if (finished_) return;
  finished_ = true;
  qApp->removeEventFilter(this);
  if (window_) window_->removeEventFilter(this);
  // Hiding makes Qt move focus out of the layer, so the old focus is restored after it. The
  // pointer is null if that widget has been deleted meanwhile.
  hide();
  if (previousFocus_ && previousFocus_->isVisible()) previousFocus_->setFocus(Qt::OtherFocusReason);
  emit finished();
  deleteLater();
}

void ModalOverlay::dismiss() {
  if (finished_) return;
  // A slot may call finish here already; the call below then returns at once.
  emit dismissed();
  finish();
}

void ModalOverlay::focusFirst() {
  QWidget* first = content_;
  const auto children = content_->findChildren<QWidget*>();
  // An explicitly focused child (a dialog's "Cancel") wins; otherwise the first that takes focus.
  for (QWidget* child : children) {
    if (child->property("initialFocus").toBool() && child->isVisibleTo(this)) {
      child->setFocus(Qt::PopupFocusReason);
      return;
    }
  }
  // Goes in object tree order, not tab order. If nothing qualifies, first still equals content_,
  // which stands for "none found".
  for (QWidget* child : children) {
    if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && child->isVisibleTo(this)) {
      first = child;
      break;
    }
  }
  if (first == content_) {
    setFocus(Qt::PopupFocusReason);
  } else {
    first->setFocus(Qt::PopupFocusReason);
  }
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (finished_) return false;
  if (watched == window_ && event->type() == QEvent::Resize) {
    place();
    return false;
  }
  if (event->type() == QEvent::FocusIn) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Focus stays inside the layer while it is up.
    if (widget && widget != this && widget->window() == window_ && !isAncestorOf(widget) && isVisible()) {
      // Queued so that focus is not moved again while Qt is still delivering this change. The
      // layer may finish in between, hence the second check.
      QMetaObject::invokeMethod(this, [this] { if (!finished_) focusFirst(); }, Qt::QueuedConnection);
    }
  }
  return false;
}

void ModalOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor scrim = schemeOf(theme_).scrim;
  scrim.setAlphaF(theme_.extension.isEink ? 0.0 : 0.32);
  painter.fillRect(rect(), scrim);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
  // Presses that the content ignores bubble up to here too, so being outside the panel has to be
  // tested.
  if (!panel_->geometry().contains(event->position().toPoint())) {
    dismiss();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void ModalOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace tellwick::projects
