#pragma once

// The editor framed as a page of paper on a backdrop: the paper colour (a
// reading tint when given, else the design preview's page colour, else the
// theme's surface), the design's texture tiled over it, a border by theme,
// at most 800 wide and centred. A dark design page darkens the backdrop.

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "core/theme/theme_data.h"
#include "features/editor/presentation/view/design_page_look.h"

namespace tellwick::workspace {
struct DesignTheme;
}

namespace tellwick::settings {
struct DyslexiaSettings;
}

namespace tellwick::editor {

// The paper colour the reading settings ask for while they are on, else none.
std::optional<QColor> readingPaperColor(const settings::DyslexiaSettings& reading);

class EditorPageContainer : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxPageWidth = 800;

  EditorPageContainer(const ThemeData& theme, QWidget* parent = nullptr);

  // Takes the child in; the previous child is unparented and handed back.
  QWidget* setChild(QWidget* child);
  QWidget* child() const { return child_; }
  // The paper colour the screen asks for (the reading tint); none leaves it to the design.
  void setTint(const std::optional<QColor>& paperColor);
  // The design preview's theme, or null; the values are copied.
  void setDesignTheme(const workspace::DesignTheme* theme);
  void setTheme(const ThemeData& theme);

  QColor pageColor() const;
  QColor backdropColor() const;
  // The tiled texture, null when none shows.
  const QImage& texture() const { return texture_; }
  double textureOpacity() const { return textureOpacity_; }
  // The border's colour and width; width 0 for none.
  BorderSide border() const;
  QRect pageRect() const;

  // Whether a design theme gives the page a look of its own (a colour or a texture).
  static bool givesPageLook(const workspace::DesignTheme* theme);
  // W3C relative luminance, 0 for black to 1 for white.
  static double relativeLuminance(const QColor& color);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();
  void refresh();

  ThemeData theme_;
  QPointer<QWidget> child_;
  std::optional<QColor> paper_;
  std::optional<QColor> designPage_;
  QImage texture_;
  QString texturePath_;
  double textureOpacity_ = 1;
};

}  // namespace tellwick::editor
