#include "features/editor/presentation/widgets/quick_reference_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace tellwick::editing {

QuickReferenceOverlay::QuickReferenceOverlay(std::shared_ptr<QuickReferenceCubit> cubit, ContentFactory content,
                                             QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), contentFactory_(std::move(content)) {
  QPointer<QuickReferenceOverlay> self(this);
  subscription_ = cubit_->stream().listen([self](const QuickReferenceState& state) {
    if (self) self->onState(state);
  });
  onState(cubit_->state());
}

QuickReferenceOverlay::~QuickReferenceOverlay() = default;

void QuickReferenceOverlay::setContent(QWidget* content) {
  if (content_ == content) return;
  delete content_;
  content_ = content;
  if (!content_) return;
  content_->setParent(this);
  content_->setGeometry(rect());
  content_->lower();
  content_->show();
}

QuickReferencePanel* QuickReferenceOverlay::panel(const std::string& id) const {
  auto found = panels_.find(id);
  return found == panels_.end() ? nullptr : found->second;
}

void QuickReferenceOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (content_) content_->setGeometry(rect());
}

void QuickReferenceOverlay::onState(const QuickReferenceState& state) {
  // Closed panels go later in the event loop: the close button that asked
  // is still inside its own signal.
  for (auto it = panels_.begin(); it != panels_.end();) {
    const bool open = std::any_of(state.panels.begin(), state.panels.end(),
                                  [&](const QuickReferenceDescriptor& p) { return p.id == it->first; });
    if (open) {
      ++it;
      continue;
    }
    it->second->hide();
    it->second->deleteLater();
    it = panels_.erase(it);
  }
  std::vector<const QuickReferenceDescriptor*> byOrder;
  for (const QuickReferenceDescriptor& descriptor : state.panels) {
    QuickReferencePanel*& shown = panels_[descriptor.id];
    if (!shown) {
      QWidget* body = contentFactory_ ? contentFactory_(descriptor, nullptr) : new QWidget;
      shown = new QuickReferencePanel(*cubit_, descriptor, body, this);
      shown->show();
    }
    shown->apply(descriptor);
    byOrder.push_back(&descriptor);
  }
  std::stable_sort(byOrder.begin(), byOrder.end(), [](auto* a, auto* b) { return a->zOrder < b->zOrder; });
  for (const QuickReferenceDescriptor* descriptor : byOrder) panels_[descriptor->id]->raise();
}

QuickReferencePanel::QuickReferencePanel(QuickReferenceCubit& cubit, const QuickReferenceDescriptor& descriptor,
                                         QWidget* body, QWidget* parent)
    : QWidget(parent),
      cubit_(cubit),
      id_(descriptor.id),
      bar_(new QWidget(this)),
      title_(new QLabel(descriptor.title, bar_)),
      lock_(new QToolButton(bar_)),
      close_(new QToolButton(bar_)),
      body_(body),
      grip_(new QWidget(this)) {
  setAttribute(Qt::WA_StyledBackground);
  setObjectName(QStringLiteral("quickReferencePanel"));
  setStyleSheet(QStringLiteral("#quickReferencePanel { border: 1px solid palette(mid); background: palette(base); }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  auto* barRow = new QHBoxLayout(bar_);
  barRow->setContentsMargins(8, 2, 2, 2);
  bar_->setCursor(Qt::SizeAllCursor);
  bar_->setAutoFillBackground(true);
  bar_->setBackgroundRole(QPalette::AlternateBase);
  close_->setText(QStringLiteral("✕"));
  close_->setToolTip(tr("Close"));
  barRow->addWidget(title_, 1);
  barRow->addWidget(lock_);
  barRow->addWidget(close_);
  column->addWidget(bar_);
  body_->setParent(this);
  column->addWidget(body_, 1);
  grip_->setFixedSize(14, 14);
  grip_->setCursor(Qt::SizeFDiagCursor);
  grip_->setToolTip(tr("Resize"));
  bar_->installEventFilter(this);
  grip_->installEventFilter(this);
  body_->installEventFilter(this);

  const std::string id = id_;
  connect(close_, &QToolButton::clicked, this, [this, id] { cubit_.closePanel(id); });
  connect(lock_, &QToolButton::clicked, this, [this, id] { cubit_.toggleEditable(id); });
  apply(descriptor);
}

void QuickReferencePanel::apply(const QuickReferenceDescriptor& descriptor) {
  setGeometry(QRectF(descriptor.position, descriptor.size).toRect());
  lock_->setText(descriptor.isEditable ? QStringLiteral("🔓") : QStringLiteral("🔒"));
  lock_->setToolTip(descriptor.isEditable ? tr("Editable") : tr("Read-only"));
  grip_->move(width() - grip_->width(), height() - grip_->height());
  grip_->raise();
}

void QuickReferencePanel::mousePressEvent(QMouseEvent* event) {
  cubit_.bringToFront(id_);
  QWidget::mousePressEvent(event);
}

bool QuickReferencePanel::eventFilter(QObject* watched, QEvent* event) {
  auto* mouse = dynamic_cast<QMouseEvent*>(event);
  if (!mouse) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
    cubit_.bringToFront(id_);
    pressGlobal_ = mouse->globalPosition();
    startPosition_ = pos();
    startSize_ = size();
    return watched == bar_ || watched == grip_;
  }
  if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
    const QPointF delta = mouse->globalPosition() - pressGlobal_;
    if (watched == bar_) {
      cubit_.movePanel(id_, startPosition_ + delta);
      return true;
    }
    if (watched == grip_) {
      cubit_.resizePanel(id_, QSizeF(startSize_.width() + delta.x(), startSize_.height() + delta.y()));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tellwick::editing
