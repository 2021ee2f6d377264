#pragma once

// The item menus of the home screen (card actions, filter and sort): rows 48
// high with an icon or a check mark, dividers, greyed-out entries and
// destructive entries in the theme's error colour, which QMenu cannot colour
// one by one. Each entry carries a short value that one handler dispatches
// on. Keyboard: Up and Down move, Enter or Space choose, Escape closes.

#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "core/theme/theme_data.h"

namespace tellwick::projects {

struct PopupMenuEntry {
  QString value;  // empty for a divider
  QString text;
  QString icon;  // icon-font name; empty for none
  bool enabled = true;
  bool destructive = false;
  bool checked = false;  // menus with a check column mark the current value

  static PopupMenuEntry divider() { return PopupMenuEntry{}; }
  static PopupMenuEntry item(QString value, QString text, QString icon = {}, bool enabled = true,
                             bool destructive = false, bool checked = false) {
    PopupMenuEntry e;
    e.value = std::move(value);
    e.text = std::move(text);
    e.icon = std::move(icon);
    e.enabled = enabled;
    e.destructive = destructive;
    e.checked = checked;
    return e;
  }
  bool isDivider() const { return value.isEmpty(); }
};

class HomePopupMenu : public QFrame {
  Q_OBJECT

 public:
  // With `checkColumn` each row starts with a check mark for the checked
  // entry and the same empty space for the others.
  HomePopupMenu(std::vector<PopupMenuEntry> entries, const ThemeData& theme, bool checkColumn,
                QWidget* parent = nullptr);

  // Shows the menu with its top-left at `globalPos`, kept on the screen.
  void popupAt(const QPoint& globalPos);
  // Below `anchor`, its end aligned with the anchor's end.
  void popupBelow(QWidget* anchor);

  const std::vector<PopupMenuEntry>& entries() const { return entries_; }
  // The texts of the entries shown (dividers left out).
  QStringList texts() const;
  // As if the user chose the entry; nothing for a disabled or unknown value.
  bool choose(const QString& value);
  int highlighted() const { return highlighted_; }

  QSize sizeHint() const override;

 signals:
  // After the menu has closed.
  void chosen(const QString& value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int rowAt(const QPoint& pos) const;
  QRect rowRect(int index) const;
  void moveHighlight(int step);

  std::vector<PopupMenuEntry> entries_;
  ThemeData theme_;
  bool roundCorners_ = true;
  bool checkColumn_;
  int highlighted_ = -1;
};

// Opens a menu below `anchor`; `onChosen` runs with the chosen value.
QPointer<HomePopupMenu> showPopupMenu(QWidget* anchor, std::vector<PopupMenuEntry> entries, const ThemeData& theme,
                                      bool checkColumn, std::function<void(const QString&)> onChosen);
// Opens a menu at a pointer position (context menus).
QPointer<HomePopupMenu> showContextMenu(QWidget* owner, const QPoint& globalPos, std::vector<PopupMenuEntry> entries,
                                        const ThemeData& theme, std::function<void(const QString&)> onChosen);

// The menu that is open, if any (for tests and for closing it).
HomePopupMenu* openPopupMenu();

}  // namespace tellwick::projects
