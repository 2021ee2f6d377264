#pragma once

// The body of the style panel's "Margins" section: the three presets, the
// four margin fields and the two switches. A field keeps what the writer
// typed ("0.8", "3.") while the theme holds the same number; a preset or
// another theme rewrites it with three decimals.

#include <QString>
#include <QValidator>
#include <functional>
#include <optional>

#include "features/workspace/presentation/widgets/theme_panel_base.h"

class QLineEdit;

namespace tellwick {
class DenseTextField;
class SegmentedButton;
class SwitchRow;
}  // namespace tellwick

namespace tellwick::workspace {

// Lets through digits and points only; other characters are dropped, not refused.
class MarginTextFilter : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
};

// The text of a margin field after the theme changed to `value`.
QString resyncedMarginText(const QString& text, std::optional<double> value);
// What an edited text stores: the number, or none for anything else.
std::optional<double> parsedMargin(const QString& text);

class MarginField : public QWidget {
  Q_OBJECT

 public:
  MarginField(const QString& label, std::function<void(std::optional<double>)> onChange, QWidget* parent = nullptr);

  void setValue(std::optional<double> value);
  QLineEdit* lineEdit() const;

 private:
  DenseTextField* field_;
  bool shownOnce_ = false;
};

class MarginsPanel : public ThemePanelBase {
  Q_OBJECT

 public:
  MarginsPanel(DesignThemeCubit& cubit, QWidget* parent = nullptr);

  SegmentedButton* presetChoice() const { return presets_; }
  MarginField* insideField() const { return inside_; }
  MarginField* outsideField() const { return outside_; }
  MarginField* topField() const { return top_; }
  MarginField* bottomField() const { return bottom_; }
  SwitchRow* mirrorSwitch() const { return mirror_; }
  SwitchRow* gutterSwitch() const { return gutter_; }

 protected:
  void apply(const DesignTheme& theme) override;

 private:
  SegmentedButton* presets_ = nullptr;
  MarginField* inside_ = nullptr;
  MarginField* outside_ = nullptr;
  MarginField* top_ = nullptr;
  MarginField* bottom_ = nullptr;
  SwitchRow* mirror_ = nullptr;
  SwitchRow* gutter_ = nullptr;
};

}  // namespace tellwick::workspace
