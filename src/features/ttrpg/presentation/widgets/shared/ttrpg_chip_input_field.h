#pragma once

// Short texts (tags, services, properties) as removable chips above a text
// field; new texts are typed there, split at "," or taken on Enter. The input
// keeps no list of its own: it shows the list its owner gives and reports
// every change as a whole new list.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLineEdit;

namespace tellwick {
class FlowLayout;
}

namespace tellwick::ttrpg {

class TtrpgTypingValidator;

class TtrpgChipInputField : public QWidget {
  Q_OBJECT

 public:
  TtrpgChipInputField(const QString& label, const QStringList& values, std::function<void(const QStringList&)> onChanged,
                      const QString& caption = {}, int maxLength = 50, QWidget* parent = nullptr);

  // The owner's rebuild with its stored list; a half-typed text stays.
  void setValues(const QStringList& values);
  QStringList values() const { return values_; }
  QStringList chipTexts() const;
  QList<QAbstractButton*> removeButtons() const;
  QLineEdit* textField() const { return field_; }

 private:
  void onTextEdited(const QString& text);
  void addFromText();
  // The new chip texts in a text: split at ",", trimmed, none empty, none longer
  // than the limit, none already a chip (exactly, case counts). Repeats
  // within the text are kept.
  QStringList newTexts(const QString& text) const;
  void rebuildChips();

  QStringList values_;
  std::function<void(const QStringList&)> onChanged_;
  int maxLength_;
  QWidget* chipArea_;
  FlowLayout* chips_;
  QLineEdit* field_;
  TtrpgTypingValidator* validator_;
};

// The chip row both this input and the multi entity picker show. Empties the
// layout (old chips deleted later: a chip's own remove button may be what
// asked) and adds a chip per shown text; its remove button calls onRemove with
// the chip's index.
void fillRemovableChips(FlowLayout* chips, QWidget* area, const QStringList& shown,
                        const std::function<void(int)>& onRemove);
QStringList removableChipTexts(FlowLayout* chips);
QList<QAbstractButton*> removableChipButtons(FlowLayout* chips);

}  // namespace tellwick::ttrpg
