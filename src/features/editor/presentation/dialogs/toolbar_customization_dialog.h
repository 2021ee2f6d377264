#pragma once

// Lets the writer choose the editor actions pinned to the app bar: the
// actions that fit the project and layout, under their categories, at most
// six chosen. "Done" stores the choice; closing otherwise changes nothing.

#include <QDialog>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/documents/domain/project_type.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tellwick {
class IconButton;
}

namespace tellwick::editing {

class PinnedToolbarCubit;

class ToolbarCustomizationDialog : public QDialog {
  Q_OBJECT

 public:
  ToolbarCustomizationDialog(std::shared_ptr<PinnedToolbarCubit> pinned, std::optional<projects::ProjectType> projectType,
                             exporting::WritingLayoutType layout, const ThemeData& theme, QWidget* parent = nullptr);

  // Actions this editor does not have: their rows stay in the catalogue's fixed order, disabled.
  void setAbsentActions(QSet<QString> absent);

  // In pinned order: the stored ones first, then each new tick; ids not listed here count too.
  const std::vector<QString>& selection() const { return selection_; }
  bool atLimit() const;
  // None for an action not listed here.
  QCheckBox* checkBoxFor(const QString& actionId) const;
  // The row's second line ("Maximum reached"), empty when it has none.
  QString subtitleFor(const QString& actionId) const;
  // The category captions, in order, as shown.
  QStringList captions() const;
  QPushButton* resetButton() const { return reset_; }
  QPushButton* doneButton() const { return done_; }
  IconButton* closeButton() const { return close_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Row {
    QString id;
    QWidget* row = nullptr;
    QLabel* icon = nullptr;
    QLabel* label = nullptr;
    QLabel* subtitle = nullptr;
    QCheckBox* box = nullptr;
  };

  void toggle(const QString& actionId, bool ticked);
  void showSelection();

  std::shared_ptr<PinnedToolbarCubit> pinned_;
  ThemeData theme_;
  std::vector<QString> selection_;
  QSet<QString> absent_;
  std::vector<Row> rows_;
  QStringList captions_;
  QPushButton* reset_ = nullptr;
  QPushButton* done_ = nullptr;
  IconButton* close_ = nullptr;
};

}  // namespace tellwick::editing
