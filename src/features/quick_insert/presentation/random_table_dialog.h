/*
 * Declares a dialog that keeps two views of its values: config(), computed from the fields at the
 * moment of the call, and result(), which stays empty until Insert is pressed.
 */
#pragma once

// The starting shape of a new random table: its die and an optional title.

#include <QDialog>
#include <QFuture>

#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/quick_insert/domain/entities/tabletop_dialog_values.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tellwick {
class ChoiceChip;
}

namespace tellwick::quick_insert {

class FieldMessageLabel;

class RandomTableDialog : public QDialog {
 public:
  explicit RandomTableDialog(const ThemeData& theme, QWidget* parent = nullptr);

  // Hides QDialog::result(), the int exit code. That one isn't virtual, so a call through a
  // QDialog pointer still gives the int.
  std::optional<RandomTableConfig> result() const { return result_; }
  // What "Insert Table" would give now.
  RandomTableConfig config() const;

  ChoiceChip* dieChip(const QString& dieType) const;
  QLabel* rowCaption() const { return rows_; }
  QLineEdit* titleField() const { return title_; }
  QString titleMessage() const;
  QPushButton* insertButton() const { return insert_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  void select(const QString& dieType);

  // The die chosen at opening. It must be one of the chip names built in the constructor, or no
  // chip starts out selected.
  QString dieType_ = QStringLiteral("d6");
  std::optional<RandomTableConfig> result_;
  std::vector<std::pair<QString, ChoiceChip*>> chips_;
  QLabel* rows_ = nullptr;
  QLineEdit* title_ = nullptr;
  FieldMessageLabel* titleMessage_ = nullptr;
  QPushButton* insert_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

QFuture<std::optional<RandomTableConfig>> showRandomTableDialog(QWidget* context, const ThemeData& theme);

}  // namespace tellwick::quick_insert
