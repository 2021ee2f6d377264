#pragma once

// The body of the style panel's "Page Layout" section: the trim size in
// groups under headings that cannot be chosen, each size with its print
// service marks, the line naming the page, and the page layout editor button.

#include <QString>
#include <functional>

#include "features/workspace/presentation/widgets/theme_panel_base.h"

class QAbstractButton;
class QLabel;

namespace tellwick {
class DropDownField;
}

namespace tellwick::workspace {

// The line under the drop-down for a page of `width` by `height` inches.
QString trimSizeLine(const DesignTheme& theme);

class PageLayoutPanel : public ThemePanelBase {
  Q_OBJECT

 public:
  explicit PageLayoutPanel(DesignThemeCubit& cubit, QWidget* parent = nullptr);
  // What "Page Layout Editor" opens; without one the button does nothing.
  void setOpenLayoutEditor(std::function<void()> open) { open_ = std::move(open); }

  DropDownField* trimField() const { return trim_; }
  QLabel* sizeLine() const { return line_; }
  QAbstractButton* layoutEditorButton() const { return editor_; }

 protected:
  void apply(const DesignTheme& theme) override;

 private:
  DropDownField* trim_ = nullptr;
  QLabel* line_ = nullptr;
  QAbstractButton* editor_ = nullptr;
  std::function<void()> open_;
};

}  // namespace tellwick::workspace
