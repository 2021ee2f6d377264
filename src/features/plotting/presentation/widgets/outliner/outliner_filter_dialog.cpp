/*
 * Builds a dialog with two combo boxes, one for a status and one for a label, and keeps the choice
 * in its own copy of the filter. A change in either box updates that copy and hands the whole
 * filter to the callback straight away, so the buttons have little left to do. Each box has an
 * "all" entry with data -1 ahead of the real values, and the slots turn it back into an unset
 * field.
 */
#include "features/plotting/presentation/widgets/outliner/outliner_filter_dialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/widgets/form_controls.h"
#include "core/widgets/home_style.h"

namespace tellwick::plotting {

OutlinerFilterDialog::OutlinerFilterDialog(const OutlinerFilter& filter,
                                           std::function<void(const OutlinerFilter&)> onChanged,
                                           const ThemeData& theme, QWidget* parent)
    : projects::HomeDialog(theme, parent), filter_(filter), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("outlinerFilterDialog"));
  setTitle(QStringLiteral("Filter"));
  setMinimumWidth(360);
  addFieldLabel(QStringLiteral("Status"));
  status_ = new FieldComboBox(theme, this);
  status_->setAccessibleName(QStringLiteral("Status"));
  status_->setPlaceholderText(QStringLiteral("All statuses"));
  status_->addItem(QStringLiteral("All statuses"), -1);
  for (const OutlinerStatus status : kOutlinerStatuses) {
    status_->addItem(QString::fromLatin1(outlinerStatusName(status)), static_cast<int>(status));
  }
  // The "all" entry takes index 0, so a status with value 2 sits at index 3. This holds as long as
  // kOutlinerStatuses lists its values in order from 0.
  status_->setCurrentIndex(filter_.status ? static_cast<int>(*filter_.status) + 1 : 0);
  bodyLayout()->addWidget(status_);
  addFieldLabel(QStringLiteral("Label"));
  label_ = new FieldComboBox(theme, this);
  label_->setAccessibleName(QStringLiteral("Label"));
  label_->setPlaceholderText(QStringLiteral("All labels"));
  label_->addItem(QStringLiteral("All labels"), -1);
  for (const OutlinerLabel label : kOutlinerLabels) {
    label_->addItem(QString::fromLatin1(outlinerLabelName(label)), static_cast<int>(label));
  }
  label_->setCurrentIndex(filter_.label ? static_cast<int>(*filter_.label) + 1 : 0);
  bodyLayout()->addWidget(label_);

  // Connected after both boxes have their starting index, so that opening the dialog does not
  // report a change.
  connect(status_, &QComboBox::currentIndexChanged, this, [this](int index) {
    const int value = status_->itemData(index).toInt();
    filter_.status = value < 0 ? std::nullopt : std::optional(static_cast<OutlinerStatus>(value));
    if (onChanged_) onChanged_(filter_);
  });
  connect(label_, &QComboBox::currentIndexChanged, this, [this](int index) {
    const int value = label_->itemData(index).toInt();
    filter_.label = value < 0 ? std::nullopt : std::optional(static_cast<OutlinerLabel>(value));
    if (onChanged_) onChanged_(filter_);
  });
  clear_ = addTextButton(QStringLiteral("Clear"));
  apply_ = addFilledButton(QStringLiteral("Apply"));
  connect(clear_, &QPushButton::clicked, this, [this] {
    // The boxes are left as they are: resetting them would run their slots and report the filter
    // more than once.
    filter_ = {};
    if (onChanged_) onChanged_(filter_);
    accept();
  });
  connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace tellwick::plotting
