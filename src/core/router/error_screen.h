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
  // Also follows the look on screen: `currentTheme` is read again whenever
  // the application's look changes while the page shows.
  ErrorScreen(const QString& error, std::function<ThemeData()> currentTheme, std::function<void()> onGoToProjects,
              QWidget* parent = nullptr);

  QString title() const;
  QString message() const;
  // Null when there is no error text.
  QLabel* descriptionLabel() const { return description_; }
  QPushButton* goToProjectsButton() const { return button_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyLook(const ThemeData& theme);

  std::function<ThemeData()> currentTheme_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* description_ = nullptr;
  QPushButton* button_ = nullptr;
};

}  // namespace tellwick
