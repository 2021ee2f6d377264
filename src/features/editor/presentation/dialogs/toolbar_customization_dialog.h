#pragma once

// Lets the writer choose the editor actions pinned to the app bar: the
// actions that fit the project and layout, under their categories, at most
// six ticked. "Done" stores the choice; closing otherwise changes nothing.

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/projects/domain/project_type.h"

class QCheckBox;
class QPushButton;

namespace tellwick::editing {

class PinnedToolbarCubit;

class ToolbarCustomizationDialog : public QDialog {
  Q_OBJECT

 public:
  ToolbarCustomizationDialog(std::shared_ptr<PinnedToolbarCubit> pinned, std::optional<projects::ProjectType> projectType,
                             exporting::WritingLayoutType layout, QWidget* parent = nullptr);

  // In pinned order: the stored ones first, then each new tick.
  const std::vector<QString>& selection() const { return selection_; }
  // None for an action not listed here.
  QCheckBox* checkBoxFor(const QString& actionId) const;
  QPushButton* resetButton() const { return reset_; }
  QPushButton* doneButton() const { return done_; }

 private:
  void toggle(const QString& actionId, bool ticked);
  void showSelection();

  std::shared_ptr<PinnedToolbarCubit> pinned_;
  std::vector<QString> selection_;
  std::vector<std::pair<QString, QCheckBox*>> boxes_;
  QPushButton* reset_ = nullptr;
  QPushButton* done_ = nullptr;
};

}  // namespace tellwick::editing
