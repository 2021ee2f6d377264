#pragma once

// One series on the home grid, drawn as a small stack of cards: its name,
// number of books and description. A tap opens the series; a three-dot menu
// and a context menu (secondary click or long press) offer "Manage",
// "Edit..." and "Delete"; it can be dragged while the home screen sorts
// manually, and project tiles dropped onto it become books of the series.

#include <QString>
#include <functional>

#include "features/projects/bloc/projects_state.h"
#include "features/projects/presentation/home_card_base.h"
#include "features/series/domain/entities/series_entity.h"

class QLabel;

namespace tellwick {
class IconButton;
}

namespace tellwick::projects {

class ElidedLabel;
class IconView;
class RuleLine;

inline constexpr char kSeriesDragPrefix[] = "series:";

struct SeriesCardCallbacks {
  std::function<void()> onOpen;  // tap and "Manage"
  std::function<void()> onEdit;
  std::function<void()> onDelete;
  std::function<void()> onDragStarted;
  std::function<void()> onDragEnded;
  // Runs first when the card takes a dropped project.
  std::function<void()> onAcceptDrop;
  // Then, with the dropped project's id.
  std::function<void(const QString& projectId)> onProjectDropped;
};

// "1 book", "0 books", "2 books".
QString bookCountText(int count);

class SeriesCard : public HomeCardBase {
  Q_OBJECT

 public:
  SeriesCard(series::SeriesEntity series, int bookCount, bool isDraggable, ProjectSeriesMap projectSeriesMap,
             SeriesCardCallbacks callbacks, const ThemeData& theme, QWidget* parent = nullptr);

  void setSeries(series::SeriesEntity series, int bookCount, bool isDraggable, ProjectSeriesMap projectSeriesMap);
  void setCallbacks(SeriesCardCallbacks callbacks);
  void setTheme(const ThemeData& theme) override;
  const series::SeriesEntity& series() const { return series_; }
  int bookCount() const { return bookCount_; }

  // Whether a drag carrying `key` may be dropped here: never another series,
  // never a project that already belongs to this series.
  bool acceptsDrag(const QString& key) const;
  // Takes a dropped project: onAcceptDrop, then onProjectDropped.
  void takeDrop(const QString& key);
  // The frame shown while an accepted drag is over the card.
  void setDropHovered(bool hovered);
  bool isDropHovered() const { return dropHovered_; }

  // Entries of the three-dot menu and of the context menu, as texts.
  static QStringList menuTexts();
  static QStringList contextMenuTexts();
  void runMenuAction(const QString& value);  // "manage", "edit", "delete"
  void openMenu();

  ElidedLabel* nameLabel() const { return name_; }
  QLabel* countLabel() const { return count_; }
  ElidedLabel* descriptionLabel() const { return description_; }
  IconButton* menuButton() const { return menuButton_; }

 protected:
  void paintCard(QPainter& painter, const QRectF& body) override;
  QRectF faceRect(const QRectF& body) const override;
  QPixmap dragFeedback() const override;
  void tapped() override;
  void contextRequested(const QPoint& globalPos) override;
  QColor shadowColor() const override { return accent_; }
  QColor focusColor() const override { return accent_; }
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  series::SeriesEntity series_;
  int bookCount_;
  ProjectSeriesMap projectSeriesMap_;
  SeriesCardCallbacks callbacks_;
  QColor accent_;
  bool dropHovered_ = false;

  IconView* icon_ = nullptr;
  ElidedLabel* name_ = nullptr;
  QLabel* count_ = nullptr;
  IconButton* menuButton_ = nullptr;
  ElidedLabel* description_ = nullptr;
  RuleLine* rule_ = nullptr;
  IconView* footerIcon_ = nullptr;
  QLabel* footerText_ = nullptr;
  IconView* chevron_ = nullptr;
};

}  // namespace tellwick::projects
