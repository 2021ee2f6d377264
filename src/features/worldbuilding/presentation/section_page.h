#pragma once

// The page of a story world's section (the Characters hub, the Locations and
// Organizations pages): it fills the look's surface, holds the stack of its
// pages (loading, error, list, profile, ...) and follows a switched look in
// place, handing the change to the section.

#include <QWidget>

#include <functional>

#include "core/theme/theme_data.h"

class QStackedWidget;

namespace tellwick::worldbuilding {

class SectionPage : public QWidget {
  Q_OBJECT

 protected:
  // `theme` gives the look now, also each time the look may have changed.
  SectionPage(const QString& objectName, const QString& accessibleName, std::function<ThemeData()> theme,
              QWidget* parent);

  // The look changed: theme_ holds the new one and the surface has its colour.
  virtual void applyTheme() = 0;

  bool event(QEvent* event) override;

  ThemeData theme_;
  QStackedWidget* pages_ = nullptr;

 private:
  void fillSurface();
  void refreshTheme();

  std::function<ThemeData()> themeSource_;
  bool themeRefreshPending_ = false;
};

}  // namespace tellwick::worldbuilding
