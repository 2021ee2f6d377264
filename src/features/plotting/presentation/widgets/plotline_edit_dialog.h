#pragma once

// Creating or editing one plotline: name, type, colour and description.
// The dialog writes nothing itself: Save hands the resulting plotline to
// its opener and closes.

#include <QAbstractButton>
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/plotting/domain/entities/plotline_entity.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tellwick::plotting {

// Green, blue, red, orange, purple, cyan, pink, brown, blue grey, yellow,
// light green, deep purple.
inline constexpr std::array<std::uint32_t, 12> kPlotlinePalette = {
    0xFF4CAF50, 0xFF2196F3, 0xFFF44336, 0xFFFF9800, 0xFF9C27B0, 0xFF00BCD4,
    0xFFE91E63, 0xFF795548, 0xFF607D8B, 0xFFFFEB3B, 0xFF8BC34A, 0xFF673AB7};

// The relative luminance of an sRGB colour, 0 (black) to 1 (white).
double relativeLuminance(std::uint32_t argb);

// One painted palette circle of 36: the selected one has a ring of 3 in the
// primary colour, a glow in its own colour and a check that is black on
// light colours and white on dark ones.
class PlotlineColorSwatch : public QAbstractButton {
  Q_OBJECT

 public:
  PlotlineColorSwatch(std::uint32_t argb, const ThemeData& theme, QWidget* parent = nullptr);

  std::uint32_t color() const { return argb_; }
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // The check's colour on this swatch.
  QColor checkColor() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::uint32_t argb_;
  QColor primary_;
  bool selected_ = false;
};

class PlotlineEditDialog : public QDialog {
  Q_OBJECT

 public:
  using SaveAction = std::function<void(const PlotlineEntity&)>;

  // No plotline: a new one of `projectId`.
  PlotlineEditDialog(std::optional<PlotlineEntity> plotline, std::string projectId, SaveAction onSave,
                     const ThemeData& theme, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return name_; }
  QComboBox* typeField() const { return type_; }
  QPlainTextEdit* descriptionField() const { return description_; }
  const std::vector<PlotlineColorSwatch*>& swatches() const { return swatches_; }
  QPushButton* saveButton() const { return save_; }
  std::uint32_t selectedColor() const { return color_; }

  void save();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void choose(std::uint32_t argb);

  std::optional<PlotlineEntity> plotline_;
  std::string projectId_;
  SaveAction onSave_;
  ThemeData theme_;
  std::uint32_t color_ = kPlotlinePalette[0];
  QLineEdit* name_ = nullptr;
  QComboBox* type_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QPushButton* save_ = nullptr;
  std::vector<PlotlineColorSwatch*> swatches_;
};

// Shows the dialog on the window's modal layer; null without a context.
PlotlineEditDialog* showPlotlineEditDialog(QWidget* context, std::optional<PlotlineEntity> plotline,
                                           std::string projectId, PlotlineEditDialog::SaveAction onSave,
                                           const ThemeData& theme);

}  // namespace tellwick::plotting
