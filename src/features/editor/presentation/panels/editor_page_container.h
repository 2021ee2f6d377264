#pragma once

// The editor framed as a page: a sheet in the page colour (the design
// preview's page colour when one is on, else the theme's surface), tinted
// for reading comfort when a tint is given, centred on the editor's backdrop.

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "core/theme/theme_data.h"

namespace tellwick::workspace {
struct DesignTheme;
}

namespace tellwick::editor {

class EditorPageContainer : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxPageWidth = 860;
  static constexpr int kPageMargin = 24;

  EditorPageContainer(const ThemeData& theme, QWidget* parent = nullptr);

  // Takes the child in; the previous child is unparented and handed back.
  QWidget* setChild(QWidget* child);
  QWidget* child() const { return child_; }
  void setTint(const std::optional<QColor>& tint);
  void setDesignTheme(const workspace::DesignTheme* theme);
  void setTheme(const ThemeData& theme);
  QColor pageColor() const;
  QRect pageRect() const;

  // Whether a design theme gives the page a look of its own (a colour or a texture).
  static bool givesPageLook(const workspace::DesignTheme* theme);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();

  ThemeData theme_;
  QPointer<QWidget> child_;
  std::optional<QColor> tint_;
  std::optional<QColor> designPage_;
};

}  // namespace tellwick::editor
