#pragma once

// What the tabletop insert dialogs share: a field's message line, digits-only
// and length-limited line edits that refuse bad input with a message while
// keeping the text, and the "Required" check run on confirm.

#include <QLabel>
#include <QString>

class QLineEdit;

namespace tellwick {
struct ColorScheme;
}

namespace tellwick::quick_insert {

// Longest title a compendium entry or a character's name takes.
inline constexpr int kMaxEntryTitleLength = 255;

// The line under a field. A refused input's message ("Digits only") shows
// until the next accepted change; the confirm check's ("Required") until the
// next confirm. The first is shown over the second.
class FieldMessageLabel : public QLabel {
 public:
  FieldMessageLabel(const ColorScheme& scheme, QWidget* parent = nullptr);

  void setInputMessage(const QString& message);
  void setCheckMessage(const QString& message);
  QString message() const { return text(); }

 private:
  void refresh();
  QString input_;
  QString check_;
};

// Accepts only the digits 0 to 9; a refused key or paste leaves the text and
// says "Digits only" on `message`.
void makeDigitsOnly(QLineEdit* edit, FieldMessageLabel* message);
// Typing stops at `limit` characters with "At most 255 characters"; a longer
// stored text (set before this call) is shown whole and may only shrink.
void limitLength(QLineEdit* edit, FieldMessageLabel* message, int limit = kMaxEntryTitleLength);

// "Required" for a text that is empty after trimming; none otherwise.
QString requiredMessage(const QString& text);

}  // namespace tellwick::quick_insert
