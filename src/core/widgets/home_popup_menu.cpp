/*
 * Shows a pop-up menu that draws its own rows and reports the value of the one picked. Mouse,
 * keyboard and painting share one highlighted index, and rowRect gives both hit testing and
 * painting the same geometry. Clicks and keys end in choose, which closes the menu and then emits.
 * The show functions build a menu, connect the callback and place it on the screen; a menu deletes
 * itself once closed, so they return a guarded pointer.
 */
#include "core/widgets/home_popup_menu.h"
#include "core/widgets/window_compositing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "core/widgets/home_style.h"

namespace tellwick::projects {

namespace {

// sizeHint adds up the same heights that rowRect steps through, so both must use these constants.
// Three rows and one divider take 16 + 144 + 9 = 169 pixels.
constexpr int kRowHeight = 48;
constexpr int kDividerHeight = 9;
constexpr int kMenuPadY = 8;
constexpr int kMenuIconSize = 20;
constexpr int kMinWidth = 180;

// Holds the menu constructed last and turns null by itself when that menu is deleted.
QPointer<HomePopupMenu>& currentMenu() {
  static QPointer<HomePopupMenu> menu;
  return menu;
}

}  // namespace

HomePopupMenu::HomePopupMenu(std::vector<PopupMenuEntry> entries, const ThemeData& theme, bool checkColumn,
                             QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      entries_(std::move(entries)),
      theme_(theme),
      checkColumn_(checkColumn) {
  setAttribute(Qt::WA_DeleteOnClose);
  // Without a compositor the see-through corners of a pop-up show black.
  roundCorners_ = windowCompositing();
  if (roundCorners_) setAttribute(Qt::WA_TranslucentBackground);
  // Delivers move events with no button held, which the hover highlight depends on.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setFont(homeFont(theme_.textTheme.bodyLarge));
  // Must come after setFont, because the width is measured in the menu's font.
  resize(sizeHint());
  // If several enabled entries are checked, the last one starts highlighted.
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    if (!entries_[i].isDivider() && entries_[i].enabled && entries_[i].checked) highlighted_ = i;
  }
  currentMenu() = this;
}

QStringList HomePopupMenu::texts() const {
  QStringList out;
  for (const PopupMenuEntry& e : entries_) {
    if (!e.isDivider()) out << e.text;
  }
  return out;
}

// Looks the entry up by value and takes the first match, so values should be unique within a menu:
// picking a later duplicate acts on the first. An unknown or disabled entry returns false and
// leaves the menu open.
bool HomePopupMenu::choose(const QString& value) {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const PopupMenuEntry& e) { return !e.isDivider() && e.value == value; });
  if (it == entries_.end() || !it->enabled) return false;
  // Copied first and emitted after closing, so a handler can open another menu or dialog.
  // Delete-on-close is deferred to the event loop, so the menu still exists while it emits.
  const QString chosenValue = it->value;
  close();
  emit chosen(chosenValue);
  return true;
}

QSize HomePopupMenu::sizeHint() const {
  const QFontMetrics metrics(font());
  int textWidth = 0;
  int height = 2 * kMenuPadY;
  for (const PopupMenuEntry& e : entries_) {
    height += e.isDivider() ? kDividerHeight : kRowHeight;
    if (!e.isDivider()) textWidth = std::max(textWidth, metrics.horizontalAdvance(e.text));
  }
  const bool anyIcon = std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return !e.icon.isEmpty(); });
  // One icon anywhere reserves the column in every row, which keeps the texts aligned. A 150 pixel
  // text then needs 16 + 32 + 150 + 24 = 222; a 100 pixel one needs 172 and gets the minimum of
  // 180.
  const int lead = (checkColumn_ || anyIcon) ? kMenuIconSize + 12 : 0;
  return {std::max(kMinWidth, 16 + lead + textWidth + 24), height};
}

// Adds up the heights of the entries above. After one row and one divider, the entry at index 2
// starts at 8 + 48 + 9 = 65. The index must be valid.
QRect HomePopupMenu::rowRect(int index) const {
  int y = kMenuPadY;
  for (int i = 0; i < index; ++i) y += entries_[i].isDivider() ? kDividerHeight : kRowHeight;
  return QRect(0, y, width(), entries_[index].isDivider() ? kDividerHeight : kRowHeight);
}

// Gives -1 over a divider and over the padding, so neither can be highlighted or picked.
int HomePopupMenu::rowAt(const QPoint& pos) const {
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    if (rowRect(i).contains(pos)) return entries_[i].isDivider() ? -1 : i;
  }
  return -1;
}

void HomePopupMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme s = resolvedScheme(theme_);
  // Half a pixel inwards puts the one pixel border on whole pixels and keeps it inside the widget.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(theme_.extension.isEink ? s.outline : ruleColor(theme_), 1));
  painter.setBrush(s.surfaceContainer);
  const double radius = roundCorners_ ? 4 : 0;
  painter.drawRoundedRect(frame, radius, radius);
  const bool anyIcon = std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return !e.icon.isEmpty(); });
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const PopupMenuEntry& e = entries_[i];
    const QRect row = rowRect(i);
    if (e.isDivider()) {
      painter.setPen(QPen(ruleColor(theme_), 1));
      painter.drawLine(QPointF(0, row.center().y() + 0.5), QPointF(width(), row.center().y() + 0.5));
      continue;
    }
    const bool selected = i == highlighted_;
    if (selected && e.enabled) {
      painter.setPen(Qt::NoPen);
      // An e-ink theme gets a solid bar in place of a faint tint, and the text colour below is
      // inverted to stay readable on it.
      painter.setBrush(theme_.extension.isEink ? s.onSurface : withOpacity(s.onSurface, 0.10));
      painter.drawRect(row);
    }
    QColor color = e.destructive ? s.error : s.onSurface;
    if (selected && e.enabled && theme_.extension.isEink) color = s.surfaceContainer;
    // Comes last so that a disabled entry is faded even when it is destructive.
    if (!e.enabled) color = withOpacity(s.onSurface, 0.38);
    int x = 16;
    // A check column replaces the entries' own icons; an unchecked entry leaves its place blank.
    const QString lead = checkColumn_ ? (e.checked ? QStringLiteral("check") : QString()) : e.icon;
    if (checkColumn_ || anyIcon) {
      const QColor iconColor = checkColumn_ ? s.primary : (e.destructive || !e.enabled ? color : s.onSurfaceVariant);
      if (!lead.isEmpty()) {
        paintHomeIcon(painter, QRectF(x, row.center().y() - kMenuIconSize / 2.0 + 0.5, kMenuIconSize, kMenuIconSize), lead,
                      e.enabled ? iconColor : color, !checkColumn_);
      }
      x += kMenuIconSize + 12;
    }
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QRect(x, row.top(), width() - x - 16, row.height()), Qt::AlignVCenter | Qt::AlignLeft, e.text);
  }
}

void HomePopupMenu::mouseMoveEvent(QMouseEvent* event) {
  const int row = rowAt(event->position().toPoint());
  // Repaints only when the pointer reaches another row, not on every move.
  if (row != highlighted_) {
    highlighted_ = row;
    update();
  }
}

void HomePopupMenu::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside dismisses the menu, while releasing on a divider, the padding or a disabled
  // entry leaves it open.
  if (!rect().contains(event->position().toPoint())) {
    close();
    return;
  }
  const int row = rowAt(event->position().toPoint());
  if (row >= 0) choose(entries_[row].value);
}

void HomePopupMenu::leaveEvent(QEvent*) {
  highlighted_ = -1;
  update();
}

// Steps by 1 or -1 with wrap-around, passing over dividers and disabled entries. The loop makes at
// most n tries, so a menu with nothing to pick keeps its highlight.
void HomePopupMenu::moveHighlight(int step) {
  const int n = static_cast<int>(entries_.size());
  if (n == 0) return;
  int i = highlighted_;
  for (int tries = 0; tries < n; ++tries) {
    // With no highlight and four entries, going up by the plain formula would give (-1 - 1 + 4) %
    // 4 = 2 and miss the last entry, so that case is set to 3 directly.
    i = (i < 0 && step < 0) ? n - 1 : (i + step + n) % n;
    if (!entries_[i].isDivider() && entries_[i].enabled) {
      highlighted_ = i;
      update();
      return;
    }
  }
}

void HomePopupMenu::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Tab: moveHighlight(1); break;
    case Qt::Key_Up:
    case Qt::Key_Backtab: moveHighlight(-1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // The mouse can highlight a disabled entry; choose refuses it.
      if (highlighted_ >= 0) choose(entries_[highlighted_].value);
      break;
    case Qt::Key_Escape: close(); break;
    default: QFrame::keyPressEvent(event); return;
  }
  event->accept();
}

void HomePopupMenu::popupAt(const QPoint& globalPos) {
  const QSize size = sizeHint();
  QPoint pos = globalPos;
  if (QScreen* screen = QGuiApplication::screenAt(globalPos)) {
    const QRect area = screen->availableGeometry();
    // On a screen spanning 0 to 1919, a 222 wide menu opened at 1800 moves to 1697. The inner max
    // keeps the clamp's bounds in order when the menu is wider than the screen.
    pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    // A menu that would pass the bottom opens upwards from the point, but never above the top of
    // the screen.
    if (pos.y() + size.height() > area.bottom()) pos.setY(std::max(area.top(), globalPos.y() - size.height()));
  }
  setGeometry(QRect(pos, size));
  show();
  setFocus(Qt::PopupFocusReason);
}

// Lines up the right edges of menu and anchor. If that would cross the left edge of the screen,
// the left edges are lined up instead: an anchor ending at 100 with a 180 wide menu would start at
// -80.
void HomePopupMenu::popupBelow(QWidget* anchor) {
  const QSize size = sizeHint();
  const QPoint bottomRight = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
  const QPoint bottomLeft = anchor->mapToGlobal(QPoint(0, anchor->height()));
  QPoint pos(bottomRight.x() - size.width(), bottomRight.y());
  if (QScreen* screen = anchor->screen()) {
    if (pos.x() < screen->availableGeometry().left()) pos.setX(bottomLeft.x());
  }
  popupAt(pos);
}

QPointer<HomePopupMenu> showPopupMenu(QWidget* anchor, std::vector<PopupMenuEntry> entries, const ThemeData& theme,
                                      bool checkColumn, std::function<void(const QString&)> onChosen) {
  // The anchor is the menu's parent, so a menu still open is destroyed with it.
  auto* menu = new HomePopupMenu(std::move(entries), theme, checkColumn, anchor);
  QObject::connect(menu, &HomePopupMenu::chosen, anchor, [onChosen = std::move(onChosen)](const QString& v) {
    if (onChosen) onChosen(v);
  });
  menu->popupBelow(anchor);
  return menu;
}

QPointer<HomePopupMenu> showContextMenu(QWidget* owner, const QPoint& globalPos, std::vector<PopupMenuEntry> entries,
                                        const ThemeData& theme, std::function<void(const QString&)> onChosen) {
  auto* menu = new HomePopupMenu(std::move(entries), theme, false, owner);
  QObject::connect(menu, &HomePopupMenu::chosen, owner, [onChosen = std::move(onChosen)](const QString& v) {
    if (onChosen) onChosen(v);
  });
  menu->popupAt(globalPos);
  return menu;
}

HomePopupMenu* openPopupMenu() {
  HomePopupMenu* menu = currentMenu();
  // A closed menu may still await deletion, so visibility is checked as well as the pointer.
  return menu && menu->isVisible() ? menu : nullptr;
}

}  // namespace tellwick::projects
