#pragma once

// Every plotline of a project, visible or hidden, in a list reordered by
// each row's handle, with Hide/Show, Edit and Delete on each row and Add in
// the title. The dialog keeps its own copy of the list and writes nothing:
// each change is reported at once to its opener.

#include <QDialog>
#include <QFrame>

#include <functional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/plotting/domain/entities/plotline_entity.h"

class QLabel;
class QVBoxLayout;

namespace tellwick {
class IconButton;
}

namespace tellwick::plotting {

class PlotlineListTile : public QFrame {
  Q_OBJECT

 public:
  PlotlineListTile(const PlotlineEntity& plotline, int index, const ThemeData& theme, QWidget* parent = nullptr);

  const PlotlineEntity& plotline() const { return plotline_; }
  QWidget* handle() const { return handle_; }
  QLabel* nameLabel() const { return name_; }
  IconButton* visibilityButton() const { return visibility_; }
  IconButton* editButton() const { return edit_; }
  IconButton* deleteButton() const { return delete_; }

 signals:
  void editRequested();
  void deleteRequested();
  void visibilityToggled();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PlotlineEntity plotline_;
  QColor card_;
  QWidget* handle_ = nullptr;
  QLabel* name_ = nullptr;
  IconButton* visibility_ = nullptr;
  IconButton* edit_ = nullptr;
  IconButton* delete_ = nullptr;
};

struct PlotlineManagementReports {
  std::function<void(const std::vector<PlotlineEntity>&)> reordered;
  std::function<void(const PlotlineEntity&)> changed;
  std::function<void(const PlotlineEntity&)> added;
  std::function<void(const PlotlineEntity&)> deleted;
};

class PlotlineManagementDialog : public QDialog {
  Q_OBJECT

 public:
  PlotlineManagementDialog(std::string projectId, std::vector<PlotlineEntity> plotlines,
                           PlotlineManagementReports reports, const ThemeData& theme, QWidget* parent = nullptr);

  const std::vector<PlotlineEntity>& plotlines() const { return plotlines_; }
  std::vector<PlotlineListTile*> tiles() const;
  QWidget* emptyState() const { return empty_; }
  IconButton* addButton() const { return add_; }

  // The list's drop, in the reorderable list's convention: the new index
  // counts the places before the row is taken out.
  void reorder(int oldIndex, int newIndex);
  void toggleVisibility(const std::string& id);
  void edit(const std::string& id);
  void add();
  void confirmDelete(const std::string& id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void remove(const std::string& id);
  int gapAt(int listY) const;
  void showDropIndicator(int gap);

  std::string projectId_;
  std::vector<PlotlineEntity> plotlines_;
  PlotlineManagementReports reports_;
  ThemeData theme_;
  QWidget* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* indicator_ = nullptr;
  IconButton* add_ = nullptr;
  int dragRow_ = -1;
  bool dragging_ = false;
  int pressY_ = 0;
};

// The confirmation text of deleting `name`.
QString deletePlotlineQuestion(const QString& name);

PlotlineManagementDialog* showPlotlineManagementDialog(QWidget* context, std::string projectId,
                                                       std::vector<PlotlineEntity> plotlines,
                                                       PlotlineManagementReports reports, const ThemeData& theme);

}  // namespace tellwick::plotting
