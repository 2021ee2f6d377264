#pragma once

// The round colour choice of the tag dialogs: 36 across, filled with its
// colour, or the neutral surface with a "blocked" mark for no colour; a
// thick primary ring when selected, a thin faint outline otherwise.

#include <QAbstractButton>
#include <QColor>

#include <optional>
#include <string>

#include "core/theme/theme_data.h"
#include "features/tags/domain/tag_entity.h"

namespace tellwick::tags {

QColor tagQColor(Argb argb);
// The neutral fill of a tag without colour: the highest surface container, else the surface.
QColor tagNeutralColor(const ColorScheme& scheme);

class TagColorCircle : public QAbstractButton {
  Q_OBJECT

 public:
  // `hex` none is the no-colour circle.
  TagColorCircle(std::optional<std::string> hex, const ThemeData& theme, QWidget* parent = nullptr);

  const std::optional<std::string>& hex() const { return hex_; }
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }

  QSize sizeHint() const override { return {36, 36}; }
  QSize minimumSizeHint() const override { return {36, 36}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<std::string> hex_;
  ThemeData theme_;
  bool selected_ = false;
};

}  // namespace tellwick::tags
