/*
 * Declares a form whose values can be read in two ways: collectValues() takes the fields as they
 * are now, without checking them, and result() holds what a successful Insert stored.
 */
#pragma once

// The starting values of a new room entry: its name (required) and four
// optional texts, returned trimmed.

#include <QDialog>
#include <QFuture>

#include <optional>

#include "core/theme/theme_data.h"
#include "features/quick_insert/domain/entities/tabletop_dialog_values.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tellwick::quick_insert {

class FieldMessageLabel;

class RoomEntryDialog : public QDialog {
 public:
  explicit RoomEntryDialog(const ThemeData& theme, QWidget* parent = nullptr);

  // Hides the int QDialog::result(). It is empty until the name has passed the check, so an empty
  // value covers both a cancelled and a still open dialog.
  std::optional<RoomEntryValues> result() const { return result_; }
  // `_collectValues`: the five texts, trimmed.
  RoomEntryValues collectValues() const;

  QLineEdit* roomName() const { return name_; }
  QPlainTextEdit* readAloud() const { return readAloud_; }
  QPlainTextEdit* description() const { return description_; }
  QLineEdit* monsters() const { return monsters_; }
  QLineEdit* treasure() const { return treasure_; }
  QString nameMessage() const;
  QPushButton* insertButton() const { return insert_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  // Decides whether the dialog may close: a failed check returns before result_ is set and before
  // accept().
  void onInsert();

  std::optional<RoomEntryValues> result_;
  QLineEdit* name_ = nullptr;
  // The label under the name field, where onInsert() puts its error.
  FieldMessageLabel* nameMessage_ = nullptr;
  QPlainTextEdit* readAloud_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QLineEdit* monsters_ = nullptr;
  QLineEdit* treasure_ = nullptr;
  QPushButton* insert_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

QFuture<std::optional<RoomEntryValues>> showRoomEntryDialog(QWidget* context, const ThemeData& theme);

}  // namespace tellwick::quick_insert
