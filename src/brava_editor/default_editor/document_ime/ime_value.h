#pragma once

// The input method's side of an edit: one flat text with a selection and a
// composing range, and the change records (deltas) it reports against the
// value it was last given. Offsets are UTF-16 code units, as the model's.
// Text forms give lengths and offsets, never the text itself.

#include "brava_editor/core/node_position.h"

#include <QString>
#include <algorithm>
#include <vector>

namespace tellwick::editor {

// A stretch of the IME text; (-1, -1) is none.
struct ImeRange {
  int start = -1;
  int end = -1;

  static ImeRange empty() { return {}; }
  static ImeRange collapsed(int offset) { return {offset, offset}; }
  bool isValid() const { return start >= 0 && end >= 0; }
  bool isCollapsed() const { return start == end; }
  friend bool operator==(const ImeRange&, const ImeRange&) = default;
  QString toString() const;
};

struct ImeSelection {
  int baseOffset = -1;
  int extentOffset = -1;
  TextAffinity affinity = TextAffinity::downstream;

  static ImeSelection collapsed(int offset, TextAffinity affinity = TextAffinity::downstream) {
    return {offset, offset, affinity};
  }
  int start() const { return std::min(baseOffset, extentOffset); }
  int end() const { return std::max(baseOffset, extentOffset); }
  bool isValid() const { return baseOffset >= 0 && extentOffset >= 0; }
  bool isCollapsed() const { return baseOffset == extentOffset; }
  friend bool operator==(const ImeSelection&, const ImeSelection&) = default;
  QString toString() const;
};

struct ImeValue {
  QString text;
  ImeSelection selection;
  ImeRange composing;

  friend bool operator==(const ImeValue&, const ImeValue&) = default;
  QString toString() const;
};

// One change of a batch. Every kind carries the text it was made against and
// the selection and composing range after it.
struct ImeDelta {
  enum class Kind { insertion, deletion, replacement, nonTextUpdate, unknown };

  Kind kind = Kind::nonTextUpdate;
  QString oldText;
  QString text;       // inserted or replacement text
  int offset = -1;    // insertion offset
  ImeRange range;     // deleted or replaced range
  ImeSelection selection;
  ImeRange composing;

  static ImeDelta insertion(QString oldText, int offset, QString text, ImeSelection selection, ImeRange composing);
  static ImeDelta deletion(QString oldText, ImeRange range, ImeSelection selection, ImeRange composing);
  static ImeDelta replacement(QString oldText, ImeRange range, QString text, ImeSelection selection, ImeRange composing);
  static ImeDelta nonTextUpdate(QString oldText, ImeSelection selection, ImeRange composing);

  // The value after this change: its text edited, its selection and composing range replaced.
  ImeValue apply(const ImeValue& value) const;
  QString kindName() const;
  QString toString() const;
};

using ImeDeltas = std::vector<ImeDelta>;

}  // namespace tellwick::editor
