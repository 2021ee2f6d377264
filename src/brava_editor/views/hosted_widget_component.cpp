/*
 * Hosts a real widget as a document block: `update` puts the content into a frame, measures it and
 * reports the area to repaint. A view model that differs from the last one rebuilds the content,
 * while one that differs only in its selection just recolours the tint. The order inside `update`
 * matters, because the height is read from whatever content the frame holds by then. A palette
 * change takes a detour: the frame's event filter queues a call that forgets the last view model
 * and asks for an update, and that update builds again.
 */
#include "brava_editor/views/hosted_widget_component.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace tellwick::editor {

// `parent` must not be null. The tint sits outside the parent's layout, so it follows the parent's
// size through the event filter instead.
HostedSelectionTint::HostedSelectionTint(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  parent->installEventFilter(this);
  setGeometry(parent->rect());
  hide();
}

void HostedSelectionTint::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  setVisible(color_.alpha() > 0);
  if (isVisible()) raise();
  update();
}

bool HostedSelectionTint::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // Children added later stay under the tint.
  if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible()) raise();
  // False lets the parent still handle its own resize and child events.
  return false;
}

void HostedSelectionTint::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), color_);
}

// Hears the application's palette change on the frame.
class HostedWidgetComponent::LookWatch final : public QObject {
 public:
  // Being a child of the frame, the watch goes with it. The component deletes the frame in its
  // destructor, so the reference does not outlive its target.
  LookWatch(HostedWidgetComponent& component, QWidget* frame) : QObject(frame), component_(component) {
    frame->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::PaletteChange) component_.lookChanged();
    return false;
  }

 private:
  HostedWidgetComponent& component_;
};

void HostedWidgetComponent::lookChanged() {
  // A new parent's palette is no new look.
  if (rebuildQueued_ || !frame_ || QApplication::palette().cacheKey() == builtWithPalette_) return;
  // Several palette events can arrive before the timer fires; the flag folds them into one
  // rebuild. The frame is the timer's context, so the call is dropped if the frame is gone by
  // then.
  rebuildQueued_ = true;
  // After the change has reached every widget: the content goes then.
  QTimer::singleShot(0, frame_, [this] {
    rebuildQueued_ = false;
    // Without a last view model, `update` cannot take the selection-only path, so even an equal
    // view model builds new content.
    lastViewModel_.reset();
    if (onNeedsUpdate) onNeedsUpdate();
  });
}

HostedWidgetComponent::HostedWidgetComponent(QString componentKey) : LayoutComponent(std::move(componentKey)) {}

HostedWidgetComponent::~HostedWidgetComponent() {
  // The view may have gone first and taken the frame with it.
  delete frame_.data();
}

QColor HostedWidgetComponent::selectionTint() const {
  if (!box_.isSelected()) return Qt::transparent;
  QColor tint = box_.color();
  tint.setAlphaF(kSelectionTintAlpha);
  return tint;
}

QRectF HostedWidgetComponent::update(const SingleColumnLayoutComponentViewModel& viewModel, double width) {
  const QSizeF before = box_.size();
  if (!frame_) {
    frame_ = new QWidget();
    frame_->setObjectName(QStringLiteral("hostedBlock"));
    frame_->setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(frame_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tint_ = new HostedSelectionTint(frame_);
    new LookWatch(*this, frame_);
    frame_->hide();
  }
  bool changed = false;
  // The selection is styled onto a copy: compare without it.
  if (!content_ || !lastViewModel_ || !lastViewModel_->equals(viewModel)) {
    const auto* mixin = dynamic_cast<const SelectionAwareViewModelMixin*>(&viewModel);
    const auto* lastMixin = dynamic_cast<const SelectionAwareViewModelMixin*>(lastViewModel_.get());
    bool onlySelection = false;
    if (content_ && mixin && lastMixin) {
      // Give a copy of the new view model the old selection and compare again. If it now equals
      // the last one, only the selection moved, and the widget keeps its state, such as focus or
      // typed text.
      MutableComponentViewModelPtr probe = viewModel.copy();
      auto* probeMixin = dynamic_cast<SelectionAwareViewModelMixin*>(probe.get());
      probeMixin->selection = lastMixin->selection;
      probeMixin->selectionColor = lastMixin->selectionColor;
      onlySelection = lastViewModel_->equals(*probe);
    }
    if (!onlySelection) {
      // When `buildWidget` gives null, the block gets height 0 and the next update tries to build
      // again.
      delete content_.data();
      content_ = buildWidget(viewModel);
      builtWithPalette_ = QApplication::palette().cacheKey();
      ++builds_;
      if (content_) {
        content_->setParent(frame_);
        static_cast<QVBoxLayout*>(frame_->layout())->addWidget(content_);
        // A child put into a frame already on show stays hidden until shown.
        content_->show();
      }
      changed = true;
    }
    lastViewModel_ = viewModel.copy();
  }
  if (const auto* mixin = dynamic_cast<const SelectionAwareViewModelMixin*>(&viewModel)) {
    // `take` stands first so that it runs even when `changed` is already true; the other way
    // round, `||` would skip it.
    changed = box_.take(*mixin, viewModel.opacity) || changed;
  }
  tint_->setColor(selectionTint());
  if (viewModel.opacity < 1.0) {
    if (!opacityEffect_) {
      opacityEffect_ = new QGraphicsOpacityEffect(frame_);
      frame_->setGraphicsEffect(opacityEffect_);
    }
    opacityEffect_->setOpacity(viewModel.opacity);
  } else if (opacityEffect_) {
    // Qt deletes the installed effect here, so the raw pointer has to be cleared with it.
    frame_->setGraphicsEffect(nullptr);
    opacityEffect_ = nullptr;
  }
  // `width_` starts at -1, so the first real width is measured.
  if (changed || width != width_) {
    width_ = width;
    // Widgets have whole-pixel widths: at 420.7 the content is measured at 420, while the box
    // keeps 420.7.
    const int w = static_cast<int>(std::floor(std::max(0.0, width)));
    int height = 0;
    if (content_) {
      // Applies pending layout work first, so the height belongs to the content just added.
      frame_->layout()->activate();
      height = frame_->hasHeightForWidth() ? frame_->heightForWidth(w) : frame_->sizeHint().height();
    }
    box_.setSize(QSizeF(width, std::max(0, height)));
  }
  // Covers both sizes, so a block shrinking from 120 to 80 high also repaints the 40 it gave up.
  // An empty rectangle means that nothing changed.
  if (changed || before != box_.size()) return QRectF(QPointF(0, 0), box_.size()).united(QRectF(QPointF(0, 0), before));
  return {};
}

QWidget* HostedWidgetComponent::hostedWidget(QWidget* host) {
  (void)host;
  return frame_;
}

}  // namespace tellwick::editor
