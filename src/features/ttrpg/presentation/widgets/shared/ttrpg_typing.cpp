/*
 * Keeps typed text within a length and a set of characters while the writer edits, and builds the
 * caption line. validate() compares each proposed text with the one last given to setShownText: an
 * identical text passes at once, another goes through the character check and then the length
 * check, where ttrpgCutToRoom trims what was put in. The owner must therefore call setShownText
 * before it shows a stored value, or that value is judged as if it had been typed.
 */
#include "features/ttrpg/presentation/widgets/shared/ttrpg_typing.h"

#include <QLabel>

#include <algorithm>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"

namespace tellwick::ttrpg {
namespace {

// Scans once and accepts half-typed numbers, since the check runs on every edit: an empty text,
// "-" or "." passes where its characters are allowed, so a reader of the value must cope with
// those. As a decimal, "-1.5" passes, "1.5.2" fails at its second point and "1-5" fails because a
// sign may only stand first. Only the digits 0 to 9 count, not those of other scripts.
bool typingAllowsCharacters(const QString& text, TtrpgCharacters characters) {
  if (characters == TtrpgCharacters::any) return true;
  bool point = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c >= u'0' && c <= u'9') continue;
    if (characters == TtrpgCharacters::digits) return false;
    if (characters == TtrpgCharacters::points) {
      if (c == u'.') continue;
      return false;
    }
    if ((c == u'-' || c == u'+') && i == 0) continue;
    if (c == u'.' && characters == TtrpgCharacters::decimal && !point) {
      point = true;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

QString ttrpgCutToRoom(const QString& text, int room) {
  if (room <= 0) return {};
  if (text.size() <= room) return text;
  qsizetype end = room;
  // A pair that straddles the cut is dropped whole. With room 3, "ab" plus one emoji (4 units)
  // ends on the emoji's first half, so end goes back to 2 and "ab" is returned.
  if (text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end);
}

// ---- typing limits ----

TtrpgTypingValidator::TtrpgTypingValidator(int limit, TtrpgCharacters characters, QObject* parent)
    : QValidator(parent), limit_(limit), characters_(characters) {}

QValidator::State TtrpgTypingValidator::validate(QString& input, int& pos) const {
  // Comes before the other checks so that a stored value with characters typing would not allow,
  // or beyond the limit, can still be shown.
  if (input == shown_) return Acceptable;
  if (!typingAllowsCharacters(input, characters_)) return Invalid;
  // A stored text longer than the limit sets its own ceiling: limit 255 and 300 units shown give
  // 300. The ceiling follows shown_, which validate() never changes, so it moves only with the
  // next setShownText.
  const qsizetype room = std::max<qsizetype>(limit_, shown_.size());
  if (input.size() <= room) {
    // Shrinking a longer stored value is allowed; growing it is not.
    return Acceptable;
  }
  // Find what this edit put in between the unchanged start and end.
  qsizetype prefix = 0;
  const qsizetype shortest = std::min(input.size(), shown_.size());
  while (prefix < shortest && input.at(prefix) == shown_.at(prefix)) ++prefix;
  qsizetype suffix = 0;
  // Stopping at shortest - prefix keeps the two unchanged parts from overlapping. When "aa"
  // becomes "aaa", the prefix takes both letters, the suffix stays 0 and one "a" counts as
  // inserted.
  while (suffix < shortest - prefix && input.at(input.size() - 1 - suffix) == shown_.at(shown_.size() - 1 - suffix)) {
    ++suffix;
  }
  const QString inserted = input.mid(prefix, input.size() - prefix - suffix);
  // The room left cannot be negative, because prefix and suffix together fit in shown_. With limit
  // 5, "abcd" edited to "abXYZcd" has prefix 2 and suffix 2, so 1 unit is left: the text becomes
  // "abXcd" with the caret at 3.
  const QString kept = ttrpgCutToRoom(inserted, static_cast<int>(room - prefix - suffix));
  // Nothing of the insertion fits, either because the field is full or because the one unit left
  // would split a surrogate pair, so the whole edit is refused.
  if (kept.isEmpty()) return Invalid;
  input = input.left(prefix) + kept + input.right(suffix);
  pos = static_cast<int>(prefix + kept.size());
  return Acceptable;
}

QLabel* ttrpgCaption(const QString& text, QWidget* parent) {
  const ThemeData theme = currentAppTheme();
  QLabel* caption = styledLabel(text, theme.textTheme.bodySmall, parent, false, 0.7);
  // Without this the label would guess the format, and a text that looks like markup would be
  // rendered instead of shown as written.
  caption->setTextFormat(Qt::PlainText);
  caption->setWordWrap(true);
  return caption;
}

}  // namespace tellwick::ttrpg
