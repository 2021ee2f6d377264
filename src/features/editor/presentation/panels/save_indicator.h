#pragma once

// The small mark beside the document title that tells the writer whether the
// open document has unsaved edits, is being written, was just written or
// could not be written; after a failure a click saves again. The status is
// derived by the app bar; the indicator only shows it.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/theme/theme_data.h"
#include "platform/time/timer_source.h"

class QLabel;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;

namespace tellwick::editor {

enum class SaveStatus { saved, unsaved, saving, error };

class SaveIndicator : public QWidget {
  Q_OBJECT

 public:
  // The five looks the indicator changes between; `empty` takes no room.
  enum class View { saved, unsaved, saving, error, empty };

  static constexpr int kSavedMarkMs = 2000;
  static constexpr int kCrossFadeMs = 200;

  // `timers` unset: Qt timers.
  SaveIndicator(const ThemeData& theme, std::function<void()> onRetry,
                std::shared_ptr<EditorTimerSource> timers = nullptr, QWidget* parent = nullptr);
  ~SaveIndicator() override;

  // The first status is taken as it is; later ones are compared with the one before.
  void setStatus(SaveStatus status, const std::optional<QString>& errorMessage = std::nullopt);
  void setTheme(const ThemeData& theme);
  // As when newly made: the next status is compared with nothing and a running mark goes.
  void reset();

  SaveStatus status() const { return status_; }
  View view() const;
  QString text() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh(bool animate);
  QColor viewColor(View view) const;

  ThemeData theme_;
  std::function<void()> onRetry_;
  std::shared_ptr<EditorTimerSource> timers_;
  SaveStatus status_ = SaveStatus::saved;
  std::optional<QString> errorMessage_;
  bool started_ = false;
  bool askedMotion_ = false;
  bool showSavedConfirmation_ = false;
  std::unique_ptr<EditorTimer> hideTimer_;
  std::optional<SaveStatus> previousStatus_;
  View shownView_ = View::empty;
  QGraphicsOpacityEffect* fade_ = nullptr;
  QPropertyAnimation* fadeIn_ = nullptr;
  double spinAngle_ = 0;
  QTimer* spin_ = nullptr;
};

}  // namespace tellwick::editor
