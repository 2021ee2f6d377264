#pragma once

// The thin bar under the page that follows today's goal: an icon,
// "<p> / <t> words today" (or "Goal reached!") and a progress line, in the colour of how
// far the goal has come. Hidden (no height) while no daily goal is tracked;
// a click anywhere opens the goals.

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/theme/theme_data.h"
#include "features/goals/bloc/daily_goal_cubit.h"

class QVariantAnimation;

namespace tellwick::projects {
class ElidedLabel;
class IconView;
}  // namespace tellwick::projects

namespace tellwick::goals {

// Green once reached or at three quarters, orange from half way, else the
// theme's primary colour.
QColor dailyGoalProgressColor(const DailyGoalState& state, const ColorScheme& scheme);
// "Goal reached!" or "<p> / <t> <unit> today".
QString dailyGoalText(const DailyGoalState& state);

class DailyGoalStatusBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 32;
  static constexpr int kSizeAnimationMs = 250;
  static constexpr int kProgressAnimationMs = 400;

  DailyGoalStatusBar(std::shared_ptr<DailyGoalCubit> cubit, std::function<void()> onTap, const ThemeData& theme,
                     QWidget* parent = nullptr);
  ~DailyGoalStatusBar() override;

  void setTheme(const ThemeData& theme);

  // For checks: what the bar shows now.
  bool isShowingGoal() const { return showing_; }
  QString text() const;
  QColor progressColor() const { return color_; }
  // The progress line's target and its drawn value (the animation's now).
  double targetProgress() const { return target_; }
  double drawnProgress() const { return drawn_; }
  bool isTextBold() const;

  QSize sizeHint() const override;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply(const DailyGoalState& state);
  bool instantMotion() const;
  void place();
  void animateHeight(int to);
  void animateProgress(double to);

  std::shared_ptr<DailyGoalCubit> cubit_;
  std::function<void()> onTap_;
  ThemeData theme_;
  Subscription subscription_;
  projects::IconView* icon_ = nullptr;
  QWidget* line_ = nullptr;
  projects::ElidedLabel* label_ = nullptr;
  QVariantAnimation* heightAnimation_ = nullptr;
  QVariantAnimation* progressAnimation_ = nullptr;
  bool showing_ = false;
  QColor color_;
  double target_ = 0;
  double drawn_ = 0;
  int textWidth_ = 0;
};

}  // namespace tellwick::goals
