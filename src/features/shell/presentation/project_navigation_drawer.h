#pragma once

// The navigation drawer of narrow windows: the heading "Project", every
// group with its destinations, then notifications, sharing, the game system
// of a tabletop project, the way back, settings and help. It reports which
// entry was chosen; the shell closes it and acts.

#include <QString>
#include <QWidget>

#include <vector>

#include "core/theme/theme_data.h"
#include "features/projects/presentation/project_destination.h"

class QAbstractButton;

namespace tellwick::projects {

struct DrawerOptions {
  std::vector<NavGroup> groups;
  // Flattened position of the highlighted destination.
  int selectedPosition = 0;
  bool tabletopModule = false;
  QString gameSystemLabel;
  bool shareAvailable = true;
  bool notificationsAvailable = true;
};

class ProjectNavigationDrawer : public QWidget {
  Q_OBJECT

 public:
  ProjectNavigationDrawer(DrawerOptions options, const ThemeData& theme, QWidget* parent = nullptr);

  // Destination entries in drawer order, then the other entries.
  QList<QAbstractButton*> destinationEntries() const { return destinations_; }
  QAbstractButton* entry(const QString& label) const;
  int selectedPosition() const { return options_.selectedPosition; }

 signals:
  void destinationChosen(int position);
  void notificationsChosen();
  void shareChosen();
  void gameSystemChosen();
  void backChosen();
  void settingsChosen();
  void helpChosen();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class Entry;

  QAbstractButton* addEntry(QWidget* list, NavIcon icon, const QString& label, const QString& subtitle = {});

  DrawerOptions options_;
  ThemeData theme_;
  QList<QAbstractButton*> destinations_;
  QList<QAbstractButton*> others_;
};

}  // namespace tellwick::projects
