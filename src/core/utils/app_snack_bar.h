#pragma once

// The application's message bar: one at a time per window, floating at the
// bottom, in the colours of its level, with an optional close button, gone
// after its duration (a bar with an action stays until it is acted on or
// closed). A new bar replaces the one on screen at once.

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>

class QLabel;
class QTimer;
class QAbstractButton;

namespace tellwick {

struct ColorScheme;

enum class SnackBarLevel { info, success, warning, error };

struct SnackBarColors {
  QColor background;
  QColor foreground;  // text and close icon
};

SnackBarColors snackBarColors(SnackBarLevel level, const ColorScheme& scheme);

// A text button on the bar ("Undo", "Report"); pressing it runs the callback
// and dismisses the bar.
struct SnackBarAction {
  QString label;
  std::function<void()> onPressed;
};

// Where bars take their colours from: the current theme's scheme. Until the
// root sets it, the sepia look the application starts in.
void setAppSnackBarColorSchemeProvider(std::function<ColorScheme()> provider);

class AppSnackBar : public QFrame {
  Q_OBJECT

 public:
  AppSnackBar(QWidget* window, const QString& text, SnackBarLevel level, const SnackBarColors& colors,
              std::chrono::milliseconds duration, bool showCloseIcon, SnackBarAction action = {});

  QString text() const;
  // Null when the bar has no action.
  QAbstractButton* actionButton() const { return actionButton_; }
  SnackBarLevel level() const { return level_; }
  const SnackBarColors& colors() const { return colors_; }
  QAbstractButton* closeButton() const { return closeButton_; }

  // Hides the bar now and deletes it later; emits dismissed once.
  void dismiss();

 signals:
  void dismissed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();

  SnackBarLevel level_;
  SnackBarColors colors_;
  QLabel* label_ = nullptr;
  QAbstractButton* closeButton_ = nullptr;
  QAbstractButton* actionButton_ = nullptr;
  QTimer* timer_ = nullptr;
  bool dismissed_ = false;
};

// Shows `text` at the bottom of host's window; the bar belongs to that window.
QPointer<AppSnackBar> showAppSnackBar(QWidget* host, const QString& text, SnackBarLevel level = SnackBarLevel::info,
                                      std::chrono::milliseconds duration = std::chrono::seconds(4),
                                      bool showCloseIcon = true);
// The same bar with an action button before the close icon.
QPointer<AppSnackBar> showAppSnackBar(QWidget* host, const QString& text, SnackBarLevel level,
                                      std::chrono::milliseconds duration, bool showCloseIcon,
                                      SnackBarAction action);

}  // namespace tellwick
