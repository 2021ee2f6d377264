#pragma once

// Stands in for a screen that is not built yet: the destination's title,
// centred, so every route can be opened and told apart.

#include <QWidget>

class QLabel;

namespace tellwick {

class PlaceholderPage : public QWidget {
  Q_OBJECT

 public:
  explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);

  QString title() const;

 private:
  QLabel* title_ = nullptr;
};

}  // namespace tellwick
