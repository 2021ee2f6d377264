#pragma once

// The body of the style panel's "Visual Theme" section: the page background
// (texture swatches, background colour, texture opacity) and the colours of
// body text, headings, accent and the entity cards. Each colour row opens a
// small hex dialog; colours are stored as eight upper-case digits AARRGGBB.

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "features/workspace/presentation/widgets/theme_panel_base.h"

class QLabel;
class QToolButton;

namespace tellwick {
class SliderRow;
}  // namespace tellwick

namespace tellwick::workspace {

// The text the colour dialog starts with: "#" and the six colour digits of
// an opaque colour, all eight when the stored alpha is not FF (so applying it
// unchanged keeps the transparency), "#" alone for none.
QString colorDialogText(const std::optional<QString>& stored);
// What applying the dialog's text stores: six hexadecimal digits get an
// opaque alpha, eight are kept, both upper-cased; anything else changes
// nothing (none).
std::optional<QString> appliedColorText(const QString& text);

struct TextureInfo {
  PageBackgroundTexture texture;
  QString name;
  QColor sample;
};
const std::vector<TextureInfo>& textureSwatchInfo();

// A 48 × 48 sample of one texture; checked when it is the theme's.
class TextureSwatch : public QAbstractButton {
  Q_OBJECT

 public:
  TextureSwatch(const TextureInfo& info, QWidget* parent = nullptr);
  PageBackgroundTexture texture() const { return texture_; }
  QSize sizeHint() const override { return {48, 48}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Only the theme checks a swatch: a press asks for the texture.
  void nextCheckState() override {}

 private:
  PageBackgroundTexture texture_;
  QColor sample_;
};

// A 32 × 32 swatch of a stored colour, a plus on a clear square when none.
class ColorSwatch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ColorSwatch(QWidget* parent = nullptr);
  void setColor(std::optional<QColor> color);
  std::optional<QColor> color() const { return color_; }
  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QColor> color_;
};

class ColorRow : public QWidget {
  Q_OBJECT

 public:
  ColorRow(const QString& label, std::function<void(std::optional<QString>)> onChange, QWidget* parent = nullptr);

  void setValue(const std::optional<QString>& stored);
  ColorSwatch* swatch() const { return swatch_; }
  QToolButton* resetButton() const { return reset_; }
  // Opens the hex dialog over the window; returns it (object name "colorHexDialog").
  QWidget* openDialog();

 private:
  QString label_;
  std::function<void(std::optional<QString>)> onChange_;
  std::optional<QString> stored_;
  ColorSwatch* swatch_;
  QToolButton* reset_;
};

class VisualThemePanel : public ThemePanelBase {
  Q_OBJECT

 public:
  VisualThemePanel(DesignThemeCubit& cubit, QWidget* parent = nullptr);

  const std::vector<TextureSwatch*>& textureSwatches() const { return swatches_; }
  QWidget* opacityRow() const { return opacityRow_; }
  SliderRow* opacitySlider() const { return opacity_; }
  ColorRow* backgroundRow() const { return background_; }
  ColorRow* bodyTextRow() const { return bodyText_; }
  ColorRow* headingsRow() const { return headings_; }
  ColorRow* accentRow() const { return accent_; }
  ColorRow* cardAccentRow() const { return cardAccent_; }
  ColorRow* cardBackgroundRow() const { return cardBackground_; }

 protected:
  void apply(const DesignTheme& theme) override;

 private:
  std::vector<TextureSwatch*> swatches_;
  QWidget* opacityRow_ = nullptr;
  SliderRow* opacity_ = nullptr;
  ColorRow* background_ = nullptr;
  ColorRow* bodyText_ = nullptr;
  ColorRow* headings_ = nullptr;
  ColorRow* accent_ = nullptr;
  ColorRow* cardAccent_ = nullptr;
  ColorRow* cardBackground_ = nullptr;
};

}  // namespace tellwick::workspace
