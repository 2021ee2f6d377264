#pragma once

// What every typed compendium field shares: the length limits, the allowed
// characters and the validator that holds typing to them, and the caption
// line under a field. Below the form parts and the pickers, which both use it.

#include <QString>
#include <QValidator>

class QLabel;
class QWidget;

namespace tellwick::ttrpg {

inline constexpr int kTtrpgLineLimit = 255;
inline constexpr int kTtrpgTextLimit = 2000;

// At most `room` UTF-16 code units of `text`, never ending inside a
// surrogate pair.
QString ttrpgCutToRoom(const QString& text, int room);

// `points` takes digits and any number of points, so a mistyped second
// point shows as typed (and reads as no number).
enum class TtrpgCharacters { any, digits, signedInteger, decimal, points };

// Holds typing to `limit` code units and to the allowed characters. A text
// the field already shows (a longer stored value) is accepted as it is and
// may only shrink; a paste past the limit is cut at the limit.
class TtrpgTypingValidator : public QValidator {
 public:
  TtrpgTypingValidator(int limit, TtrpgCharacters characters, QObject* parent);
  State validate(QString& input, int& pos) const override;
  // The text now shown, set before the field shows a stored value.
  void setShownText(const QString& text) { shown_ = text; }

 private:
  int limit_;
  TtrpgCharacters characters_;
  QString shown_;
};

// A small explanatory line, as plain text.
QLabel* ttrpgCaption(const QString& text, QWidget* parent = nullptr);

}  // namespace tellwick::ttrpg
