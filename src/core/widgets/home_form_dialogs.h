#pragma once

// The small dialogs of the projects home: the two-field forms (new series,
// edit project, edit series) and the delete confirmations of a project and
// of a series. Each is shown inside the window; a press outside closes it.

#include <QString>
#include <functional>
#include <optional>

#include "core/widgets/home_dialog.h"

class QLineEdit;
class QPushButton;

namespace tellwick::projects {

class DoneTextEdit;

struct TwoFieldDialogSetup {
  QString title;
  QString firstLabel;
  QString firstHint;
  QString firstText;
  QString secondLabel = QStringLiteral("Description (optional)");
  QString secondHint;
  QString secondText;
  QString confirmText;
  // Enter in the first field submits instead of moving to the second.
  bool firstSubmits = false;
};

// A name-like first field and a description of up to two lines. The confirm
// button is disabled while the first field, trimmed, is empty; Enter in the
// description (the keyboard's done action) submits like it.
class TwoFieldDialog : public HomeDialog {
  Q_OBJECT

 public:
  TwoFieldDialog(const TwoFieldDialogSetup& setup, const ThemeData& theme, QWidget* parent = nullptr);

  QLineEdit* firstField() const { return first_; }
  DoneTextEdit* secondField() const { return second_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }
  // Submits when the trimmed first field is not empty; the dialog closes.
  void submit();

 signals:
  // The texts as typed; the dialog has closed.
  void submitted(const QString& first, const QString& second);

 private:
  QLineEdit* first_;
  DoneTextEdit* second_;
  QPushButton* confirm_;
  QPushButton* cancel_;
};

// A question with "Cancel" (focused) and a destructive button.
class ConfirmDialog : public HomeDialog {
  Q_OBJECT

 public:
  ConfirmDialog(const QString& title, const QString& message, const QString& confirmText, const ThemeData& theme,
                QWidget* parent = nullptr);

  QString message() const;
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }

 signals:
  void confirmed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class QLabel* message_;
  QPushButton* confirm_;
  QPushButton* cancel_;
};

// "New Series": the trimmed name and the trimmed description, none when empty.
TwoFieldDialog* showCreateSeriesDialog(QWidget* context, const ThemeData& theme,
                                       std::function<void(const QString&, const std::optional<QString>&)> onCreate);
// "Edit Project": the trimmed title and the trimmed description, none when empty.
TwoFieldDialog* showEditProjectDialog(QWidget* context, const ThemeData& theme, const QString& title,
                                      const QString& description,
                                      std::function<void(const QString&, const std::optional<QString>&)> onSave);
// "Edit Series": the trimmed name and the trimmed description, even when empty.
TwoFieldDialog* showEditSeriesDialog(QWidget* context, const ThemeData& theme, const QString& name,
                                     const QString& description,
                                     std::function<void(const QString&, const QString&)> onSave);
// "Delete project" and "Delete Series".
ConfirmDialog* showDeleteProjectDialog(QWidget* context, const ThemeData& theme, const QString& title,
                                       std::function<void()> onDelete);
ConfirmDialog* showDeleteSeriesDialog(QWidget* context, const ThemeData& theme, const QString& name,
                                      std::function<void()> onDelete);

}  // namespace tellwick::projects
