#pragma once

// Stands in for a screen that is not built yet: the destination's title, so
// every route can be opened and told apart. Outside the project shell it is
// a page with an app bar whose back button leaves it (see goBack).

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tellwick {

class PlaceholderPage : public QWidget {
  Q_OBJECT

 public:
  // The title centred, for a page inside the project shell.
  explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
  // An app bar with a "Back" button that runs `onBack`, and the title.
  PlaceholderPage(const QString& title, std::function<void()> onBack, QWidget* parent = nullptr);

  QString title() const;
  // Null for a page without an app bar.
  QToolButton* backButton() const { return back_; }
  // What the back button does; nothing for a page without one.
  void goBack();

 private:
  QLabel* title_ = nullptr;
  QToolButton* back_ = nullptr;
  std::function<void()> onBack_;
};

}  // namespace tellwick
