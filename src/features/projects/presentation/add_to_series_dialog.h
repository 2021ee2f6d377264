#pragma once

// The dialog behind a project tile's "Add to Series...": pick an existing
// series, or switch to a small form that creates a new series and adds the
// project to it. The choice and the creation run after the dialog has
// closed, on behalf of the home screen.

#include <QAbstractButton>
#include <functional>
#include <vector>

#include "core/widgets/home_dialog.h"
#include "features/series/domain/entities/series_entity.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tellwick::projects {

class DoneTextEdit;

class AddToSeriesDialog : public HomeDialog {
  Q_OBJECT

 public:
  using OnSelect = std::function<void(const QString& seriesId)>;
  using OnCreate = std::function<void(const QString& name, const QString& description)>;

  AddToSeriesDialog(std::vector<series::SeriesEntity> series, OnSelect onSelect, OnCreate onCreate,
                    const ThemeData& theme, QWidget* parent = nullptr);

  bool isShowingCreateForm() const { return showCreateForm_; }
  void openCreateForm();
  void backToList();
  // Closes, then calls onSelect.
  void select(const QString& seriesId);
  // Closes, then calls onCreate with the trimmed texts; nothing while the
  // trimmed name is empty.
  void submitCreate();

  // The entries of the list, in order (one per series).
  QList<QAbstractButton*> seriesEntries() const;
  QAbstractButton* createEntry() const { return createEntry_; }
  QPushButton* createFirstButton() const { return createFirst_; }
  QLabel* emptyText() const { return empty_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* backButton() const { return back_; }
  QPushButton* createAndAddButton() const { return createAndAdd_; }
  QLineEdit* nameField() const { return name_; }
  DoneTextEdit* descriptionField() const { return description_; }

 private:
  void refreshButtons();

  OnSelect onSelect_;
  OnCreate onCreate_;
  bool showCreateForm_ = false;
  bool isSubmitting_ = false;

  QWidget* listView_ = nullptr;
  QWidget* formView_ = nullptr;
  QLabel* empty_ = nullptr;
  QPushButton* createFirst_ = nullptr;
  QList<QAbstractButton*> entries_;
  QAbstractButton* createEntry_ = nullptr;
  QLineEdit* name_ = nullptr;
  DoneTextEdit* description_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* createAndAdd_ = nullptr;
};

// Opens the dialog over the window holding `context`.
AddToSeriesDialog* showAddToSeriesDialog(QWidget* context, const ThemeData& theme,
                                         std::vector<series::SeriesEntity> series, AddToSeriesDialog::OnSelect onSelect,
                                         AddToSeriesDialog::OnCreate onCreate);

}  // namespace tellwick::projects
