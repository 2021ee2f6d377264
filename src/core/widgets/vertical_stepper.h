#pragma once

// A vertical wizard: one header per step (a numbered or checked circle, the
// title and a subtitle) and, under the open step, its content and a row of
// controls the owner fills. A press on any header reports the step; the owner
// decides which step opens.

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace tellwick {

class VerticalStepper : public QWidget {
  Q_OBJECT

 public:
  enum class StepLook { numbered, completed, disabled };

  explicit VerticalStepper(QWidget* parent = nullptr);

  // Appends a step; takes ownership of `content`.
  int addStep(const QString& title, const QString& subtitle, QWidget* content);
  int stepCount() const { return static_cast<int>(steps_.size()); }
  void setSubtitle(int step, const QString& subtitle);
  void setLook(int step, StepLook look, bool active);
  // Opens the step: its content and the controls show under its header.
  void setCurrentStep(int step);
  int currentStep() const { return current_; }
  // The row under the open step; takes ownership and moves with the step.
  void setControls(QWidget* controls);

  QAbstractButton* header(int step) const;
  QWidget* content(int step) const;

 signals:
  void stepTapped(int step);

 private:
  class Header;
  struct Step {
    Header* header;
    QWidget* body;
    QVBoxLayout* bodyLayout;
    QWidget* content;
  };
  std::vector<Step> steps_;
  QVBoxLayout* column_;
  QPointer<QWidget> controls_;
  int current_ = 0;
};

}  // namespace tellwick
