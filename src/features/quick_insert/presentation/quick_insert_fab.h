#pragma once

// The round quick-insert button at the editor's lower right. A press fans
// out the project's default items above it, each a small round button with
// its label beside it; the expanded state is the owner's, told through
// setExpanded. Hidden (focus mode), it fades out and then lets every press
// through.

#include <QAbstractButton>
#include <QEasingCurve>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/quick_insert/domain/entities/quick_insert_item.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"

class QVariantAnimation;

namespace tellwick::quick_insert {

// How far one mini item has come: its share [begin, end] of the expansion's
// time, eased out; or, with motion reduced, the eased expansion itself.
class FabItemAnimation {
 public:
  FabItemAnimation(double begin, double end, bool followsExpansion)
      : begin_(begin), end_(end), followsExpansion_(followsExpansion) {}
  double begin() const { return begin_; }
  double end() const { return end_; }
  // `time` is the expansion's linear progress, `eased` its curved value.
  double value(double time, double eased) const;

 private:
  double begin_;
  double end_;
  bool followsExpansion_;
};

class QuickInsertFab : public QWidget {
 public:
  struct Callbacks {
    std::function<void()> onToggle;
    std::function<void()> onCollapse;
    std::function<void(const QuickInsertItem&)> onItemSelected;
  };

  QuickInsertFab(std::vector<QuickInsertItem> items, std::optional<StatBlockSystem> statBlockSystem, bool isExpanded,
                 bool isShown, Callbacks callbacks, const ThemeData& theme, QWidget* parent = nullptr);
  ~QuickInsertFab() override;

  // The owner's state changed.
  void setExpanded(bool expanded);
  void setShown(bool shown);
  bool isExpanded() const { return isExpanded_; }
  bool isShown() const { return isShown_; }

  QAbstractButton* mainButton() const { return main_; }
  QAbstractButton* miniButton(int index) const;
  QString chipText(int index) const;
  const std::shared_ptr<const FabItemAnimation>& itemAnimation(int index);
  int expandDuration() const;
  int visibilityDuration() const;
  int turnDuration() const;
  int fadeDuration() const;
  double expansion() const { return expansion_; }
  double expansionTime() const { return time_; }
  double visibility() const { return visibility_; }

  QSize sizeHint() const override;
  // The look to take again when the application's palette changes.
  void setThemeProvider(std::function<ThemeData()> provider);
  const ThemeData& theme() const { return theme_; }
  // A label chip's fill and text colours in a look.
  static std::pair<QColor, QColor> chipColorsFor(const ColorScheme& scheme);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool reduceMotion() const;
  void applyDurations();
  void run(QVariantAnimation* animation, bool forwards, QEasingCurve::Type in, QEasingCurve::Type out);
  void selectItem(int index);
  void placeButtons();
  QRectF mainRect() const;
  QRectF rowRect(int index) const;

  std::vector<QuickInsertItem> items_;
  std::vector<QString> chips_;
  Callbacks callbacks_;
  ThemeData theme_;
  std::function<ThemeData()> themeProvider_;
  bool isExpanded_ = false;
  bool isShown_ = true;
  double expansion_ = 0;
  double time_ = 0;
  double visibility_ = 1;
  double turn_ = 0;
  double opacity_ = 0.4;
  QVariantAnimation* expand_ = nullptr;
  QVariantAnimation* visibilityAnimation_ = nullptr;
  QVariantAnimation* turnAnimation_ = nullptr;
  QVariantAnimation* opacityAnimation_ = nullptr;
  std::shared_ptr<const FabItemAnimation> sharedAnimation_;
  std::vector<std::shared_ptr<const FabItemAnimation>> itemAnimations_;
  QAbstractButton* main_ = nullptr;
  std::vector<QAbstractButton*> minis_;
};

}  // namespace tellwick::quick_insert
