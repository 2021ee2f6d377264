#pragma once

// The app editor's stylesheet: the framework's default rules, then the app's
// rules that turn the writing settings (plain font and size, the reading
// settings, or the active book design) into text styles and paddings, and
// an inline styler that colours entity references. The same stylesheet
// serves the editable view and the read-only one.

#include <QColor>
#include <QHash>
#include <memory>
#include <optional>
#include <vector>

#include "brava_editor/presentation/layout_single_column/stylesheet.h"
#include "features/documents/domain/style_definition.h"
#include "features/settings/domain/dyslexia_settings.h"
#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick {
struct ThemeData;
}

namespace tellwick::editor {

using NamedStyleList = std::shared_ptr<const std::vector<StyleDefinition>>;

// The view's inputs that shape the stylesheet.
struct EditorStylesheetInputs {
  double fontSize = 16;
  std::optional<QString> fontFamily;
  std::optional<settings::DyslexiaSettings> dyslexiaSettings;
  std::optional<workspace::DesignTheme> designTheme;
  bool entityHighlightEnabled = true;
  NamedStyleList namedStyles;  // none or empty: no named styles
  // Space kept below the document (typewriter mode); none: the default padding.
  std::optional<double> bottomRoom;
};

// The values fixed once per stylesheet from the inputs (reading settings
// first, then the design theme, then the plain writing settings).
struct EditorStyleValues {
  bool readingSettingsOn = false;
  bool designThemeApplied = false;
  double fontSize = 16;
  double lineHeight = 1.6;
  std::optional<double> letterSpacing;
  std::optional<double> wordSpacing;
  std::optional<QString> bodyFontFamily;
  std::optional<QString> headingFontFamily;
  double paragraphSpacing = 0;
  bool firstLineIndent = false;
  double paragraphIndent = 0;
  std::optional<QColor> bodyTextColor;
  std::optional<QColor> headingColor;
  std::optional<QColor> accentColor;
  double horizontalPadding = 48;
};

EditorStyleValues editorStyleValues(const EditorStylesheetInputs& inputs, const ThemeData& theme);

// The framework's 11 default rules first, the app's after them.
std::shared_ptr<const Stylesheet> buildEditorStylesheet(const EditorStylesheetInputs& inputs, const ThemeData& theme);

// Screenplay and stage-play paragraph kinds; an empty map for other kinds.
StyleMap exportBlockTypeStyles(const QString& exportBlockType, const ThemeData& theme,
                               const std::optional<QColor>& bodyTextColor, bool dualDialogue, double fontSize,
                               double lineHeight, double horizontalPadding);
// Quarto blocks; an empty map for other types.
StyleMap quartoNodeStyles(const QString& quartoNodeType, const MetadataMap& metadata, const ThemeData& theme,
                          const std::optional<QString>& bodyFontFamily, const std::optional<QColor>& bodyTextColor,
                          double fontSize, double lineHeight, double horizontalPadding);

// The inline styler: the default one, then entity references in the accent
// colour (when highlighting is on).
InlineTextStyler editorInlineTextStyler(bool entityHighlightEnabled, const std::optional<QColor>& accentColor,
                                        const ThemeData& theme);

// An annotation's highlight: its palette colour at opacity 0.25, yellow for
// a key outside the palette.
QColor annotationHighlightColor(const QString& colorKey);
// The background behind an entity reference (alpha 77 of 255).
QColor entityRefHighlightBackground(const std::optional<QColor>& accentColor, const ThemeData& theme);

// Relative luminance of an sRGB colour, 0..1.
double relativeLuminance(const QColor& color);

}  // namespace tellwick::editor
