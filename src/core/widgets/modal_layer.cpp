#include "core/widgets/modal_layer.h"

#include "core/router/back_navigation.h"
#include "core/theme/color_style.h"
#include "core/utils/responsive.h"
#include "core/widgets/icon_button.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tellwick {

namespace {

constexpr int kModalDrawerMaxWidth = 360;
constexpr int kModalDrawerEdgeGap = 56;
constexpr int kModalSheetMaxHeight = 480;
constexpr int kModalWindowMargin = 24;
constexpr double kModalDialogRadius = 28;
constexpr double kModalSheetRadius = 16;

// The control the pointer last pressed, until a key is typed: a control that
// takes no focus from a click (a tool button, a list's tile) leaves the focus
// on a page around it, and a layer that click opens gives the focus back to
// the control instead.
class PressedControl : public QObject {
 public:
  QWidget* control() const { return control_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* widget = qobject_cast<QWidget*>(watched);
      const auto stamp = static_cast<QMouseEvent*>(event)->timestamp();
      // An unhandled press travels on to the parents: the first receiver is the one pressed.
      if (widget && !(stamp == stamp_ && control_ && widget->isAncestorOf(control_))) {
        stamp_ = stamp;
        control_ = widget;
        while (control_ && !control_->isWindow() && !(control_->focusPolicy() & Qt::TabFocus)) {
          control_ = control_->parentWidget();
        }
        if (control_ && !(control_->focusPolicy() & Qt::TabFocus)) control_ = nullptr;
      }
    } else if (event->type() == QEvent::KeyPress) {
      control_ = nullptr;
    }
    return false;
  }

 private:
  QPointer<QWidget> control_;
  quint64 stamp_ = 0;
};

PressedControl& pressedControl() {
  // Lives as long as the application it listens to.
  static auto* tracker = [] {
    auto* made = new PressedControl;
    qApp->installEventFilter(made);
    return made;
  }();
  return *tracker;
}

// Listening from the start, so the click that opens the first layer is known.
void listenForPresses() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) pressedControl();
}
Q_COREAPP_STARTUP_FUNCTION(listenForPresses)

QPainterPath modalRoundedPath(const QRectF& r, double tl, double tr, double br, double bl) {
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

int modalContentHeight(QWidget* content, int width) {
  return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
}

}  // namespace

// The card the content sits on, with the placement's rounded corners.
class ModalLayer::Panel : public QWidget {
 public:
  explicit Panel(ModalLayer* layer) : QWidget(layer), layer_(layer) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
  }

  void setContent(QWidget* content) { static_cast<QVBoxLayout*>(layout())->addWidget(content); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!layer_->panelPainted_) return;
    const ColorScheme s = layer_->theme_.colorScheme.resolved();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool eink = layer_->theme_.extension.isEink;
    // An e-ink card needs an edge to be seen: no shadows, no backdrop.
    const QRectF r = eink ? QRectF(rect()).adjusted(1, 1, -1, -1) : QRectF(rect());
    QPainterPath path;
    switch (layer_->placement_) {
      case Placement::center:
        path = modalRoundedPath(r, kModalDialogRadius, kModalDialogRadius, kModalDialogRadius, kModalDialogRadius);
        break;
      case Placement::bottom: path = modalRoundedPath(r, kModalSheetRadius, kModalSheetRadius, 0, 0); break;
      case Placement::start: path = modalRoundedPath(r, 0, kModalSheetRadius, kModalSheetRadius, 0); break;
      case Placement::anchored: path.addRoundedRect(r, kModalSheetRadius, kModalSheetRadius); break;
    }
    painter.fillPath(path, layer_->placement_ == Placement::center ? s.surfaceContainerHigh : s.surfaceContainerLow);
    if (eink) {
      painter.setPen(QPen(s.outline, 2));
      painter.drawPath(path);
    }
  }
  // Presses on the card are the card's own, never the backdrop's.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }

 private:
  ModalLayer* layer_;
};

ModalLayer::ModalLayer(QWidget* context, QWidget* content, Placement placement, const ThemeData& theme)
    : QWidget(context ? context->window() : nullptr),
      placement_(placement),
      theme_(theme),
      window_(context ? context->window() : nullptr) {
  setObjectName(QStringLiteral("modalLayer"));
  setProperty(kModalLayerProperty, true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_NoSystemBackground);
  panel_ = new Panel(this);
  previousFocus_ = QApplication::focusWidget();
  // Opened while another window had the keys (a file dialog just closed):
  // what had them last in this window.
  if (window_ && (!previousFocus_ || previousFocus_->window() != window_)) previousFocus_ = window_->focusWidget();
  // Opened by a click on a control that left the focus on what holds it (or nowhere).
  if (QWidget* opener = pressedControl().control();
      opener && opener->window() == window_ && opener->isVisible() &&
      (!previousFocus_ || (previousFocus_ != opener && previousFocus_->isAncestorOf(opener)))) {
    previousFocus_ = opener;
  }
  hide();
  if (content) {
    setContent(content);
    open();
  }
}

ModalLayer::~ModalLayer() {
  if (qApp) qApp->removeEventFilter(this);
}

void ModalLayer::setContent(QWidget* content) {
  content_ = content;
  // Read out as what it holds ("Assign Tags"), not as a nameless pane.
  if (accessibleName().isEmpty()) setAccessibleName(content->accessibleName());
  content->setParent(panel_, Qt::Widget);
  panel_->setContent(content);
  content->installEventFilter(this);
}

void ModalLayer::open() {
  if (opened_ || !content_) return;
  opened_ = true;
  if (window_) window_->installEventFilter(this);
  qApp->installEventFilter(this);
  place();
  show();
  raise();
  content_->show();
  focusFirst();
}

QWidget* ModalLayer::panel() const { return panel_; }

QRect ModalLayer::panelGeometry() const { return panel_->geometry(); }

void ModalLayer::setSizedByContent(bool byContent) {
  sizedByContent_ = byContent;
  place();
}

void ModalLayer::setPanelPainted(bool painted) {
  panelPainted_ = painted;
  panel_->update();
}

void ModalLayer::setSheetSize(int maxWidth, double fraction, double maxFraction) {
  sheetMaxWidth_ = maxWidth;
  sheetFraction_ = fraction;
  sheetMaxFraction_ = maxFraction;
  place();
}

void ModalLayer::setAnchoredRect(const QRect& rect) {
  anchoredRect_ = rect;
  place();
}

void ModalLayer::setBackdropDimmed(bool dimmed) {
  backdropDimmed_ = dimmed;
  update();
}

void ModalLayer::setDismissGuard(std::function<bool()> mayDismiss) { mayDismiss_ = std::move(mayDismiss); }

ModalLayer* ModalLayer::openOver(const QWidget* widget) {
  if (!widget || !widget->window()) return nullptr;
  for (ModalLayer* layer : widget->window()->findChildren<ModalLayer*>()) {
    if (layer->isVisible() && !layer->isFinished()) return layer;
  }
  return nullptr;
}

void ModalLayer::place() {
  if (!window_ || !content_) return;
  setGeometry(window_->rect());
  const int w = width();
  const int h = height();
  QSize size;
  QPoint at;
  switch (placement_) {
    case Placement::center: {
      int minW = content_->minimumWidth();
      int maxW = std::min(content_->maximumWidth(), w - 2 * kModalWindowMargin);
      if (!sizedByContent_) {
        const DialogWidthConstraints limits = dialogConstraintsForWindowWidth(w);
        minW = static_cast<int>(limits.minWidth);
        maxW = static_cast<int>(limits.maxWidth);
      }
      maxW = std::max(minW, maxW);
      const int wanted = content_->sizeHint().expandedTo(content_->minimumSizeHint()).width();
      const int panelW = std::min(std::clamp(wanted, minW, maxW), sizedByContent_ ? maxW : w);
      const int maxH = std::min(content_->maximumHeight(), h - 2 * kModalWindowMargin);
      const int panelH = std::clamp(modalContentHeight(content_, panelW), std::min(content_->minimumHeight(), maxH),
                                    std::max(0, maxH));
      size = QSize(panelW, panelH);
      at = QPoint((w - panelW) / 2, (h - panelH) / 2);
      break;
    }
    case Placement::bottom: {
      const int maxW =
          sheetMaxWidth_ > 0 ? sheetMaxWidth_ : static_cast<int>(dialogConstraintsForWindowWidth(w).maxWidth);
      const int panelW = std::min(w, maxW);
      int panelH = 0;
      if (sheetFraction_ > 0) {
        panelH = qRound(h * sheetFraction_);
      } else {
        const int cap = sheetMaxFraction_ > 0 ? static_cast<int>(h * sheetMaxFraction_) : kModalSheetMaxHeight;
        panelH = std::min({modalContentHeight(content_, panelW), cap, h});
      }
      size = QSize(panelW, panelH);
      at = QPoint((w - panelW) / 2, h - panelH);
      break;
    }
    case Placement::start: {
      const int panelW = std::max(0, std::min(kModalDrawerMaxWidth, w - kModalDrawerEdgeGap));
      size = QSize(panelW, h);
      at = QPoint(0, 0);
      break;
    }
    case Placement::anchored:
      size = anchoredRect_.size();
      at = anchoredRect_.topLeft();
      break;
  }
  panel_->setGeometry(QRect(at, size));
  update();
}

void ModalLayer::finish() {
  if (finished_) return;
  finished_ = true;
  qApp->removeEventFilter(this);
  if (window_) window_->removeEventFilter(this);
  hide();
  // Hiding the card hands the focus on as if by Tab; give it back instead.
  if (previousFocus_ && previousFocus_->isVisible()) {
    handFocusTo(previousFocus_);
  } else if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
    focused->clearFocus();
  }
  emit finished();
  deleteLater();
}

void ModalLayer::dismiss() {
  if (finished_) return;
  emit dismissed();
  finish();
}

void ModalLayer::focusFirst() {
  if (!content_) return;
  const auto children = content_->findChildren<QWidget*>();
  // An explicitly focused child (a dialog's "Cancel") wins; otherwise the first that takes focus.
  for (QWidget* child : children) {
    if (child->property("initialFocus").toBool() && child->isVisibleTo(this)) {
      child->setFocus(Qt::PopupFocusReason);
      return;
    }
  }
  for (QWidget* child : children) {
    if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && child->isVisibleTo(this)) {
      child->setFocus(Qt::PopupFocusReason);
      return;
    }
  }
  setFocus(Qt::PopupFocusReason);
}

bool ModalLayer::wrapTab(QWidget* focused, bool forward) {
  if (!content_ || !focused || focused != QApplication::focusWidget() || !isAncestorOf(focused)) return false;
  // A text box that types Tab keeps it.
  if (const QVariant types = focused->property("tabChangesFocus"); types.isValid() && !types.toBool()) return false;
  QList<QWidget*> stops;
  int guard = 0;
  for (QWidget* w = content_->nextInFocusChain(); w && w != content_ && guard < 10000; w = w->nextInFocusChain(), ++guard) {
    if (content_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this) &&
        !w->focusProxy()) {
      stops << w;
    }
  }
  if (stops.isEmpty()) return false;
  // Only at the ends: within the card the window's own order holds.
  QWidget* const edge = forward ? stops.last() : stops.first();
  if (focused != edge) return false;
  QWidget* const next = forward ? stops.first() : stops.last();
  if (QWidget* window = next->window()) window->setAttribute(Qt::WA_KeyboardFocusChange);
  next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  next->update();
  return true;
}

QPushButton* ModalLayer::enterButton(const QLineEdit* field) const {
  if (!content_ || !content_->isAncestorOf(field)) return nullptr;
  // A field inside a combo or spin box is that control's, not one of its own.
  const auto ownField = [](const QLineEdit* edit) {
    const QWidget* parent = edit->parentWidget();
    return !qobject_cast<const QComboBox*>(parent) && !qobject_cast<const QAbstractSpinBox*>(parent) &&
           edit->isVisible() && edit->isEnabled() && !edit->isReadOnly();
  };
  if (!ownField(field)) return nullptr;
  const auto fields = content_->findChildren<QLineEdit*>();
  if (std::count_if(fields.begin(), fields.end(), ownField) != 1) return nullptr;
  // The default button, else the one filled button of the action row.
  QPushButton* filled = nullptr;
  int filledCount = 0;
  for (QPushButton* button : content_->findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;
    if (button->isDefault()) return button;
    if (button->property("variant").toString() == QLatin1String("filled")) {
      filled = button;
      ++filledCount;
    }
  }
  return filledCount == 1 ? filled : nullptr;
}

bool ModalLayer::eventFilter(QObject* watched, QEvent* event) {
  if (finished_) return false;
  if (event->type() == QEvent::KeyPress) {
    // Enter in a one-field dialog presses its default button, and only that
    // (a field's own Enter handling would submit a second time).
    auto* key = static_cast<QKeyEvent*>(event);
    auto* field = qobject_cast<QLineEdit*>(watched);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    if (field && enter && mods == Qt::NoModifier) {
      if (QPushButton* button = enterButton(field); button && button->isEnabled()) {
        button->click();
        return true;
      }
    }
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (tab && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        wrapTab(qobject_cast<QWidget*>(watched), key->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier))) {
      return true;
    }
  }
  if (watched == window_ && event->type() == QEvent::Resize) {
    place();
  } else if (watched == content_ && event->type() == QEvent::LayoutRequest) {
    place();
  } else if (event->type() == QEvent::FocusIn) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Focus stays inside the layer while it is up, unless it went into a
    // layer opened over this one (a dialog over a dialog).
    if (widget && widget != this && widget->window() == window_ && !isAncestorOf(widget) && isVisible() &&
        !isInLayerAbove(widget)) {
      QMetaObject::invokeMethod(this, [this] { if (!finished_ && content_) focusFirst(); }, Qt::QueuedConnection);
    }
  }
  return false;
}

bool ModalLayer::isInLayerAbove(const QWidget* widget) const {
  const QWidget* parent = parentWidget();
  if (!parent) return false;
  const QObjectList& siblings = parent->children();
  const qsizetype mine = siblings.indexOf(const_cast<ModalLayer*>(this));
  for (const QWidget* at = widget; at; at = at->parentWidget()) {
    const auto* layer = qobject_cast<const ModalLayer*>(at);
    if (layer && layer != this && !layer->isFinished() && layer->parentWidget() == parent) {
      // raise() puts a layer last among its siblings.
      return siblings.indexOf(const_cast<ModalLayer*>(layer)) > mine;
    }
  }
  return false;
}

void ModalLayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ColorScheme s = theme_.colorScheme.resolved();
  const bool eink = theme_.extension.isEink;
  if (backdropDimmed_) painter.fillRect(rect(), withOpacity(s.scrim, eink ? 0.0 : 0.32));
  if (eink || placement_ != Placement::center) return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF card = panel_->geometry();
  for (int i = 6; i >= 1; --i) {
    painter.setBrush(withOpacity(s.shadow, 0.035));
    painter.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), kModalDialogRadius + i, kModalDialogRadius + i);
  }
}

void ModalLayer::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (panel_->geometry().contains(event->position().toPoint())) return;
  if (mayDismiss_ && !mayDismiss_()) return;
  dismiss();
}

void ModalLayer::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    dismiss();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace tellwick
