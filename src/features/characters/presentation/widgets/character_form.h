#pragma once

// The profile's outlined form fields. A text field limits what is typed or
// pasted (255 UTF-16 units on one line, 500 on more) by checking each edit,
// so a longer stored text still shows and saves whole; it takes its text
// when built and does not follow later changes of the record.

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tellwick::characters {

class CharacterTextField : public QWidget {
  Q_OBJECT

 public:
  CharacterTextField(const QString& label, const QString& text, int lines,
                     std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);

  QString label() const;
  QString text() const;
  int limit() const { return limit_; }
  // The editor: a QLineEdit for one line, a QPlainTextEdit for more.
  QWidget* editor() const;

 private:
  void acceptEdit(const QString& now);

  int limit_ = 255;
  QString accepted_;
  bool reverting_ = false;
  std::function<void(const QString&)> onChanged_;
  QLabel* label_ = nullptr;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* area_ = nullptr;
};

class CharacterDropdownField : public QWidget {
  Q_OBJECT

 public:
  // `current` -1 shows no selection.
  CharacterDropdownField(const QString& label, const std::vector<QString>& items, int current,
                         std::function<void(int index)> onChanged, QWidget* parent = nullptr);

  QComboBox* combo() const { return combo_; }

 private:
  QComboBox* combo_ = nullptr;
};

}  // namespace tellwick::characters
