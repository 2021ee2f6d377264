#pragma once

// The strip under the project top bar that switches between the project's
// three workspaces: "Write", "Design" and "Export". The active chip follows
// the location; a press asks for the workspace's location.

#include <QString>
#include <QWidget>

#include "core/theme/theme_data.h"
#include "features/projects/presentation/project_destination.h"

class QAbstractButton;

namespace tellwick::projects {

class WorkspaceTabBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 40;

  WorkspaceTabBar(const QString& projectId, const ThemeData& theme, QWidget* parent = nullptr);

  void setLocation(const QString& location);
  WorkspaceTab activeTab() const { return active_; }
  void setTheme(const ThemeData& theme);
  QAbstractButton* tabButton(WorkspaceTab tab) const;

  // The location a tab opens: the base path, ".../design" or ".../compile".
  static QString locationFor(const QString& projectId, WorkspaceTab tab);

 signals:
  void goRequested(const QString& location);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class TabChip;

  QString projectId_;
  ThemeData theme_;
  WorkspaceTab active_ = WorkspaceTab::write;
  TabChip* chips_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace tellwick::projects
