/*
 * Builds the input method's change records and plays them onto a flat text value. The factories
 * share one helper for what every record carries and then set only their own fields, so unused
 * ones keep their defaults. Applying a record returns a new value and leaves the given one alone.
 * It does not check that the record was made against that value's text, so a caller that cares
 * compares oldText first.
 */
#include "brava_editor/default_editor/document_ime/ime_value.h"

namespace tellwick::editor {

namespace {

// Works on its own copy of the text. The start is clamped first because it is the lower bound for
// the end, which keeps the count from going negative. With 5 characters, 3 to 9 becomes 3 to 5 and
// replaces two; the unset range (-1, -1) becomes 0 to 0 and replaces nothing.
QString imeClampedReplace(QString text, int start, int end, const QString& with) {
  const int size = static_cast<int>(text.size());
  start = std::clamp(start, 0, size);
  end = std::clamp(end, start, size);
  return text.replace(start, end - start, with);
}

}  // namespace

QString ImeRange::toString() const { return QStringLiteral("TextRange(start: %1, end: %2)").arg(start).arg(end); }

QString ImeSelection::toString() const {
  // The free toString is called by its full name because the member of the same name would hide
  // it.
  return QStringLiteral("TextSelection(baseOffset: %1, extentOffset: %2, affinity: %3)")
      .arg(baseOffset)
      .arg(extentOffset)
      .arg(tellwick::editor::toString(affinity));
}

QString ImeValue::toString() const {
  return QStringLiteral("TextEditingValue(text: <%1 characters>, selection: %2, composing: %3)")
      .arg(text.size())
      .arg(selection.toString(), composing.toString());
}

namespace {

ImeDelta imeDeltaOf(ImeDelta::Kind kind, QString oldText, ImeSelection selection, ImeRange composing) {
  ImeDelta d;
  d.kind = kind;
  d.oldText = std::move(oldText);
  d.selection = selection;
  d.composing = composing;
  return d;
}

}  // namespace

ImeDelta ImeDelta::insertion(QString oldText, int offset, QString text, ImeSelection selection, ImeRange composing) {
  ImeDelta d = imeDeltaOf(Kind::insertion, std::move(oldText), selection, composing);
  d.offset = offset;
  d.text = std::move(text);
  return d;
}

ImeDelta ImeDelta::deletion(QString oldText, ImeRange range, ImeSelection selection, ImeRange composing) {
  ImeDelta d = imeDeltaOf(Kind::deletion, std::move(oldText), selection, composing);
  d.range = range;
  return d;
}

ImeDelta ImeDelta::replacement(QString oldText, ImeRange range, QString text, ImeSelection selection,
                               ImeRange composing) {
  ImeDelta d = imeDeltaOf(Kind::replacement, std::move(oldText), selection, composing);
  d.range = range;
  d.text = std::move(text);
  return d;
}

ImeDelta ImeDelta::nonTextUpdate(QString oldText, ImeSelection selection, ImeRange composing) {
  return imeDeltaOf(Kind::nonTextUpdate, std::move(oldText), selection, composing);
}

ImeValue ImeDelta::apply(const ImeValue& value) const {
  // Selection and composing range come from the record for every kind, unknown included; only the
  // text depends on the kind.
  ImeValue next{value.text, selection, composing};
  switch (kind) {
    case Kind::insertion:
      // An insertion is a replacement of an empty stretch: "X" at offset 2 of "abc" gives "abXc".
      next.text = imeClampedReplace(value.text, offset, offset, text);
      break;
    case Kind::deletion:
      // The end is exclusive: deleting 1 to 3 from "abcd" leaves "ad".
      next.text = imeClampedReplace(value.text, range.start, range.end, QString());
      break;
    case Kind::replacement:
      next.text = imeClampedReplace(value.text, range.start, range.end, text);
      break;
    case Kind::nonTextUpdate:
    case Kind::unknown:
      break;
  }
  return next;
}

QString ImeDelta::kindName() const {
  switch (kind) {
    case Kind::insertion: return QStringLiteral("TextEditingDeltaInsertion");
    case Kind::deletion: return QStringLiteral("TextEditingDeltaDeletion");
    case Kind::replacement: return QStringLiteral("TextEditingDeltaReplacement");
    case Kind::nonTextUpdate: return QStringLiteral("TextEditingDeltaNonTextUpdate");
    // Leaves the switch for the fallback below, which also catches a value outside the
    // enumeration.
    case Kind::unknown: break;
  }
  return QStringLiteral("TextEditingDeltaUnknown");
}

QString ImeDelta::toString() const {
  QString out = kindName() + QStringLiteral("(old text: <%1 characters>").arg(oldText.size());
  if (kind == Kind::insertion) out += QStringLiteral(", inserted: <%1 characters> at %2").arg(text.size()).arg(offset);
  if (kind == Kind::deletion) out += QStringLiteral(", deleted: %1").arg(range.toString());
  if (kind == Kind::replacement) {
    out += QStringLiteral(", replaced: %1 with <%2 characters>").arg(range.toString()).arg(text.size());
  }
  return out + QStringLiteral(", selection: %1, composing: %2)").arg(selection.toString(), composing.toString());
}

}  // namespace tellwick::editor
