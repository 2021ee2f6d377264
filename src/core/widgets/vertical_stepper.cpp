/*
 * Lays out wizard steps as pairs of header and body in one column, and moves a single controls
 * widget into the body that is open. Headers are buttons that paint themselves from the current
 * theme; a click on one only emits stepTapped, and the body opens when the owner calls
 * setCurrentStep. The look of a header and the open step are separate: setLook changes paint
 * alone, so the owner keeps the two in agreement.
 */
#include "core/widgets/vertical_stepper.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "platform/fonts/icon_font.h"

namespace tellwick {

class VerticalStepper::Header : public QAbstractButton {
 public:
  Header(int index, const QString& title, const QString& subtitle, QWidget* parent)
      : QAbstractButton(parent), index_(index), subtitle_(subtitle) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint when the pointer enters or leaves, which the underMouse() tint in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    refreshName();
  }

  void setSubtitle(const QString& subtitle) {
    subtitle_ = subtitle;
    refreshName();
    update();
  }
  QString subtitle() const { return subtitle_; }
  void setLook(StepLook look, bool active) {
    look_ = look;
    active_ = active;
    update();
  }
  StepLook look() const { return look_; }
  bool isActive() const { return active_; }

  QSize sizeHint() const override { return {240, 64}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeData theme = currentAppTheme();
    const ColorScheme& colors = theme.colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
      QColor hover = colors.onSurface;
      // Focus wins over hover, so a header that has both gets the stronger tint.
      hover.setAlphaF(hasFocus() ? 0.12 : 0.06);
      painter.fillRect(rect(), hover);
    }
    // At the hinted height of 64 the circle's top is (64 - 24) / 2 = 20, and it spans x from 24 to
    // 48.
    const QRectF circle(24, (height() - 24) / 2.0, 24, 24);
    // The disabled look wins over `active`: such a header keeps the muted colours, though its
    // title still turns bold.
    const bool on = active_ && look_ != StepLook::disabled;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? colors.primary : colors.onSurface.lighter(160));
    painter.drawEllipse(circle);
    painter.setPen(on ? colors.onPrimary : colors.surface);
    if (look_ == StepLook::completed) {
      fonts::paintIcon(painter, circle.adjusted(4, 4, -4, -4), "check", false);
    } else {
      QFont number = toFont(theme.textTheme.labelMedium);
      painter.setFont(number);
      // Steps count from 0 in the code and from 1 on screen.
      painter.drawText(circle, Qt::AlignCenter, QString::number(index_ + 1));
    }
    QColor ink = colors.onSurface;
    if (!on) ink.setAlphaF(0.55);
    painter.setPen(ink);
    QFont title = toFont(theme.textTheme.titleMedium);
    title.setBold(active_);
    painter.setFont(title);
    // 48 + 12 = 60, the same left edge addStep gives the content below.
    const double x = circle.right() + 12;
    const QFontMetricsF titleMetrics(title);
    // Alone, the title is centred; with a subtitle it ends at the middle line, where the subtitle
    // begins. For a height of 64 and a title 20 high, the top is 22 or 12.
    const double top = subtitle_.isEmpty() ? (height() - titleMetrics.height()) / 2 : height() / 2.0 - titleMetrics.height();
    painter.drawText(QRectF(x, top, width() - x - 8, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (!subtitle_.isEmpty()) {
      QColor muted = colors.onSurface;
      muted.setAlphaF(0.6);
      painter.setPen(muted);
      const QFont small = toFont(theme.textTheme.bodySmall);
      painter.setFont(small);
      painter.drawText(QRectF(x, height() / 2.0, width() - x - 8, QFontMetricsF(small).height()),
                       Qt::AlignLeft | Qt::AlignVCenter, subtitle_);
    }
  }

 private:
  void refreshName() { setAccessibleName(subtitle_.isEmpty() ? text() : text() + ", " + subtitle_); }

  int index_;
  QString subtitle_;
  StepLook look_ = StepLook::numbered;
  bool active_ = false;
};

VerticalStepper::VerticalStepper(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // The stretch stays last in the column and takes the spare height, so the steps gather at the
  // top; addStep inserts in front of it.
  column_->addStretch(1);
}

int VerticalStepper::addStep(const QString& title, const QString& subtitle, QWidget* content) {
  const int index = stepCount();
  auto* header = new Header(index, title, subtitle, this);
  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  // The content sits right of the line under the step's circle.
  bodyLayout->setContentsMargins(60, 0, 24, 16);
  bodyLayout->setSpacing(0);
  content->setParent(body);
  bodyLayout->addWidget(content);
  column_->insertWidget(column_->count() - 1, header);
  // The count has grown by the header just inserted, so the same expression now puts the body
  // between that header and the stretch.
  column_->insertWidget(column_->count() - 1, body);
  steps_.push_back({header, body, bodyLayout, content});
  // `current_` starts at 0, so the first step added shows its body without a call to
  // setCurrentStep.
  body->setVisible(index == current_);
  // The captured index stays right because steps are appended and not removed or reordered.
  connect(header, &QAbstractButton::clicked, this, [this, index] { emit stepTapped(index); });
  return index;
}

void VerticalStepper::setSubtitle(int step, const QString& subtitle) {
  if (step >= 0 && step < stepCount()) steps_[step].header->setSubtitle(subtitle);
}

void VerticalStepper::setLook(int step, StepLook look, bool active) {
  if (step >= 0 && step < stepCount()) steps_[step].header->setLook(look, active);
}

void VerticalStepper::setCurrentStep(int step) {
  if (step < 0 || step >= stepCount()) return;
  current_ = step;
  for (int i = 0; i < stepCount(); ++i) steps_[i].body->setVisible(i == step);
  if (controls_) {
    controls_->setParent(steps_[step].body);
    steps_[step].bodyLayout->addWidget(controls_);
    // Changing a widget's parent hides it, so it has to be shown again after each move.
    controls_->show();
  }
}

void VerticalStepper::setControls(QWidget* controls) {
  // The replaced row is deleted later, so one of its own buttons may trigger the change; passing
  // the same row again keeps it.
  if (controls_ && controls_ != controls) controls_->deleteLater();
  controls_ = controls;
  // Places the row under the open step. While there are no steps this returns early, and the row
  // waits for the next setCurrentStep.
  setCurrentStep(current_);
}

QAbstractButton* VerticalStepper::header(int step) const {
  return step >= 0 && step < stepCount() ? steps_[step].header : nullptr;
}

QWidget* VerticalStepper::content(int step) const {
  return step >= 0 && step < stepCount() ? steps_[step].content : nullptr;
}

}  // namespace tellwick
