#pragma once

// "Filter": a status and a label to show the outliner's rows by. A choice
// takes effect in the caller's filter at once; "Apply" and "Clear" close the
// dialog, "Clear" with both filters gone.

#include <QPointer>
#include <functional>

#include "features/plotting/presentation/screens/outliner_rows.h"
#include "core/widgets/home_dialog.h"

class QComboBox;
class QPushButton;

namespace tellwick::plotting {

class OutlinerFilterDialog : public projects::HomeDialog {
  Q_OBJECT

 public:
  OutlinerFilterDialog(const OutlinerFilter& filter, std::function<void(const OutlinerFilter&)> onChanged,
                       const ThemeData& theme, QWidget* parent = nullptr);

  QComboBox* statusBox() const { return status_; }
  QComboBox* labelBox() const { return label_; }
  QPushButton* clearButton() const { return clear_; }
  QPushButton* applyButton() const { return apply_; }

 private:
  OutlinerFilter filter_;
  std::function<void(const OutlinerFilter&)> onChanged_;
  QComboBox* status_ = nullptr;
  QComboBox* label_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* apply_ = nullptr;
};

}  // namespace tellwick::plotting
