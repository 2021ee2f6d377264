/*
 * Pins down the text style, padding and alignment that the editor stylesheet resolves for a
 * paragraph, and the colour, weight and background that the inline styler adds to attributed text.
 * The paragraph tests pair a set of inputs with a node, pass both through stylesOf, and compare
 * the resulting style map with literal expectations. The inputs run from plain writing settings
 * through reading settings and named styles to a design theme, so the cases also fix which source
 * wins when several are present. The inline tests call the styler directly, without a document.
 */
#include "features/editor/presentation/view/editor_stylesheet.h"

#include <gtest/gtest.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/paragraph_node.h"
#include "core/theme/theme_data.h"
#include "features/annotations/domain/annotation_attribution.h"
#include "features/documents/domain/entities/entity_ref_attribution.h"

namespace tellwick::editor {
namespace {

// The four colours differ from one another, so a style that picks the wrong role fails its
// comparison. QColor built from a QRgb ignores the alpha byte and is opaque, which lets these
// values compare equal to fromRgba colours written with FF alpha.
ThemeData stylesheetTestTheme() {
  ThemeData theme;
  theme.colorScheme.primary = QColor(0xFF3355AA);
  theme.colorScheme.onSurface = QColor(0xFF101010);
  theme.colorScheme.outline = QColor(0xFF777777);
  theme.colorScheme.primaryContainer = QColor(0xFFDDE4FF);
  return theme;
}

// The block type is stored as a NamedTextAttribution, while the other keys these tests add hold
// plain strings or a bool. Extra metadata comes in by value, so adding the type here does not need
// a map of the caller's own.
NodePtr styledPara(const QString& blockType, MetadataMap metadata = {}) {
  metadata.set(QStringLiteral("blockType"), NamedTextAttribution::make(blockType));
  return ParagraphNode::make(QStringLiteral("n"), SpannedText(QStringLiteral("Text")), 0, metadata);
}

// Each call builds a one-node document and a new stylesheet, so a result cannot depend on
// neighbouring paragraphs or on an earlier call.
StyleMap stylesOf(const EditorStylesheetInputs& inputs, const NodePtr& node, const ThemeData& theme) {
  MutableDocument document({node});
  return buildEditorStylesheet(inputs, theme)->stylesFor(document, *node);
}

TEST(EditorStylesheetTest, WritingSettingsShapeBodyAndHeadings) {
  const ThemeData theme = stylesheetTestTheme();
  EditorStylesheetInputs plain;
  plain.fontSize = 16;
  plain.fontFamily = QStringLiteral("Lora");
  EditorStylesheetInputs reading;
  // Puts a settings object in place first, because the arrow writes below need one to change.
  reading.dyslexiaSettings = settings::DyslexiaSettings{};
  reading.dyslexiaSettings->enabled = true;
  reading.dyslexiaSettings->font = settings::DyslexiaFont::lexend;
  reading.dyslexiaSettings->fontSize = 18;
  reading.dyslexiaSettings->lineHeight = 1.8;
  reading.namedStyles = std::make_shared<std::vector<StyleDefinition>>(std::vector<StyleDefinition>{
      *StyleDefinition::fromJson(Json{{"id", "big"}, {"name", "Big"}, {"formatting", {{"fontSize", 40}}}})});
  MetadataMap named;
  named.set(QStringLiteral("namedStyleId"), QStringLiteral("big"));

  // Heading sizes follow the body size: 16 gives 32 at level 1 (times 2) and 20 at level 3 (times
  // 1.25), while 18 gives 27 at level 2 (times 1.5). Heading line height is 0.875 of the body's in
  // both setups: 1.6 becomes 1.4 and 1.8 becomes 1.575. The third padding value falls with the
  // heading level, 24, 20, 16, against 8 for body text.
  const struct {
    const char* name;
    // A reference, so the inputs declared above must outlive the table.
    const EditorStylesheetInputs& inputs;
    NodePtr node;
    QString family;
    double size;
    double lineHeight;
    std::optional<int> weight;
    CascadingPadding padding;
  } cases[] = {
      {"plain body", plain, styledPara("paragraph"), "Lora", 16, 1.6, std::nullopt, {48, 48, 8, 8}},
      {"plain level 1", plain, styledPara("header1"), "Lora", 32, 1.4, 700, {48, 48, 24, 8}},
      {"plain level 3", plain, styledPara("header3"), "Lora", 20, 1.4, 700, {48, 48, 16, 8}},
      {"reading body", reading, styledPara("paragraph"), "Lexend", 18, 1.8, std::nullopt, {48, 48, 8, 8}},
      {"reading level 2", reading, styledPara("header2"), "Lexend", 27, 1.575, 700, {48, 48, 20, 8}},
      {"reading ignores named styles",
       reading,
       styledPara("paragraph", named),
       "Lexend",
       18,
       1.8,
       std::nullopt,
       {48, 48, 8, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StyleMap map = stylesOf(c.inputs, c.node, theme);
    // Fatal on purpose: the checks below dereference both optionals.
    ASSERT_TRUE(map.textStyle && map.padding);
    EXPECT_EQ(map.textStyle->fontFamily, c.family);
    EXPECT_DOUBLE_EQ(*map.textStyle->fontSize, c.size);
    // The heading value is a product such as 1.8 × 0.875, which may miss the written decimal by a
    // rounding step, hence the tolerance.
    EXPECT_NEAR(*map.textStyle->lineHeight, c.lineHeight, 1e-9);
    EXPECT_EQ(map.textStyle->fontWeight, c.weight);
    EXPECT_EQ(*map.padding, c.padding);
  }
  // Without reading settings the named style applies.
  EditorStylesheetInputs withNamed = plain;
  // Same style list and same paragraph as the last table row, but with no reading settings: now
  // the named size of 40 beats the plain 16.
  withNamed.namedStyles = reading.namedStyles;
  EXPECT_DOUBLE_EQ(*stylesOf(withNamed, styledPara("paragraph", named), theme).textStyle->fontSize, 40);
}

// The reading tints are pale papers: in a dark look the text on them is
// dark, or the manuscript reads light on light.
TEST(EditorStylesheetTest, ReadingTintKeepsTheTextReadableInADarkLook) {
  ThemeData dark = stylesheetTestTheme();
  dark.colorScheme.onSurface = QColor(0xFFE6E1E5);
  // Starts from the recommended settings and changes just the tint, so the cases differ in nothing
  // else but the block type.
  auto tinted = [](settings::TintedBackground tint) {
    EditorStylesheetInputs in;
    in.dyslexiaSettings = settings::DyslexiaSettings::recommended();
    in.dyslexiaSettings->tintedBackground = tint;
    return in;
  };
  const struct {
    const char* name;
    EditorStylesheetInputs inputs;
    const char* blockType;
    QColor colour;
  } cases[] = {
      {"cream body", tinted(settings::TintedBackground::cream), "paragraph", QColor::fromRgba(0xFF212121)},
      {"rose heading", tinted(settings::TintedBackground::rose), "header1", QColor::fromRgba(0xFF212121)},
      {"no tint keeps the look's text", tinted(settings::TintedBackground::none), "paragraph", dark.colorScheme.onSurface},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StyleMap map = stylesOf(c.inputs, styledPara(QString::fromLatin1(c.blockType)), dark);
    ASSERT_TRUE(map.textStyle);
    EXPECT_EQ(map.textStyle->color, c.colour);
  }
}

TEST(EditorStylesheetTest, DesignThemeSpacingAndColours) {
  const ThemeData theme = stylesheetTestTheme();
  // The two colours are optional hex strings. Leaving one out is a different case from passing
  // text that cannot be parsed, and the table covers both.
  auto themed = [](double spacing, std::optional<QString> page, std::optional<QString> body) {
    EditorStylesheetInputs in;
    in.fontSize = 18;
    workspace::DesignTheme design;
    design.fontSize = 10.5;  // a print size: the screen keeps the writer's 18
    design.paragraphStyle = workspace::ParagraphStyle::blockParagraph;
    design.paragraphSpacing = spacing;
    design.pageBackgroundColorHex = std::move(page);
    design.bodyTextColorHex = std::move(body);
    in.designTheme = design;
    return in;
  };
  // A spacing of 0 still expects 8, while 12 is used as it is. With no body colour, the page
  // decides the text: white gives dark text, 111111 gives light text, and "nope" falls back to the
  // look's onSurface. The hex is accepted with or without the leading #.
  const struct {
    const char* name;
    EditorStylesheetInputs inputs;
    double vertical;
    QColor colour;
  } cases[] = {
      {"no spacing", themed(0, std::nullopt, std::nullopt), 8, theme.colorScheme.onSurface},
      {"spacing 12", themed(12, std::nullopt, std::nullopt), 12, theme.colorScheme.onSurface},
      {"white page", themed(0, "#FFFFFF", std::nullopt), 8, QColor::fromRgba(0xFF212121)},
      {"near-black page", themed(0, "111111", std::nullopt), 8, QColor::fromRgba(0xFFE0E0E0)},
      {"body colour wins", themed(0, "#FFFFFF", "#FF0000"), 8, QColor::fromRgba(0xFFFF0000)},
      {"unreadable page colour", themed(0, "nope", std::nullopt), 8, theme.colorScheme.onSurface},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StyleMap map = stylesOf(c.inputs, styledPara("paragraph"), theme);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The sides are 32 here, against 48 without a design theme.
    EXPECT_EQ(*map.padding, (CascadingPadding{32, 32, c.vertical, c.vertical}));
    EXPECT_EQ(map.textStyle->color, c.colour);
    EXPECT_DOUBLE_EQ(*map.textStyle->fontSize, 18);
    // The theme's families are the bundled ones.
    EXPECT_EQ(map.textStyle->fontFamily, "EBGaramond");
  }
}

TEST(EditorStylesheetTest, ScriptKindsAlignmentAndInlineStyles) {
  const ThemeData theme = stylesheetTestTheme();
  EditorStylesheetInputs in;
  in.fontSize = 16;
  // The block type stays "paragraph"; the script kind travels under its own key. The dual flag and
  // the alignment are written only when asked for, so the plain cases test an absent key, not a
  // false or empty one.
  auto script = [](const char* kind, bool dual, std::optional<QString> align = std::nullopt) {
    MetadataMap m;
    m.set(QStringLiteral("exportBlockType"), QString::fromLatin1(kind));
    if (dual) m.set(QStringLiteral("isDualDialogue"), true);
    if (align) m.set(QStringLiteral("textAlign"), *align);
    return styledPara("paragraph", m);
  };
  const StyleMap cue = stylesOf(in, script("characterName", true), theme);
  EXPECT_EQ(cue.textStyle->color, theme.colorScheme.primary);
  EXPECT_TRUE(cue.textStyle->decoration->has(TextDecoration::underline));
  EXPECT_EQ(cue.textStyle->decorationStyle, TextDecorationStyle::dashed);
  // rgb() drops the alpha, so the hue is compared exactly and the half transparency separately,
  // with room for rounding.
  EXPECT_EQ(cue.textStyle->decorationColor->rgb(), theme.colorScheme.primary.rgb());
  EXPECT_NEAR(cue.textStyle->decorationColor->alphaF(), 0.5, 0.01);
  EXPECT_EQ(cue.textStyle->fontFamily, "CourierPrime");
  // The cue is indented by 140 on top of the usual 48, which makes 188.
  EXPECT_EQ(*cue.padding, (CascadingPadding{48 + 140, 48, 12, 0}));
  const StyleMap plainCue = stylesOf(in, script("characterName", false), theme);
  // The decoration must be present and set to none; an absent one could not be dereferenced here.
  EXPECT_TRUE(plainCue.textStyle->decoration->isNone());

  // A transition goes right by default, an explicit textAlign overrides that, and an unknown kind
  // leaves the alignment unset.
  EXPECT_EQ(stylesOf(in, script("transition", false), theme).textAlign, TextAlignment::right);
  EXPECT_EQ(stylesOf(in, script("transition", false, QStringLiteral("center")), theme).textAlign,
            TextAlignment::center);
  EXPECT_FALSE(stylesOf(in, script("unknownKind", false), theme).textAlign);

  const QColor orange = annotationHighlightColor(QStringLiteral("orange"));
  EXPECT_EQ(orange.rgb(), QColor::fromRgba(0xFFFFC107).rgb());
  EXPECT_NEAR(orange.alphaF(), 0.25, 0.01);

  TextStyle base;
  base.color = theme.colorScheme.onSurface;
  const AttributionSet ref{EntityRefAttribution::make(QStringLiteral("character"), QStringLiteral("kara"))};
  const TextStyle on = editorInlineTextStyler(true, std::nullopt, theme)(ref, base);
  EXPECT_EQ(on.color, theme.colorScheme.primary);
  EXPECT_EQ(on.fontWeight, 500);
  // With highlighting off, a reference must come out exactly as the default styler leaves it.
  EXPECT_EQ(editorInlineTextStyler(false, std::nullopt, theme)(ref, base), defaultInlineTextStyler(ref, base));
  // 77 of 255 is about 0.30 opacity.
  EXPECT_EQ(entityRefHighlightBackground(std::nullopt, theme).alpha(), 77);
}

TEST(EditorStylesheetTest, InlineBackgrounds) {
  const ThemeData theme = stylesheetTestTheme();
  const QColor accent(0xFF884400);
  const AttributionPtr ref = EntityRefAttribution::make(QStringLiteral("character"), QStringLiteral("kara"));
  const AttributionPtr blue = annotations::AnnotationAttribution::make(QStringLiteral("blue"), QStringLiteral("g1"));
  // QColor equality includes alpha, so the expected colours need the same 77 as the styler's.
  QColor accentAt77 = accent;
  accentAt77.setAlpha(77);
  QColor containerAt77 = theme.colorScheme.primaryContainer;
  containerAt77.setAlpha(77);
  // An annotation's background replaces the reference's and does not depend on the highlight
  // switch, which governs references alone.
  const struct {
    const char* name;
    bool highlight;
    std::optional<QColor> accent;
    AttributionSet attributions;
    std::optional<QColor> background;
  } cases[] = {
      {"reference without accent", true, std::nullopt, {ref}, containerAt77},
      {"reference with accent", true, accent, {ref}, accentAt77},
      {"annotation wins over reference", true, std::nullopt, {ref, blue}, annotationHighlightColor("blue")},
      {"highlighting off keeps annotations", false, std::nullopt, {ref, blue}, annotationHighlightColor("blue")},
      {"highlighting off, reference alone", false, std::nullopt, {ref}, std::nullopt},
      {"plain text", true, std::nullopt, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(editorInlineTextStyler(c.highlight, c.accent, theme)(c.attributions, TextStyle{}).backgroundColor,
              c.background);
  }
}

TEST(EditorStylesheetTest, ReadingSpacingReachesBodyAndHeadingsOnly) {
  const ThemeData theme = stylesheetTestTheme();
  EditorStylesheetInputs reading;
  reading.dyslexiaSettings = settings::DyslexiaSettings{};
  reading.dyslexiaSettings->enabled = true;
  reading.dyslexiaSettings->letterSpacing = 1.5;
  reading.dyslexiaSettings->wordSpacing = 4;
  for (const char* type : {"paragraph", "header1", "header3"}) {
    SCOPED_TRACE(type);
    const StyleMap map = stylesOf(reading, styledPara(QString::fromLatin1(type)), theme);
    // Comparing the optional itself makes an unset spacing fail the check without being
    // dereferenced.
    EXPECT_EQ(map.textStyle->letterSpacing, 1.5);
    EXPECT_EQ(map.textStyle->wordSpacing, 4);
  }
  // Zero means no spacing at all: the style must leave the field unset, not carry a 0.
  reading.dyslexiaSettings->letterSpacing = 0;
  reading.dyslexiaSettings->wordSpacing = 0;
  EXPECT_FALSE(stylesOf(reading, styledPara("paragraph"), theme).textStyle->letterSpacing);
  EXPECT_FALSE(stylesOf(EditorStylesheetInputs{}, styledPara("header2"), theme).textStyle->wordSpacing);
}

}  // namespace
}  // namespace tellwick::editor
