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

class DeleteConfirmation : public QWidget {
  Q_OBJECT

 public:
  DeleteConfirmation(const QString& title, bool isFolder, const ThemeData& theme, QWidget* parent = nullptr);
  QString question() const { return question_; }
  QPushButton* deleteButton() const { return delete_; }

 signals:
  void confirmed();
  void cancelled();

 private:
  QString question_;
  QPushButton* delete_ = nullptr;
};

// "Are you sure you want to delete "<title>" and all its contents?" for a
// folder, "...delete "<title>"?" for a document.
QString deleteQuestion(const QString& title, bool isFolder);

QPointer<projects::ModalOverlay> showRenameDialog(QWidget* context, const QString& currentTitle,
                                                  const ThemeData& theme, std::function<void(const QString&)> rename);
QPointer<projects::ModalOverlay> showDeleteConfirmation(QWidget* context, const QString& title, bool isFolder,
                                                        const ThemeData& theme, std::function<void()> confirmed);

}  // namespace tellwick::binder
