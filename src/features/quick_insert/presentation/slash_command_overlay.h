#pragma once

// The quick-insert menu: a filter field, the items (grouped while the filter
// is empty, ranked while it is not) and a bar of key hints, driven by one
// editor's QuickInsertCubit. It reports the chosen item and never edits the
// document; its owner closes it.

#include <QAbstractButton>
#include <QFrame>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/quick_insert/bloc/quick_insert_cubit.h"
#include "platform/stream/stream.h"

class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;

namespace tellwick::quick_insert {

// One row: icon, label for the project's system, slash command at the right.
class QuickInsertMenuItem : public QAbstractButton {
 public:
  static constexpr int kHeight = 36;

  QuickInsertMenuItem(QuickInsertItemPtr item, std::optional<StatBlockSystem> statBlockSystem, const ThemeData& theme,
                      std::function<void()> onTap, QWidget* parent = nullptr);

  const QuickInsertItemPtr& item() const { return item_; }
  bool isSelected() const { return isSelected_; }
  void setSelected(bool selected);
  QString label() const { return label_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuickInsertItemPtr item_;
  QString label_;
  ThemeData theme_;
  bool isSelected_ = false;
};

class QuickInsertCategoryHeader : public QWidget {
 public:
  static constexpr int kHeight = 28;

  QuickInsertCategoryHeader(QuickInsertCategory category, const ThemeData& theme, QWidget* parent = nullptr);
  QuickInsertCategory category() const { return category_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuickInsertCategory category_;
  ThemeData theme_;
};

class SlashCommandOverlay : public QFrame {
 public:
  static constexpr int kMaxWidth = 300;
  static constexpr int kMaxHeight = 320;

  // `onClose` is what Escape runs: the owner's close step.
  SlashCommandOverlay(std::shared_ptr<QuickInsertCubit> cubit, std::function<void(const QuickInsertItem&)> onItemSelected,
                      std::function<void()> onClose, std::optional<StatBlockSystem> statBlockSystem,
                      const ThemeData& theme, QWidget* parent = nullptr);
  ~SlashCommandOverlay() override;

  QLineEdit* filterField() const { return filter_; }
  QScrollArea* list() const { return scroll_; }
  // The rows in the order shown; hidden rows are not listed.
  std::vector<QuickInsertMenuItem*> shownEntries() const;
  std::vector<QuickInsertCategoryHeader*> shownHeaders() const;
  bool showsNoResults() const;
  // Where the last move asked the list to scroll; none when it stayed.
  std::optional<int> scrollTarget() const { return scrollTarget_; }

  // The filter field's keys, before its text editing sees them: true when
  // the menu took the key. Only presses and their repeats count.
  bool handleFilterKey(QKeyEvent& event);

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A press on the panel stops here: it never reaches the editor below.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void applyState(const QuickInsertState& state);
  QuickInsertMenuItem* rowFor(const QuickInsertItemPtr& item);
  int estimatedTop(const QuickInsertState& state) const;
  void ensureSelectedVisible(const QuickInsertState& state);

  std::shared_ptr<QuickInsertCubit> cubit_;
  std::function<void(const QuickInsertItem&)> onItemSelected_;
  std::function<void()> onClose_;
  std::optional<StatBlockSystem> statBlockSystem_;
  ThemeData theme_;
  QLineEdit* filter_ = nullptr;
  QStackedWidget* views_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* rows_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* hints_ = nullptr;
  QVariantAnimation* scrolling_ = nullptr;
  std::unordered_map<const QuickInsertItem*, QuickInsertMenuItem*> entries_;
  std::vector<QuickInsertCategoryHeader*> headers_;
  std::vector<QWidget*> shown_;
  int contentHeight_ = 0;
  std::optional<int> scrollTarget_;
  Subscription subscription_;
};

}  // namespace tellwick::quick_insert
