#pragma once

// The quick switcher's pop-up: a backdrop over the whole window and a card
// with the search field, the hits and a footer. It reads the cubit the host
// opened, sends every change of its field to it and reports a choice or a
// dismissal through its two callbacks; it never opens or dismisses the cubit.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/quick_switcher/domain/quick_switcher_result.h"
#include "platform/stream/stream.h"

class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;

namespace tellwick::quick_switcher {

class QuickSwitcherCubit;
struct QuickSwitcherState;

// One row: the kind's icon, title, subtitle and badge.
class QuickSwitcherResultTile : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 56;
  QuickSwitcherResultTile(const QuickSwitcherResult& result, bool selected, const ThemeData& theme,
                          QWidget* parent = nullptr);
  const QuickSwitcherResult& result() const { return result_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  QLabel* badge() const { return badge_; }

 signals:
  void chosen();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QuickSwitcherResult result_;
  bool selected_;
  ThemeData theme_;
  QLabel* badge_ = nullptr;
};

class QuickSwitcherDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxCardWidth = 600;
  static constexpr int kMaxCardHeight = 460;
  static constexpr int kScrollMs = 100;

  // Covers `window` (its parent) and follows its size.
  QuickSwitcherDialog(std::shared_ptr<QuickSwitcherCubit> cubit, const ThemeData& theme,
                      std::function<void(const QuickSwitcherResult&)> onSelected, std::function<void()> onDismiss,
                      QWidget* window);
  ~QuickSwitcherDialog() override;

  QLineEdit* searchField() const { return search_; }
  QWidget* card() const { return card_; }
  int selectedIndex() const { return selected_; }
  const std::vector<QuickSwitcherResultTile*>& tiles() const { return tiles_; }
  // "No results found" or "No items in project"; hidden while rows or the progress circle show.
  QLabel* messageLabel() const { return message_; }
  QWidget* progress() const { return spinner_; }
  QScrollArea* resultsArea() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void apply(const QuickSwitcherState& state);
  void rebuildRows();
  void onSearchChanged();
  void moveSelection(int by);
  void ensureVisible();
  void placeCard();
  // True when the key was one of the dialog's.
  bool handleKey(QKeyEvent* key);

  std::shared_ptr<QuickSwitcherCubit> cubit_;
  ThemeData theme_;
  std::function<void(const QuickSwitcherResult&)> onSelected_;
  std::function<void()> onDismiss_;
  Subscription subscription_;
  std::vector<QuickSwitcherResult> results_;
  QString query_;
  bool loading_ = false;
  int selected_ = 0;
  QWidget* card_ = nullptr;
  QLineEdit* search_ = nullptr;
  QLabel* message_ = nullptr;
  QWidget* spinner_ = nullptr;
  QScrollArea* list_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsColumn_ = nullptr;
  std::vector<QuickSwitcherResultTile*> tiles_;
  QPointer<QPropertyAnimation> scroll_;
};

}  // namespace tellwick::quick_switcher
