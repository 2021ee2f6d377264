#pragma once

// The bottom area of narrow windows: a navigation bar with one item per
// group, and above it the row of the open group's destinations as chips,
// which opens and closes by animating its height.

#include <QWidget>

#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/projects/presentation/project_destination.h"

class QAbstractButton;
class QHBoxLayout;
class QVariantAnimation;

namespace tellwick {
class HorizontalScrollHint;
}

namespace tellwick::projects {

class ProjectBottomNavigation : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 80;

  explicit ProjectBottomNavigation(const ThemeData& theme, QWidget* parent = nullptr);

  void setGroups(const std::vector<NavGroup>& groups, bool tabletopModule);
  void setCurrentIndex(int index);
  int currentIndex() const { return current_; }
  QList<QAbstractButton*> items() const { return items_; }
  void setTheme(const ThemeData& theme);

 signals:
  void itemTapped(int groupIndex);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class Item;

  ThemeData theme_;
  QHBoxLayout* row_ = nullptr;
  QList<QAbstractButton*> items_;
  int current_ = 0;
};

class SubDestinationRow : public QWidget {
  Q_OBJECT

 public:
  explicit SubDestinationRow(const ThemeData& theme, QWidget* parent = nullptr);

  // None closes the row.
  void setGroup(const std::optional<NavGroup>& group, ProjectDestination selected, bool animate);
  bool isOpen() const { return group_.has_value(); }
  const std::optional<NavGroup>& group() const { return group_; }
  QList<QAbstractButton*> chips() const { return chips_; }
  void setTheme(const ThemeData& theme);

  QSize sizeHint() const override;

 signals:
  void destinationChosen(int destinationIndex);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Chip;
  void rebuild(ProjectDestination selected);
  int naturalHeight() const;

  ThemeData theme_;
  std::optional<NavGroup> group_;
  HorizontalScrollHint* strip_ = nullptr;
  QList<QAbstractButton*> chips_;
  QVariantAnimation* animation_ = nullptr;
  int shownHeight_ = 0;
};

}  // namespace tellwick::projects
