#pragma once

// The frame the character, location and organization profiles share, so the
// sibling screens look alike: a 64 px header (back, title, the screen's own
// actions), compact underlined tabs over a thin divider, and pages whose
// forms sit in one centred column (scrollingColumn). Tab goes through the
// header, the tabs and the page in the order the layouts show them, also
// after a page or a section of it was built again.

#include <QWidget>

#include <functional>

#include "core/theme/theme_data.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;

namespace tellwick {

class IconButton;

class ProfileFrame : public QWidget {
  Q_OBJECT

 public:
  // The widest the form column grows; wider windows centre it.
  static constexpr int kColumnWidth = 900;

  explicit ProfileFrame(const ThemeData& theme, QWidget* parent = nullptr);

  IconButton* backButton() const { return back_; }
  QLabel* title() const { return title_; }
  QWidget* header() const { return header_; }
  // After the title, in the order added.
  void addAction(QWidget* action);

  int addTab(QWidget* page, const QString& label);
  // The page leaves the frame and is the caller's.
  void removeTab(int index);
  int count() const;
  QWidget* widget(int index) const;
  int currentIndex() const;
  void setCurrentIndex(int index);
  QString tabText(int index) const;
  void setTabText(int index, const QString& text);
  bool isTabEnabled(int index) const;
  void setTabEnabled(int index, bool enabled);
  QTabBar* tabBar() const { return tabs_; }
  QStackedWidget* pages() const { return pages_; }

  // A scrolling page whose `content` stays in the centred column.
  static QScrollArea* scrollingColumn(QWidget* content, QWidget* parent = nullptr);

  // Puts the controls Tab reaches into the order the layouts show them:
  // top to bottom, and left to right within a row.
  void orderTabStops();

 signals:
  void currentChanged(int index);

 protected:
  void showEvent(QShowEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  QWidget* header_ = nullptr;
  QHBoxLayout* bar_ = nullptr;
  IconButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* pages_ = nullptr;
};

// Before a profile with unsaved edits is left: "Unsaved Changes" with
// Cancel and Discard over `screen`, one at a time (`leaving` while it shows).
// With nothing unsaved it leaves at once; Discard clears `unsaved`, then
// leaves. Both flags are the screen's; its Discard is filled or a text button.
enum class DiscardLook { filled, text };
void askBeforeLeavingProfile(QWidget* screen, bool& unsaved, bool& leaving, std::function<void()> proceed,
                             const ThemeData& theme, DiscardLook look = DiscardLook::filled);

}  // namespace tellwick
