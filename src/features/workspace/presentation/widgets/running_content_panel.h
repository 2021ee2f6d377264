#pragma once

// The body of the style panel's "Running Content" section: what the heads of
// left and right pages show, whether the footer carries the page number and
// whether a chapter's first page goes without them.

#include "features/workspace/presentation/widgets/theme_panel_base.h"

class QLabel;

namespace tellwick {
class DropDownField;
class SwitchRow;
}  // namespace tellwick

namespace tellwick::workspace {

class RunningContentPanel : public ThemePanelBase {
  Q_OBJECT

 public:
  RunningContentPanel(DesignThemeCubit& cubit, QWidget* parent = nullptr);

  DropDownField* headerLeftField() const { return headerLeft_; }
  DropDownField* headerRightField() const { return headerRight_; }
  DropDownField* footerField() const { return footer_; }
  QLabel* romanNumeralNote() const { return note_; }
  SwitchRow* suppressRow() const { return suppress_; }

 protected:
  void apply(const DesignTheme& theme) override;

 private:
  DropDownField* headerLeft_ = nullptr;
  DropDownField* headerRight_ = nullptr;
  DropDownField* footer_ = nullptr;
  QLabel* note_ = nullptr;
  SwitchRow* suppress_ = nullptr;
};

}  // namespace tellwick::workspace
