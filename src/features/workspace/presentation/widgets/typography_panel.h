#pragma once

// The body of the style panel's "Typography" section: body font, font size,
// line height, paragraph style and indent, paragraph spacing and alignment
// of the active theme. A slider reports every step it passes while dragged;
// its caption always names the theme's own value, also when the thumb has
// to stand at an end of its range.

#include <QString>

#include "features/workspace/presentation/widgets/theme_panel_base.h"

class QLabel;
class QSlider;

namespace tellwick {
class DropDownField;
class SegmentedButton;
class SliderRow;
}  // namespace tellwick

namespace tellwick::workspace {

// The ten choosable fonts, in list order (the eight ordinary, then the two accessibility ones).
const QStringList& typographyFontFamilies();
// The family the drop-down shows: the theme's when listed, else "Garamond".
QString shownFontFamily(const QString& family);

class TypographyPanel : public ThemePanelBase {
  Q_OBJECT

 public:
  TypographyPanel(DesignThemeCubit& cubit, QWidget* parent = nullptr);

  DropDownField* fontField() const { return font_; }
  SliderRow* fontSizeRow() const { return fontSize_; }
  SliderRow* lineHeightRow() const { return lineHeight_; }
  SliderRow* indentRow() const { return indent_; }
  SliderRow* spacingRow() const { return spacing_; }
  SegmentedButton* paragraphStyleChoice() const { return paragraphStyle_; }
  SegmentedButton* alignmentChoice() const { return alignment_; }
  // The value bubble over a slider being dragged; hidden otherwise.
  QLabel* bubble() const { return bubble_; }

 protected:
  void apply(const DesignTheme& theme) override;

 private:
  SliderRow* addSlider(double min, double max, int divisions, std::function<QString(double)> caption,
                       std::function<QString(double)> bubble, std::function<void(double)> onChange);

  DropDownField* font_ = nullptr;
  SliderRow* fontSize_ = nullptr;
  SliderRow* lineHeight_ = nullptr;
  SegmentedButton* paragraphStyle_ = nullptr;
  SliderRow* indent_ = nullptr;
  SliderRow* spacing_ = nullptr;
  SegmentedButton* alignment_ = nullptr;
  QLabel* bubble_ = nullptr;
};

}  // namespace tellwick::workspace
