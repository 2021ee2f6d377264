#include "features/binder/presentation/binder_tree_list.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEasingCurve>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <map>

#include "core/utils/document_icons.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::binder {

namespace {

constexpr int kIndentStep = 16;
constexpr int kIndentBase = 8;
constexpr int kExpanderWidth = 18;
constexpr int kIconSize = 18;
constexpr int kTooltipDelayMs = 500;
constexpr int kRevealMs = 180;
constexpr double kRevealAlignment = 0.4;

QColor binderWithAlpha(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QColor binderArgb(std::uint32_t value) { return QColor::fromRgba(value); }

int binderRowIndent(int depth) { return kIndentStep * depth + kIndentBase; }

// One row of the list, as a button for screen readers.
class BinderRowAccessible : public QAccessibleInterface {
 public:
  BinderRowAccessible(BinderTreeList* list, std::string documentId) : list_(list), documentId_(std::move(documentId)) {}

  bool isValid() const override { return list_ && index() >= 0; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return list_ ? QAccessible::queryAccessibleInterface(list_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    const int i = index();
    if (i < 0) return {};
    if (t == QAccessible::Name) return list_->accessibleName(i);
    if (t == QAccessible::Description) return rowAccessibleHint(list_->rows()[static_cast<std::size_t>(i)].document());
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const int i = index();
    if (i < 0) return {};
    const QRect r = list_->rowRect(i);
    return QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State s;
    const int i = index();
    if (i < 0) {
      s.invalid = true;
      return s;
    }
    s.focusable = true;
    s.selectable = true;
    s.selected = list_->isOpenRow(i);
    s.focused = list_->isFocusedRow(i);
    return s;
  }

 private:
  int index() const { return list_ ? list_->rowIndexOf(documentId_) : -1; }

  QPointer<BinderTreeList> list_;
  std::string documentId_;
};

// The list itself: "Binder document list", whose children are the rows.
class BinderListAccessible : public QAccessibleWidget {
 public:
  explicit BinderListAccessible(BinderTreeList* list) : QAccessibleWidget(list, QAccessible::List) {}
  ~BinderListAccessible() override {
    for (const auto& [id, interfaceId] : rows_) QAccessible::deleteAccessibleInterface(interfaceId);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QStringLiteral("Binder document list");
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return static_cast<int>(list()->rows().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto& rows = list()->rows();
    if (index < 0 || index >= static_cast<int>(rows.size())) return nullptr;
    const std::string& id = rows[static_cast<std::size_t>(index)].document().id;
    auto found = rows_.find(id);
    if (found != rows_.end()) {
      if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second)) return known;
    }
    auto* made = new BinderRowAccessible(list(), id);
    rows_[id] = QAccessible::registerAccessibleInterface(made);
    return made;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i) {
      if (this->child(i) == child) return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = list()->viewport()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i) {
      if (list()->rowRect(i).contains(local)) return child(i);
    }
    return nullptr;
  }

 private:
  BinderTreeList* list() const { return static_cast<BinderTreeList*>(widget()); }
  mutable std::map<std::string, QAccessible::Id> rows_;
};

QAccessibleInterface* binderListAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("tellwick::binder::BinderTreeList") && object && object->isWidgetType()) {
    return new BinderListAccessible(static_cast<BinderTreeList*>(object));
  }
  return nullptr;
}

}  // namespace

BinderTreeList::BinderTreeList(const ThemeData& theme, BinderTreeCallbacks callbacks, QWidget* parent)
    : QAbstractScrollArea(parent), theme_(theme), callbacks_(std::move(callbacks)) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(binderListAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  tooltipTimer_.setSingleShot(true);
  tooltipTimer_.setInterval(kTooltipDelayMs);
  connect(&tooltipTimer_, &QTimer::timeout, this, [this] {
    if (hoverIndex_ < 0 || hoverIndex_ >= static_cast<int>(rows_.size()) || drag_.active) return;
    const DocumentEntity& hovered = rows_[static_cast<std::size_t>(hoverIndex_)].document();
    if (moreButtonRect(hoverIndex_).contains(hoverPos_)) {
      QToolTip::showText(viewport()->mapToGlobal(hoverPos_),
                         QStringLiteral("More actions for ") + QString::fromStdString(hovered.title), viewport(),
                         moreButtonRect(hoverIndex_));
      return;
    }
    QToolTip::showText(viewport()->mapToGlobal(hoverPos_), rowTooltip(hovered), viewport(), rowRect(hoverIndex_));
  });
}

BinderTreeList::~BinderTreeList() = default;

void BinderTreeList::setContent(Content content) {
  content_ = std::move(content);
  rows_ = visibleBinderRows(content_.tree);
  if (drag_.active && rowIndexOf(drag_.sourceId) < 0) drag_ = Drag{};
  updateScrollRange();
  viewport()->update();
}

void BinderTreeList::setStatusLabels(const StatusLabelState& state) {
  statusLabels_ = state;
  viewport()->update();
}

void BinderTreeList::setTheme(const ThemeData& theme) {
  theme_ = theme;
  viewport()->update();
}

int BinderTreeList::rowIndexOf(const std::string& documentId) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].document().id == documentId) return static_cast<int>(i);
  }
  return -1;
}

QRect BinderTreeList::rowRect(int index) const {
  return QRect(0, index * kRowHeight - verticalScrollBar()->value(), viewport()->width(), kRowHeight);
}

int BinderTreeList::rowAt(const QPoint& pos) const {
  if (pos.y() < 0) return -1;
  const int index = (pos.y() + verticalScrollBar()->value()) / kRowHeight;
  return index < static_cast<int>(rows_.size()) ? index : -1;
}

bool BinderTreeList::isSelected(const std::string& id) const {
  return std::find(content_.selectedDocumentIds.begin(), content_.selectedDocumentIds.end(), id) !=
         content_.selectedDocumentIds.end();
}

bool BinderTreeList::isOpenRow(int index) const {
  return content_.openDocumentId && rows_[static_cast<std::size_t>(index)].document().id == *content_.openDocumentId;
}

bool BinderTreeList::isFocusedRow(int index) const {
  return content_.focusedDocumentId &&
         rows_[static_cast<std::size_t>(index)].document().id == *content_.focusedDocumentId;
}

QString BinderTreeList::accessibleName(int index) const {
  const BinderRow& row = rows_[static_cast<std::size_t>(index)];
  return rowAccessibleName(row, isOpenRow(index), isFocusedRow(index), isSelected(row.document().id));
}

void BinderTreeList::updateScrollRange() {
  const int total = static_cast<int>(rows_.size()) * kRowHeight;
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(kRowHeight / 2);
  verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

void BinderTreeList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollRange();
}

void BinderTreeList::scrollContentsBy(int, int) { viewport()->update(); }

bool BinderTreeList::reveal(const std::string& documentId) {
  const int index = rowIndexOf(documentId);
  if (index < 0) return false;
  QScrollBar* bar = verticalScrollBar();
  const int target = std::clamp(
      static_cast<int>(index * kRowHeight - (viewport()->height() - kRowHeight) * kRevealAlignment), bar->minimum(),
      bar->maximum());
  if (revealAnimation_) revealAnimation_->stop();
  auto* animation = new QPropertyAnimation(bar, "value", this);
  animation->setDuration(kRevealMs);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setStartValue(bar->value());
  animation->setEndValue(target);
  revealAnimation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  return true;
}

void BinderTreeList::handleClick(int index, Qt::KeyboardModifiers modifiers) {
  const DocumentEntity& d = rows_[static_cast<std::size_t>(index)].document();
  const std::string id = d.id;  // the callbacks may replace the rows
  if (modifiers & Qt::ShiftModifier) {
    if (callbacks_.onRangeSelect) callbacks_.onRangeSelect(id);
    return;
  }
  if ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !d.isFolder) {
    if (callbacks_.onToggleSelection) callbacks_.onToggleSelection(id);
    return;
  }
  const bool folder = d.isFolder;
  if (callbacks_.onFocus) callbacks_.onFocus(id);
  if (folder) {
    if (callbacks_.onToggleExpanded) callbacks_.onToggleExpanded(id);
  } else if (callbacks_.onOpen) {
    callbacks_.onOpen(id);
  }
}

void BinderTreeList::mousePressEvent(QMouseEvent* event) {
  tooltipTimer_.stop();
  QToolTip::hideText();
  const QPoint pos = event->position().toPoint();
  const int index = rowAt(pos);
  if (event->button() != Qt::LeftButton || index < 0) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  if (moreButtonRect(index).contains(pos) && callbacks_.onMoreActions) {
    const std::string id = rows_[static_cast<std::size_t>(index)].document().id;
    const QRect button = moreButtonRect(index);
    const QRect row = rowRect(index);
    callbacks_.onMoreActions(id, QRect(viewport()->mapToGlobal(button.topLeft()), button.size()),
                             QRect(viewport()->mapToGlobal(row.topLeft()), row.size()));
    event->accept();
    return;
  }
  drag_ = Drag{};
  drag_.pressed = true;
  drag_.sourceIndex = index;
  drag_.sourceId = rows_[static_cast<std::size_t>(index)].document().id;
  drag_.pressPos = pos;
  drag_.pressOffset = pos - rowRect(index).topLeft();
  drag_.pointer = pos;
  event->accept();
}

void BinderTreeList::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (drag_.pressed && (event->buttons() & Qt::LeftButton)) {
    if (!drag_.active && (pos - drag_.pressPos).manhattanLength() >= QApplication::startDragDistance()) {
      drag_.active = true;
    }
    if (drag_.active) {
      drag_.pointer = pos;
      updateDragTarget();
      viewport()->update();
      event->accept();
      return;
    }
  }
  const int index = rowAt(pos);
  if (index != hoverIndex_) {
    hoverIndex_ = index;
    QToolTip::hideText();
    viewport()->update();  // the more-actions button brightens on the hovered row
  }
  hoverPos_ = pos;
  if (index >= 0) tooltipTimer_.start();
  else tooltipTimer_.stop();
  QAbstractScrollArea::mouseMoveEvent(event);
}

void BinderTreeList::updateDragTarget() {
  const int index = rowAt(drag_.pointer);
  drag_.targetIndex = index;
  if (index < 0) {
    drag_.zone = DropZone::none;
    drag_.accepted = false;
    return;
  }
  const BinderRow& row = rows_[static_cast<std::size_t>(index)];
  const QRect top = rowRect(index);
  const double blockHeight = static_cast<double>(row.blockEnd - index + 1) * kRowHeight;
  // The zone follows the dragged card's top edge over the target's whole block.
  const double y = static_cast<double>(drag_.pointer.y() - drag_.pressOffset.y() - top.top());
  drag_.zone = dropZoneFor(y, blockHeight, row.document().isFolder);
  drag_.accepted = acceptsBinderDrag(drag_.sourceId, row.document().id, content_.selectedDocumentIds);
}

void BinderTreeList::drop() {
  if (!drag_.accepted || drag_.targetIndex < 0 || drag_.zone == DropZone::none) return;
  const DocumentEntity target = rows_[static_cast<std::size_t>(drag_.targetIndex)].document();
  const bool group = isSelected(drag_.sourceId) && content_.selectedDocumentIds.size() > 1;
  std::optional<std::string> parent;
  std::int64_t sortOrder = 0;
  switch (drag_.zone) {
    case DropZone::inside:
      if (!target.isFolder) return;
      parent = target.id;
      sortOrder = 0;
      break;
    case DropZone::before:
      parent = target.parentId;
      sortOrder = target.sortOrder;
      break;
    case DropZone::after:
      parent = target.parentId;
      sortOrder = target.sortOrder + 1;
      break;
    case DropZone::none:
      return;
  }
  if (group) {
    if (callbacks_.onBatchMove) callbacks_.onBatchMove(content_.selectedDocumentIds, parent, sortOrder);
  } else if (callbacks_.onMove) {
    callbacks_.onMove(drag_.sourceId, parent, sortOrder);
  }
}

void BinderTreeList::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    const int index = rowAt(event->position().toPoint());
    if (index >= 0 && callbacks_.onContextMenu) {
      const std::string id = rows_[static_cast<std::size_t>(index)].document().id;
      callbacks_.onContextMenu(id, event->globalPosition().toPoint());
      event->accept();
      return;
    }
  }
  if (event->button() != Qt::LeftButton || !drag_.pressed) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  const Drag finished = drag_;
  if (finished.active) {
    drag_.pointer = event->position().toPoint();
    updateDragTarget();
    drop();
  }
  drag_ = Drag{};
  viewport()->update();
  if (!finished.active && finished.sourceIndex >= 0 && finished.sourceIndex < static_cast<int>(rows_.size()) &&
      rowAt(event->position().toPoint()) == finished.sourceIndex) {
    handleClick(finished.sourceIndex, event->modifiers());
  }
  event->accept();
}

void BinderTreeList::leaveEvent(QEvent* event) {
  tooltipTimer_.stop();
  hoverIndex_ = -1;
  if (drag_.active) {
    drag_.targetIndex = -1;
    drag_.zone = DropZone::none;
    viewport()->update();
  }
  QAbstractScrollArea::leaveEvent(event);
}

bool BinderTreeList::viewportEvent(QEvent* event) {
  // Tooltips come from the row timer, not from the toolkit's own delay.
  if (event->type() == QEvent::ToolTip) return true;
  return QAbstractScrollArea::viewportEvent(event);
}

void BinderTreeList::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  const int first = std::max(0, verticalScrollBar()->value() / kRowHeight);
  const int last = std::min(static_cast<int>(rows_.size()) - 1,
                            (verticalScrollBar()->value() + viewport()->height()) / kRowHeight);
  for (int i = first; i <= last; ++i) paintRow(painter, i, rowRect(i));
  if (drag_.active) paintFeedback(painter);
}

QRect BinderTreeList::moreButtonRect(int index) const {
  const QRect row = rowRect(index);
  return QRect(row.right() - 4 - 28, row.top() + (row.height() - 28) / 2, 28, 28);
}

void BinderTreeList::paintRow(QPainter& painter, int index, const QRect& rect) {
  const ColorScheme scheme = theme_.colorScheme.resolved();
  const BinderRow& row = rows_[static_cast<std::size_t>(index)];
  const DocumentEntity& d = row.document();
  const bool dragSource = drag_.active && d.id == drag_.sourceId;
  painter.save();
  if (dragSource) painter.setOpacity(0.3);

  // The first matching highlight wins.
  const bool dropInside = drag_.active && drag_.accepted && drag_.targetIndex == index && drag_.zone == DropZone::inside;
  const QColor tertiary = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
  std::optional<QColor> leftBar;
  if (dropInside) {
    painter.fillRect(rect, binderWithAlpha(scheme.primary, 0.2));
    painter.setPen(scheme.primary);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
  } else if (isSelected(d.id)) {
    painter.fillRect(rect, binderWithAlpha(tertiary, 0.12));
    leftBar = tertiary;
  } else if (isOpenRow(index)) {
    painter.fillRect(rect, binderWithAlpha(scheme.primary, 0.1));
    leftBar = scheme.primary;
  } else if (isFocusedRow(index)) {
    painter.fillRect(rect, scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface);
    painter.setPen(binderWithAlpha(scheme.primary, 0.5));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
  } else {
    if (!d.isFolder && d.documentType == DocumentType::beat) painter.fillRect(rect, binderWithAlpha(tertiary, 0.06));
    if (d.colorLabel && !d.colorLabel->empty()) {
      if (auto color = statusLabels_.resolveLabelColor(d.colorLabel)) leftBar = binderArgb(*color);
      else if (auto own = colorFromLabel(d.colorLabel, scheme)) leftBar = *own;
    }
  }
  if (leftBar) painter.fillRect(QRect(rect.left(), rect.top(), 3, rect.height()), *leftBar);

  int x = rect.left() + binderRowIndent(row.depth);
  const QRectF expander(x, rect.top() + (rect.height() - kExpanderWidth) / 2.0, kExpanderWidth, kExpanderWidth);
  if (d.isFolder) {
    painter.setPen(binderWithAlpha(scheme.onSurface, 0.5));
    fonts::paintIcon(painter, expander, row.node->isExpanded ? QStringLiteral("expand_more")
                                                             : QStringLiteral("chevron_right"), false);
  }
  x += kExpanderWidth + 2;
  painter.setPen(getDocumentIconColor(d, scheme));
  fonts::paintIcon(painter, QRectF(x, rect.top() + (rect.height() - kIconSize) / 2.0, kIconSize, kIconSize),
                   getDocumentIcon(d, row.node->isExpanded), false);
  x += kIconSize + 8;

  const QRect more = moreButtonRect(index);
  painter.setPen(binderWithAlpha(scheme.onSurface, hoverIndex_ == index ? 0.7 : 0.35));
  fonts::paintIcon(painter, QRectF(more.center().x() - 9, more.center().y() - 9, 18, 18), QStringLiteral("more_vert"),
                   false);
  int right = more.left() - 4;
  if (!d.isFolder && d.status != DocumentStatus::draft) {
    const std::string key = d.status == DocumentStatus::revised ? "revised" : "final";
    const QRectF mark(right - 10, rect.center().y() - 5, 10, 10);
    painter.setPen(QPen(binderArgb(statusLabels_.resolveStatusColor(key)), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(mark, 2, 2);
    right -= 18;
  }

  const QString metadata = rowMetadataLine(row);
  QFont titleFont = font();
  titleFont.setFamily(theme_.fontFamily.isEmpty() ? titleFont.family() : theme_.fontFamily);
  titleFont.setPixelSize(13);
  titleFont.setWeight(isOpenRow(index) ? QFont::DemiBold : QFont::Normal);
  painter.setFont(titleFont);
  painter.setPen(d.includeInCompile ? scheme.onSurface : binderWithAlpha(scheme.onSurface, 0.5));
  const int textWidth = std::max(0, right - x);
  const QString title = QString::fromStdString(d.title).simplified();
  const int titleTop = metadata.isEmpty() ? rect.top() : rect.top() + 4;
  const int titleHeight = metadata.isEmpty() ? rect.height() : 18;
  painter.drawText(QRect(x, titleTop, textWidth, titleHeight), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(title, Qt::ElideRight, textWidth));
  if (!metadata.isEmpty()) {
    QFont small = titleFont;
    small.setWeight(QFont::Normal);
    small.setPointSize(10);
    painter.setFont(small);
    painter.setPen(binderWithAlpha(scheme.onSurface, 0.4));
    painter.drawText(QRect(x, rect.top() + 22, textWidth, 15), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(metadata, Qt::ElideRight, textWidth));
  }
  painter.restore();

  if (drag_.active && drag_.accepted && drag_.targetIndex == index &&
      (drag_.zone == DropZone::before || drag_.zone == DropZone::after)) {
    const int lineY = drag_.zone == DropZone::before
                          ? rect.top()
                          : rowRect(row.blockEnd).bottom() - 1;
    painter.fillRect(QRect(rect.left() + binderRowIndent(row.depth), lineY, rect.width(), 2), scheme.primary);
  }
}

void BinderTreeList::paintFeedback(QPainter& painter) {
  const int index = rowIndexOf(drag_.sourceId);
  if (index < 0) return;
  const ColorScheme scheme = theme_.colorScheme.resolved();
  const DocumentEntity& d = rows_[static_cast<std::size_t>(index)].document();
  const QPoint topLeft = drag_.pointer - drag_.pressOffset;
  const QRect card(topLeft, QSize(std::min(240, viewport()->width()), kRowHeight - 6));
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(scheme.surfaceContainerHigh.isValid() ? scheme.surfaceContainerHigh : scheme.surface);
  painter.drawRoundedRect(card, 8, 8);
  painter.setPen(getDocumentIconColor(d, scheme));
  fonts::paintIcon(painter, QRectF(card.left() + 8, card.center().y() - 9, 18, 18), getDocumentIcon(d, false), false);
  painter.setPen(scheme.onSurface);
  const bool group = isSelected(d.id) && content_.selectedDocumentIds.size() > 1;
  const int pillWidth = group ? 28 : 0;
  const QRect text(card.left() + 32, card.top(), card.width() - 40 - pillWidth, card.height());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(QString::fromStdString(d.title).simplified(), Qt::ElideRight,
                                                    text.width()));
  if (group) {
    const QRect pill(card.right() - pillWidth - 4, card.center().y() - 9, pillWidth, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.primary);
    painter.drawRoundedRect(pill, 9, 9);
    painter.setPen(scheme.onPrimary);
    painter.drawText(pill, Qt::AlignCenter, QString::number(content_.selectedDocumentIds.size()));
  }
  painter.restore();
}

}  // namespace tellwick::binder
