#pragma once

// The skill-check callout composed in the game system's notation: only the
// parts the system uses (a number, a World of Darkness attribute, a skill
// with suggestions, a Call of Cthulhu difficulty).

#include <QDialog>
#include <QFuture>

#include <optional>

#include "core/theme/theme_data.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"

class QComboBox;
class QCompleter;
class QLineEdit;
class QPushButton;

namespace tellwick {
class SegmentedButton;
}

namespace tellwick::quick_insert {

class FieldMessageLabel;

class SkillCheckDialog : public QDialog {
 public:
  SkillCheckDialog(StatBlockSystem system, const ThemeData& theme, QWidget* parent = nullptr);

  // The callout of "Insert"; none before it, after Cancel, or when nothing was entered.
  std::optional<QString> result() const { return result_; }
  // What "Insert" would give now.
  std::optional<QString> formatResult() const;

  // None when the system does not ask for it.
  QLineEdit* numberField() const { return number_; }
  QComboBox* attributeList() const { return attribute_; }
  SegmentedButton* difficulty() const { return difficulty_; }
  QLineEdit* skillField() const { return skill_; }
  QCompleter* suggestions() const { return completer_; }
  QString numberMessage() const;
  QPushButton* insertButton() const { return insert_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showAllSuggestions();
  void takeSuggestion();

  StatBlockSystem system_;
  std::optional<QString> result_;
  QLineEdit* number_ = nullptr;
  FieldMessageLabel* numberMessage_ = nullptr;
  QComboBox* attribute_ = nullptr;
  QLineEdit* skill_ = nullptr;
  QCompleter* completer_ = nullptr;
  SegmentedButton* difficulty_ = nullptr;
  QPushButton* insert_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Opens the dialog in the window's modal layer; resolves to the callout or none.
QFuture<std::optional<QString>> showSkillCheckDialog(QWidget* context, StatBlockSystem system, const ThemeData& theme);

}  // namespace tellwick::quick_insert
