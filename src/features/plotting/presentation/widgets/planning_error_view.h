#pragma once

// The planning screens' error view: an error icon, the message and a
// "Retry" button, centred.

#include <QString>
#include <QWidget>

#include <functional>

#include "core/theme/theme_data.h"

class QLabel;

namespace tellwick::plotting {

class PlanningErrorView : public QWidget {
 public:
  PlanningErrorView(int iconSize, const ThemeData& theme, std::function<void()> retry, QWidget* parent = nullptr);

  void setMessage(const QString& text);
  QString message() const;
  // Without the icon and the button: a plain centred text ("Loading...").
  void setPlain(bool plain);

 private:
  QWidget* icon_;
  QLabel* label_;
  QWidget* retry_;
};

}  // namespace tellwick::plotting
