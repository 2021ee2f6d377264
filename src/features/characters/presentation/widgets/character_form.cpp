/*
 * Builds captioned form fields that report the user's edits through a callback. A text field holds
 * either line_ or area_, never both, and each change of its editor passes through acceptEdit,
 * which compares it with the last accepted text, cuts it if needed and then reports it. The
 * dropdown passes on the chosen index.
 */
#include "features/characters/presentation/widgets/character_form.h"

#include <QComboBox>

#include <algorithm>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

namespace tellwick::characters {

namespace {

QLabel* formFieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  // A font sized in points has a pixel size of -1, so the unit in use is scaled: 20 pixels become
  // 18.
  if (font.pixelSize() > 0) {
    font.setPixelSize(std::max(1, font.pixelSize() * 9 / 10));
  } else {
    font.setPointSizeF(font.pointSizeF() * 0.9);
  }
  label->setFont(font);
  return label;
}

}  // namespace

CharacterTextField::CharacterTextField(const QString& label, const QString& text, int lines,
                                       std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), limit_(lines > 1 ? 500 : 255), accepted_(text), onChanged_(std::move(onChanged)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  label_ = formFieldLabel(label, this);
  column->addWidget(label_);
  if (lines <= 1) {
    // The editor gets its text before the signal is connected, so building the field reports no
    // edit.
    line_ = new QLineEdit(text, this);
    line_->setAccessibleName(label);
    line_->setMinimumHeight(40);
    label_->setBuddy(line_);
    column->addWidget(line_);
    connect(line_, &QLineEdit::textChanged, this, [this](const QString& now) { acceptEdit(now); });
  } else {
    area_ = new QPlainTextEdit(text, this);
    area_->setAccessibleName(label);
    // Otherwise Tab would type a tab character and keep the keyboard focus in the field.
    area_->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(area_->font()).lineSpacing();
    area_->setFixedHeight(lineHeight * lines + 16);
    label_->setBuddy(area_);
    column->addWidget(area_);
    connect(area_, &QPlainTextEdit::textChanged, this, [this] { acceptEdit(area_->toPlainText()); });
  }
}

QString CharacterTextField::label() const { return label_->text(); }

QString CharacterTextField::text() const { return line_ ? line_->text() : area_->toPlainText(); }

QWidget* CharacterTextField::editor() const { return line_ ? static_cast<QWidget*>(line_) : area_; }

// accepted_ is the text last reported, or the one given at the start. An edit that ends up equal
// to it is not reported.
void CharacterTextField::acceptEdit(const QString& now) {
  if (reverting_ || now == accepted_) return;
  // An edit that makes the text longer than the limit is cut back to it, but
  // never below what was already there (a longer stored text stays whole).
  if (now.size() > limit_ && now.size() > accepted_.size()) {
    // With a limit of 255, a text of 250 pasted up to 260 is cut to 255. A stored text of 300 that
    // grows to 310 is cut to 300, and deleting from it is accepted even above the limit.
    const qsizetype keep = std::max<qsizetype>(limit_, accepted_.size());
    QString cut = now.left(keep);
    // A cut between the two halves of a surrogate pair would leave a broken character at the end,
    // so the first half goes too.
    if (cut.size() > 0 && cut.back().isHighSurrogate()) cut.chop(1);
    // Setting the text emits textChanged at once and comes back into acceptEdit; the flag makes
    // that inner call return.
    reverting_ = true;
    if (line_) {
      line_->setText(cut);
      // Setting the text again moves the cursor, so it is put at the end explicitly.
      line_->setCursorPosition(static_cast<int>(cut.size()));
    } else {
      area_->setPlainText(cut);
      QTextCursor cursor = area_->textCursor();
      cursor.movePosition(QTextCursor::End);
      area_->setTextCursor(cursor);
    }
    reverting_ = false;
    if (cut == accepted_) return;
    accepted_ = cut;
  } else {
    accepted_ = now;
  }
  if (onChanged_) onChanged_(accepted_);
}

CharacterDropdownField::CharacterDropdownField(const QString& label, const std::vector<QString>& items, int current,
                                               std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* caption = formFieldLabel(label, this);
  column->addWidget(caption);
  combo_ = new QComboBox(this);
  combo_->setAccessibleName(label);
  combo_->setMinimumHeight(40);
  for (const QString& item : items) combo_->addItem(item);
  combo_->setCurrentIndex(current);
  caption->setBuddy(combo_);
  column->addWidget(combo_);
  // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the initial
  // selection is not reported. Choosing the same item again is.
  connect(combo_, &QComboBox::activated, this, [onChanged = std::move(onChanged)](int index) {
    if (index >= 0 && onChanged) onChanged(index);
  });
}

}  // namespace tellwick::characters
