#pragma once

// The tile of one project: type, title, series membership, description,
// word count, progress towards the target and when it was last touched. It
// opens the project on a click, Enter or Space, offers the project actions
// in a menu, and can be dragged. It only reports the user's choices through
// its callbacks; the owner decides what they do.

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "features/projects/bloc/projects_state.h"
#include "features/projects/domain/project_entity.h"
#include "features/projects/presentation/home_card_base.h"
#include "platform/time/date_time.h"

class QLabel;
class QVBoxLayout;

namespace tellwick {
class IconButton;
}

namespace tellwick::projects {

class ElidedLabel;
class IconView;
class ProgressLine;
class RuleLine;

struct ProjectCardCallbacks {
  std::function<void()> onTap;
  std::function<void()> onEdit;
  std::function<void()> onArchive;  // "Archive" and "Restore"
  std::function<void()> onDelete;
  std::function<void()> onAddToSeries;
  std::function<void()> onRemoveFromSeries;
  std::function<void()> onMoveEarlier;  // the entry is greyed out without it
  std::function<void()> onMoveLater;
  std::function<void()> onDragStarted;
  std::function<void()> onDragEnded;
};

// "<n>" below 1000, else thousands with one decimal and "k" (1234 → "1.2k").
QString formatWordCount(std::int64_t words);
// "Just now", "<m>m ago", "<h>h ago", "Yesterday", "<d> days ago",
// "<w> weeks ago", then the date as day/month/year.
QString formatLastModified(const DateTime& time, const DateTime& now);
// The colour of "#RRGGBB", fully opaque; `fallback` for no label or any
// other form.
QColor accentColorOf(const std::optional<std::string>& colorLabel, const QColor& fallback);

// A card's description, taking the free height (at most two lines, then an
// ellipsis), and the thin rule under it; added to `column` of `card`.
struct CardDescription {
  ElidedLabel* text = nullptr;
  RuleLine* rule = nullptr;
};
CardDescription addCardDescription(QVBoxLayout* column, QWidget* card);

class ProjectCard : public HomeCardBase {
  Q_OBJECT

 public:
  // `now` is asked whenever the card shows its times.
  ProjectCard(ProjectEntity project, std::optional<ProjectSeriesInfo> seriesInfo, ProjectCardCallbacks callbacks,
              const ThemeData& theme, QWidget* parent = nullptr,
              std::function<DateTime()> now = [] { return DateTime::now(); });

  void setProject(ProjectEntity project, std::optional<ProjectSeriesInfo> seriesInfo);
  void setCallbacks(ProjectCardCallbacks callbacks);
  void setTheme(const ThemeData& theme) override;
  const ProjectEntity& project() const { return project_; }
  QColor accentColor() const { return accent_; }

  // The menu's entries for the current project, as (value, text, enabled).
  struct MenuItem {
    QString value;
    QString text;
    bool enabled = true;
  };
  std::vector<MenuItem> menuItems() const;
  // Runs a menu entry's action by its value ("open", "edit", "archive",
  // "restore", "add_to_series", "remove_from_series", "move_earlier",
  // "move_later", "delete"); an entry whose callback is absent does nothing.
  void runMenuAction(const QString& value);
  void openMenu();

  ElidedLabel* titleLabel() const { return title_; }
  QLabel* typeLabel() const { return type_; }
  QLabel* archivedChip() const { return archived_; }
  ElidedLabel* seriesLabel() const { return series_; }
  ElidedLabel* descriptionLabel() const { return description_; }
  QLabel* wordsLabel() const { return words_; }
  QLabel* percentLabel() const { return percent_; }
  ElidedLabel* lastModifiedLabel() const { return lastModified_; }
  IconButton* menuButton() const { return menuButton_; }
  bool hasProgressBar() const;

 protected:
  void paintCard(QPainter& painter, const QRectF& body) override;
  QPixmap dragFeedback() const override;
  void tapped() override;
  QColor shadowColor() const override { return accent_; }
  QColor focusColor() const override { return accent_; }
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void refresh();
  void applyColors();

  ProjectEntity project_;
  std::optional<ProjectSeriesInfo> seriesInfo_;
  ProjectCardCallbacks callbacks_;
  std::function<DateTime()> now_;
  QColor accent_;

  IconView* typeIcon_ = nullptr;
  ElidedLabel* title_ = nullptr;
  QLabel* type_ = nullptr;
  QLabel* archived_ = nullptr;
  QWidget* seriesRow_ = nullptr;
  IconView* seriesIcon_ = nullptr;
  ElidedLabel* series_ = nullptr;
  IconButton* menuButton_ = nullptr;
  ElidedLabel* description_ = nullptr;
  RuleLine* rule_ = nullptr;
  IconView* wordsIcon_ = nullptr;
  QLabel* words_ = nullptr;
  QLabel* percent_ = nullptr;
  ProgressLine* bar_ = nullptr;
  IconView* clockIcon_ = nullptr;
  ElidedLabel* lastModified_ = nullptr;
};

// A thin horizontal bar: its track and the filled share.
class ProgressLine : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressLine(QWidget* parent = nullptr);
  void setValue(double value);
  double value() const { return value_; }
  void setColors(const QColor& track, const QColor& bar);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double value_ = 0;
  QColor track_;
  QColor bar_;
};

// A thin rule in one colour.
class RuleLine : public QWidget {
  Q_OBJECT

 public:
  explicit RuleLine(QWidget* parent = nullptr);
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

}  // namespace tellwick::projects
