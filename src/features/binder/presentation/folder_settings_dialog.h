#pragma once

// "Folder Appearance": a folder's type, icon and colour label, saved with one
// UpdateFolderSettingsEvent. Choosing one of the types drops the icon and
// colour picked so far, so that the type's defaults show; "Custom" keeps them.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/binder/bloc/binder_event.h"
#include "features/documents/domain/document_entity.h"

class QComboBox;
class QPushButton;
class QToolButton;

namespace tellwick {
class ModalLayer;
}

namespace tellwick::binder {

class FolderSettingsDialog : public QWidget {
  Q_OBJECT

 public:
  FolderSettingsDialog(const DocumentEntity& folder, const ThemeData& theme, QWidget* parent = nullptr);

  // "Custom" first, then the nine types.
  QComboBox* typeChoice() const { return type_; }
  const std::vector<QToolButton*>& iconCells() const { return iconCells_; }
  // In the order of their labels: blue, amber, green, slate, purple, teal, orange, rose.
  const std::vector<QToolButton*>& colorSwatches() const { return swatches_; }
  QPushButton* useDefaultIcon() const { return defaultIcon_; }
  QPushButton* useDefaultColor() const { return defaultColor_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The grid cell marked: the chosen icon, else the type's default, else
  // folder; -1 when that icon is not in the grid.
  int markedIcon() const;
  // What "Save" sends.
  UpdateFolderSettingsEvent result() const;

 signals:
  void saved(const tellwick::binder::UpdateFolderSettingsEvent& event);
  void cancelled();

 private:
  void refresh();

  DocumentEntity folder_;
  ThemeData theme_;
  std::optional<FolderType> selectedType_;
  std::optional<QString> selectedIcon_;
  std::optional<std::string> selectedColor_;
  QComboBox* type_ = nullptr;
  std::vector<QToolButton*> iconCells_;
  std::vector<QToolButton*> swatches_;
  QPushButton* defaultIcon_ = nullptr;
  QPushButton* defaultColor_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The dialog over `context`'s window; `save` receives the event.
QPointer<ModalLayer> showFolderSettingsDialog(QWidget* context, const DocumentEntity& folder, const ThemeData& theme,
                                              std::function<void(const UpdateFolderSettingsEvent&)> save);

}  // namespace tellwick::binder
