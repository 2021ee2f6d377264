#pragma once

// The Accessibility and Reading Guide sections of the settings screen. Both
// keep no settings of their own: every control calls one operation of its
// state holder and shows the result through the next state. The rows are
// made once and shown, hidden and refreshed per state, so a slider being
// dragged survives the states its own changes cause.

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <cstdint>

#include "platform/stream/stream.h"

class QLabel;
class QPushButton;

namespace tellwick::settings {

class DyslexiaSettingsCubit;
class ReadingGuideSettingsCubit;
struct DyslexiaSettings;
struct DyslexiaSettingsState;
struct ReadingGuideState;
class SettingsSliderRow;
class SettingsTile;

// "Font: OpenDyslexic, 18pt, 1.8x line height, Cream background" and the
// override line.
QString dyslexiaPreviewText(const DyslexiaSettings& settings);

// A square or round colour sample with a border in the divider colour.
class ColorSwatchView : public QWidget {
  Q_OBJECT

 public:
  ColorSwatchView(QColor color, int size, bool round, QWidget* parent = nullptr);
  QColor color() const { return color_; }
  void setColor(QColor color);
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  int size_;
  bool round_;
};

// One swatch of the guide colour sheet: a checkable round button whose
// accessible name is "Set guide color to <name>".
class GuideColorSwatch : public QAbstractButton {
  Q_OBJECT

 public:
  GuideColorSwatch(std::uint32_t argb, const QString& name, bool selected, QWidget* parent = nullptr);
  std::uint32_t argb() const { return argb_; }
  QSize sizeHint() const override { return {48, 48}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::uint32_t argb_;
};

// The palette colour's name ("blue"), "custom" for any other colour.
QString guideColorName(std::uint32_t argb);

class AccessibilitySection : public QWidget {
  Q_OBJECT

 public:
  explicit AccessibilitySection(DyslexiaSettingsCubit& cubit, QWidget* parent = nullptr);

  SettingsTile* modeTile() const { return mode_; }
  QPushButton* recommendedButton() const { return recommended_; }
  QLabel* previewLabel() const { return preview_; }
  SettingsTile* fontTile() const { return font_; }
  SettingsSliderRow* fontSizeRow() const { return fontSize_; }
  SettingsSliderRow* letterSpacingRow() const { return letterSpacing_; }
  SettingsSliderRow* lineSpacingRow() const { return lineSpacing_; }
  SettingsSliderRow* wordSpacingRow() const { return wordSpacing_; }
  SettingsTile* tintTile() const { return tint_; }
  SettingsTile* bionicTile() const { return bionic_; }
  SettingsTile* reduceAnimationsTile() const { return reduceAnimations_; }
  QPushButton* resetButton() const { return reset_; }

 private:
  void render(const DyslexiaSettingsState& state);
  void openFontSheet();
  void openTintSheet();
  void openBionicSheet();

  DyslexiaSettingsCubit& cubit_;
  SettingsTile* loading_ = nullptr;
  SettingsTile* mode_ = nullptr;
  QPushButton* recommended_ = nullptr;
  QWidget* details_ = nullptr;
  QWidget* previewBox_ = nullptr;
  QLabel* preview_ = nullptr;
  SettingsTile* font_ = nullptr;
  SettingsSliderRow* fontSize_ = nullptr;
  SettingsSliderRow* letterSpacing_ = nullptr;
  SettingsSliderRow* lineSpacing_ = nullptr;
  SettingsSliderRow* wordSpacing_ = nullptr;
  SettingsTile* tint_ = nullptr;
  SettingsTile* bionic_ = nullptr;
  SettingsTile* reduceAnimations_ = nullptr;
  QPushButton* reset_ = nullptr;
  Subscription subscription_;
};

class ReadingGuideSection : public QWidget {
  Q_OBJECT

 public:
  explicit ReadingGuideSection(ReadingGuideSettingsCubit& cubit, QWidget* parent = nullptr);

  SettingsTile* modeTile() const { return mode_; }
  QPushButton* recommendedButton() const { return recommended_; }
  SettingsTile* colorTile() const { return color_; }
  SettingsSliderRow* opacityRow() const { return opacity_; }
  SettingsSliderRow* thicknessRow() const { return thickness_; }
  SettingsSliderRow* dimRow() const { return dim_; }
  SettingsTile* animateTile() const { return animate_; }
  QPushButton* turnOffButton() const { return turnOff_; }

 private:
  void render(const ReadingGuideState& state);
  void openModeSheet();
  void openColorSheet();

  ReadingGuideSettingsCubit& cubit_;
  SettingsTile* loading_ = nullptr;
  SettingsTile* mode_ = nullptr;
  QPushButton* recommended_ = nullptr;
  QWidget* details_ = nullptr;
  SettingsTile* color_ = nullptr;
  ColorSwatchView* colorSwatch_ = nullptr;
  SettingsSliderRow* opacity_ = nullptr;
  SettingsSliderRow* thickness_ = nullptr;
  SettingsSliderRow* dim_ = nullptr;
  SettingsTile* animate_ = nullptr;
  QPushButton* turnOff_ = nullptr;
  Subscription subscription_;
};

}  // namespace tellwick::settings
