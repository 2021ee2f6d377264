#pragma once

// The controls of the named-style editor: a number field with minus and plus
// buttons, a format toggle tile, and the outlined stepper button.

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/theme/theme_data.h"

class QLabel;
class QLineEdit;

namespace tellwick::editor {

// An outlined minus or plus button; without an action it is disabled.
class StepperButton : public QAbstractButton {
  Q_OBJECT

 public:
  StepperButton(const ThemeData& theme, const QString& icon, QWidget* parent = nullptr);
  void setAction(std::function<void()> action);
  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeData theme_;
  QString icon_;
  std::function<void()> action_;
};

// An icon tile with a tooltip; a tap reports the opposite of its active flag.
class FormatToggle : public QAbstractButton {
  Q_OBJECT

 public:
  FormatToggle(const ThemeData& theme, const QString& label, const QString& icon,
               std::function<void(bool)> changed, QWidget* parent = nullptr);
  void setActive(bool active);
  bool isActive() const { return active_; }
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeData theme_;
  QString icon_;
  bool active_ = false;
};

struct NumberFieldRange {
  double minimum = 0;
  double maximum = 100;
  double step = 1;
  int decimals = 0;
};

// A label, minus, the number box (with its unit) and plus. While typing, a
// number inside the range is reported as it stands; one outside it waits for
// the entry to be committed (Enter or leaving the box) and is then clamped,
// so a first digit is never raised to the minimum under the writer's hands.
class StepperNumberField : public QWidget {
  Q_OBJECT

 public:
  StepperNumberField(const ThemeData& theme, const QString& label, const QString& unit, NumberFieldRange range,
                     std::function<void(std::optional<double>)> changed, QWidget* parent = nullptr);

  // Refills the box only when it does not already read as `value`.
  void setValue(std::optional<double> value);
  std::optional<double> value() const { return value_; }

  // Empty for none; decimals below 1 give the whole part (12.7 gives "12").
  static QString formatValue(std::optional<double> value, int decimals);

  void increment();
  void decrement();

  QLineEdit* box() const { return box_; }
  StepperButton* minusButton() const { return minus_; }
  StepperButton* plusButton() const { return plus_; }

 private:
  void step(double delta);
  void edited(const QString& text);
  void commit();
  void report(std::optional<double> value);
  void updateButtons();

  NumberFieldRange range_;
  std::function<void(std::optional<double>)> changed_;
  std::optional<double> value_;
  QLineEdit* box_ = nullptr;
  StepperButton* minus_ = nullptr;
  StepperButton* plus_ = nullptr;
};

}  // namespace tellwick::editor
