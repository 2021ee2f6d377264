#pragma once

// The seven built-in manuscript layouts (prose, screenplay and teleplays,
// stage play, tabletop module): page, body font and a format rule per export
// block type. Constants of the program, looked up by id; never stored.

#include <QString>
#include <QStringView>
#include <utility>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "features/projects/domain/writing_layout_type.h"
#include "platform/json/json_fwd.h"

namespace tellwick::exporting {

// The project's layout kind, one type for the editor, the binder and the compile.
using WritingLayoutType = projects::WritingLayoutType;
enum class PresetTextAlignment { left, center, right, justify };

QString writingLayoutTypeName(WritingLayoutType type);
QString presetTextAlignmentName(PresetTextAlignment alignment);

struct ElementFormatRule {
  std::optional<double> leftMargin;       // inches from the text area's left edge
  std::optional<double> rightMargin;      // inches from its right edge
  std::optional<double> firstLineIndent;  // inches
  std::optional<double> fontSize;         // points; none: the preset's
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool allCaps = false;
  PresetTextAlignment alignment = PresetTextAlignment::left;
  double spaceBefore = 0;  // points
  double spaceAfter = 0;   // points
  bool pageBreakBefore = false;
  std::optional<double> lineHeight;  // none: the preset's

  // The four optional values before the styles only when set; the styles,
  // alignment, spacing and page break always, then "lineHeight" (null when
  // unset): nine keys at least.
  Json toJson() const;
  friend bool operator==(const ElementFormatRule&, const ElementFormatRule&) = default;
};

struct WritingLayoutPreset {
  QString id;
  QString name;
  QString description;
  WritingLayoutType type = WritingLayoutType::prose;
  bool isBuiltIn = true;
  double pageWidth = 8.5;  // inches
  double pageHeight = 11;
  double marginTop = 1;
  double marginBottom = 1;
  double marginLeft = 1;
  double marginRight = 1;
  QString fontFamily;
  double fontSize = 12;   // points
  double lineHeight = 1;  // multiple of the font size
  // Keyed by export block type name, in the order the JSON writes them.
  std::vector<std::pair<QString, ElementFormatRule>> elementRules;

  // The rule stored under the element key, or none (the writers then use their own).
  const ElementFormatRule* ruleFor(QStringView elementKey) const;
  Json toJson() const;
  friend bool operator==(const WritingLayoutPreset&, const WritingLayoutPreset&) = default;
};

// In the order the compile studio lists them.
const std::vector<WritingLayoutPreset>& builtInLayoutPresets();
// Exact, case-sensitive match on the id; none otherwise.
const WritingLayoutPreset* getPresetById(QStringView id);
// prose_manuscript_us: the preset callers take when an id matches none.
const WritingLayoutPreset& defaultLayoutPreset();

}  // namespace tellwick::exporting
