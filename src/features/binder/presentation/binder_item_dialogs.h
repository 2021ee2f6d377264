#pragma once

// The binder's rename dialog and delete confirmation, shown as layers inside
// the window like the add dialogs.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

#include "core/theme/theme_data.h"

class QLineEdit;
class QPushButton;

namespace tellwick {
class ModalLayer;
}

namespace tellwick::projects {
class ModalOverlay;
}

namespace tellwick::binder {

class RenameDialog : public QWidget {
  Q_OBJECT

 public:
  RenameDialog(const QString& currentTitle, const ThemeData& theme, QWidget* parent = nullptr);
  QLineEdit* titleField() const { return title_; }
  // A title of only white space is refused like an empty one: the dialog stays.
  void submit();

 signals:
  void renamed(const QString& title);
  void cancelled();

 private:
  QLineEdit* title_ = nullptr;
};


// A yes-or-no question: "Cancel", focused at first, and the confirming
// action, in the error colours when what it confirms destroys something.
class BinderQuestion : public QWidget {
  Q_OBJECT

 public:
  BinderQuestion(const QString& title, const QString& text, const QString& confirmText, bool destructive,
                 const ThemeData& theme, QWidget* parent = nullptr);
  QString text() const { return text_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }

 signals:
  void confirmed();
  void cancelled();

 private:
  QString text_;
  QPushButton* confirm_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Runs `yes` only after the confirming action; Cancel, Escape and a press
// outside answer nothing.
QPointer<ModalLayer> showBinderQuestion(QWidget* context, const QString& title, const QString& text,
                                        const QString& confirmText, bool destructive, const ThemeData& theme,
                                        std::function<void()> yes);

class DeleteConfirmation : public BinderQuestion {
  Q_OBJECT

 public:
  DeleteConfirmation(const QString& title, bool isFolder, const ThemeData& theme, QWidget* parent = nullptr);
  QString question() const { return text(); }
  QPushButton* deleteButton() const { return confirmButton(); }
};

// "Are you sure you want to delete "<title>" and all its contents?" for a
// folder, "...delete "<title>"?" for a document.
QString deleteQuestion(const QString& title, bool isFolder);

QPointer<projects::ModalOverlay> showRenameDialog(QWidget* context, const QString& currentTitle,
                                                  const ThemeData& theme, std::function<void(const QString&)> rename);
QPointer<projects::ModalOverlay> showDeleteConfirmation(QWidget* context, const QString& title, bool isFolder,
                                                        const ThemeData& theme, std::function<void()> confirmed);

}  // namespace tellwick::binder
