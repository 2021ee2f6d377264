#pragma once

// The page shown for a location that leads nowhere: no route matches it, or
// its redirects went round more often than allowed.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tellwick {

struct ThemeData;

class ErrorScreen : public QWidget {
  Q_OBJECT

 public:
  // An empty `error` shows no description. `onGoToProjects` runs when the
  // user asks to leave the page.
  ErrorScreen(const QString& error, const ThemeData& theme, std::function<void()> onGoToProjects,
              QWidget* parent = nullptr);

  QString title() const;
  QString message() const;
  // Null when there is no error text.
  QLabel* descriptionLabel() const { return description_; }
  QPushButton* goToProjectsButton() const { return button_; }

 private:
  QLabel* title_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* description_ = nullptr;
  QPushButton* button_ = nullptr;
};

}  // namespace tellwick
