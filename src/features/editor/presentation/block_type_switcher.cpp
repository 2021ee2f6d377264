/*
 * A drop-down that paints its closed field and its list entries itself, with one shared routine
 * for icon and label. The type last set or chosen is kept apart from the type on show:
 * `shownType()` limits it to what the layout offers, and both the list's current row and the
 * painted field follow that. A layout change rebuilds the list, while a new type or theme leaves
 * the entries alone.
 */
#include "features/editor/presentation/block_type_switcher.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

constexpr int kSwitcherIconSize = 16;
constexpr int kSwitcherIconGap = 6;
constexpr int kSwitcherPadding = 8;
constexpr int kSwitcherArrowWidth = 16;
// One above Qt::UserRole, where addItem() puts its own user data. The delegate and the activated
// handler both read the type from this role.
constexpr int kSwitcherTypeRole = Qt::UserRole + 1;

// Icon, gap and label from `left`, vertically centred in `rect`.
void paintSwitcherEntry(QPainter& painter, const QRect& rect, int left, ExportBlockType type, const QColor& color,
                        const QFont& font) {
  painter.save();
  painter.setPen(color);
  // QRect's centre is a whole pixel, and the added half makes up for it: in a 25-pixel row from 0
  // the centre is 12, so the 16-pixel icon starts at 4.5 and leaves 4.5 below.
  const QRectF icon(rect.left() + left, rect.center().y() - kSwitcherIconSize / 2.0 + 0.5, kSwitcherIconSize,
                    kSwitcherIconSize);
  fonts::paintIcon(painter, icon, blockTypeIconName(type), true);
  painter.setFont(font);
  const QRect text(rect.left() + left + kSwitcherIconSize + kSwitcherIconGap, rect.top(),
                   rect.width() - left - kSwitcherIconSize - kSwitcherIconGap, rect.height());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, blockTypeLabel(type));
  painter.restore();
}

class SwitcherEntryDelegate final : public QStyledItemDelegate {
 public:
  SwitcherEntryDelegate(const BlockTypeSwitcher* owner, QObject* parent) : QStyledItemDelegate(parent), owner_(owner) {}
  void setColors(QColor text, QColor hover) { text_ = std::move(text), hover_ = std::move(hover); }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base class's paint is not called, so this fill is the entry's only mark of hover or
    // keyboard selection.
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) painter->fillRect(option.rect, hover_);
    const auto type = static_cast<ExportBlockType>(index.data(kSwitcherTypeRole).toInt());
    paintSwitcherEntry(*painter, option.rect, kSwitcherPadding, type, text_, owner_->font());
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QFontMetrics metrics(owner_->font());
    const int width = kSwitcherPadding * 2 + kSwitcherIconSize + kSwitcherIconGap +
                      metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    (void)option;
    return {width, std::max(metrics.height(), kSwitcherIconSize) + 10};
  }

 private:
  const BlockTypeSwitcher* owner_;
  QColor text_;
  QColor hover_;
};

}  // namespace

BlockTypeSwitcher::BlockTypeSwitcher(ExportBlockType currentType, WritingLayoutType layout, OnChanged onChanged,
                                     const ThemeData& theme, QWidget* parent)
    : QComboBox(parent), currentType_(currentType), layout_(layout), onChanged_(std::move(onChanged)), theme_(theme) {
  setAccessibleName(QStringLiteral("Block type"));
  // Must come before setTheme(), which casts the item delegate back to this class.
  setItemDelegate(new SwitcherEntryDelegate(this, this));
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // activated comes from the user's choice and not from setCurrentIndex(), so the setters do not
  // reach `onChanged_`. It also comes when the same entry is picked again, so the callback may get
  // an unchanged type.
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;  // nothing chosen
    const auto chosen = static_cast<ExportBlockType>(itemData(index, kSwitcherTypeRole).toInt());
    currentType_ = chosen;
    if (onChanged_) onChanged_(chosen);
  });
  setTheme(theme);
  rebuild();
}

// `currentType_` stays as it is when the layout lacks it, so a return to a layout that offers it
// shows it again. The layout must offer at least one type, as front() needs a list that is not
// empty.
ExportBlockType BlockTypeSwitcher::shownType() const {
  const auto& offered = availableBlockTypes(layout_);
  return std::find(offered.begin(), offered.end(), currentType_) != offered.end() ? currentType_ : offered.front();
}

void BlockTypeSwitcher::setCurrentType(ExportBlockType type) {
  currentType_ = type;
  showCurrent();
}

void BlockTypeSwitcher::setLayoutType(WritingLayoutType layout) {
  if (layout == layout_) return;
  layout_ = layout;
  rebuild();
}

void BlockTypeSwitcher::setTheme(const ThemeData& theme) {
  theme_ = theme;
  const ColorScheme scheme = theme_.colorScheme.resolved();
  QColor hover = scheme.onSurface;
  hover.setAlphaF(0.08);
  // The delegate keeps its own copies of the colours, so each theme change has to hand them over.
  // The palette below serves the popup list; paintEvent() reads `theme_` instead.
  static_cast<SwitcherEntryDelegate*>(itemDelegate())->setColors(scheme.onSurface, hover);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, scheme.surface);
  palette.setColor(QPalette::Window, scheme.surface);
  palette.setColor(QPalette::Text, scheme.onSurface);
  palette.setColor(QPalette::ButtonText, scheme.onSurface);
  setPalette(palette);
  view()->setPalette(palette);
  update();
}

void BlockTypeSwitcher::rebuild() {
  // Clearing and filling move the current index about, and listeners should not see those passing
  // values. Rows are added in the offered order, which showCurrent() relies on when it uses a
  // position in that list as the index.
  const QSignalBlocker block(this);
  clear();
  for (ExportBlockType type : availableBlockTypes(layout_)) {
    addItem(blockTypeLabel(type));
    setItemData(count() - 1, static_cast<int>(type), kSwitcherTypeRole);
  }
  showCurrent();
}

void BlockTypeSwitcher::showCurrent() {
  const QSignalBlocker block(this);
  const auto& offered = availableBlockTypes(layout_);
  const auto at = std::find(offered.begin(), offered.end(), shownType());
  setCurrentIndex(static_cast<int>(at - offered.begin()));
  update();
}

void BlockTypeSwitcher::paintEvent(QPaintEvent* event) {
  (void)event;
  const ColorScheme scheme = theme_.colorScheme.resolved();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A 1-pixel pen is centred on its path, so the half-pixel inset puts the line on whole pixels
  // and inside the widget.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(frame, 4, 4);
  painter.fillPath(path, underMouse() ? [&] {
    QColor c = scheme.onSurface;
    c.setAlphaF(0.06);
    return c;
  }() : QColor(Qt::transparent));
  painter.setPen(QPen(hasFocus() ? scheme.primary : scheme.outlineVariant, 1));
  painter.drawPath(path);
  paintSwitcherEntry(painter, rect(), kSwitcherPadding, shownType(), scheme.onSurface, font());
  // The drop-down arrow.
  painter.setPen(scheme.onSurfaceVariant);
  fonts::paintIcon(painter,
                   QRectF(width() - kSwitcherPadding / 2.0 - kSwitcherArrowWidth, (height() - kSwitcherArrowWidth) / 2.0,
                          kSwitcherArrowWidth, kSwitcherArrowWidth),
                   QStringLiteral("arrow_drop_down"), false);
}

QSize BlockTypeSwitcher::sizeHint() const {
  const QFontMetrics metrics(font());
  int widest = 0;
  for (ExportBlockType type : availableBlockTypes(layout_)) {
    widest = std::max(widest, metrics.horizontalAdvance(blockTypeLabel(type)));
  }
  // With a widest label of 100 the width is 154: the label spans 30 to 130 and the arrow 134 to
  // 150, with 4 pixels free on either side of the arrow.
  return {kSwitcherPadding * 2 + kSwitcherIconSize + kSwitcherIconGap + widest + kSwitcherArrowWidth,
          std::max(metrics.height(), kSwitcherIconSize) + 8};
}

}  // namespace tellwick::editor
