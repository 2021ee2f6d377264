/*
 * Turns reading settings, a design theme, fonts and named styles into the stylesheet for the
 * editor's blocks. buildEditorStylesheet first has editorStyleValues settle one set of sizes,
 * fonts and colours, then adds rules that run from general to specific. Their order matters: a
 * later rule overrides the fields it sets and leaves the others to earlier rules. The stylers run
 * after the build has returned, so they hold their own copies of what they need. Marks inside the
 * text, such as annotations, go through a separate inline styler.
 */
#include "features/editor/presentation/view/editor_stylesheet.h"

#include <cmath>

#include "brava_editor/core/paragraph_node.h"
#include "core/theme/theme_data.h"
#include "features/documents/domain/font_resolver.h"
#include "features/annotations/domain/annotation_attribution.h"
#include "features/documents/domain/entities/entity_ref_attribution.h"

namespace tellwick::editor {

namespace {

QColor stylesheetArgb(std::uint32_t argb) { return QColor::fromRgba(argb); }

// A missing colour and one that cannot be parsed both give nullopt, so callers need a single
// fallback for the two cases.
std::optional<QColor> stylesheetColorFromHex(const std::optional<QString>& hex) {
  const auto value = workspace::colorFromHex(hex);
  if (!value) return std::nullopt;
  return stylesheetArgb(*value);
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.65 ends at 0.325.
QColor stylesheetWithOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

// nullopt for the system default leaves the family unset, so no rule names a font.
std::optional<QString> stylesheetReadingFont(settings::DyslexiaFont font) {
  switch (font) {
    case settings::DyslexiaFont::systemDefault:
      return std::nullopt;
    case settings::DyslexiaFont::openDyslexic:
      return QStringLiteral("OpenDyslexic");
    case settings::DyslexiaFont::lexend:
      return QStringLiteral("Lexend");
    case settings::DyslexiaFont::atkinsonHyperlegible:
      return QStringLiteral("AtkinsonHyperlegible");
    case settings::DyslexiaFont::comicNeue:
      return QStringLiteral("ComicNeue");
  }
  return std::nullopt;
}

// Null when the key is missing or holds no string. The result is a pointer, not a copy, so use it
// only while the node is alive and unchanged.
const QString* stylesheetMetadataText(const DocumentNode& node, const char* key) {
  const MetadataValue* value = node.metadata().find(QString::fromLatin1(key));
  return value ? value->asString() : nullptr;
}

bool stylesheetMetadataTrue(const DocumentNode& node, const char* key) {
  const MetadataValue* value = node.metadata().find(QString::fromLatin1(key));
  return value && value->asBool() && *value->asBool();
}

// An empty family stays unset so that the style does not ask for a font without a name. The
// decoration is set either way: a style without underline states that it has none.
TextStyle stylesheetNamedToTextStyle(const NamedTextStyle& named) {
  TextStyle out;
  if (!named.fontFamily.isEmpty()) out.fontFamily = named.fontFamily;
  out.fontSize = named.fontSize;
  if (named.lineHeight) out.lineHeight = *named.lineHeight;
  out.fontWeight = named.fontWeight;
  out.italic = named.italic;
  out.decoration = named.underline ? TextDecorations(TextDecoration::underline) : TextDecorations();
  if (named.color) out.color = stylesheetArgb(*named.color);
  return out;
}

TextAlignment stylesheetAlignment(NamedStyleAlignment alignment) {
  switch (alignment) {
    case NamedStyleAlignment::left:
      return TextAlignment::left;
    case NamedStyleAlignment::center:
      return TextAlignment::center;
    case NamedStyleAlignment::right:
      return TextAlignment::right;
    case NamedStyleAlignment::justify:
      return TextAlignment::justify;
  }
  return TextAlignment::left;
}

// A blockType of nullopt makes the rule apply to every block; such stylers look at the node
// themselves and return an empty map when it does not concern them.
StyleRule stylesheetRule(std::optional<QString> blockType,
                         std::function<StyleMap(const MutableDocument&, const DocumentNode&)> styler) {
  return StyleRule{BlockSelector(std::move(blockType)), std::move(styler)};
}

}  // namespace

// Undoes the sRGB curve for each channel, then weights them by how bright they look; the weights
// add up to 1, so black gives 0 and white 1. Alpha is ignored. The curve makes the 0.5 limit used
// below lighter than middle grey: grey 128 gives about 0.22 and counts as dark, and the switch
// lies between grey 187 and 188.
double relativeLuminance(const QColor& color) {
  auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// Picks one source and returns at once: enabled reading settings win over a design theme, which
// wins over the plain font and size. The sources are not mixed, so a theme's colours have no
// effect while reading settings are on. Fields a branch does not set keep the defaults of
// EditorStyleValues.
EditorStyleValues editorStyleValues(const EditorStylesheetInputs& inputs, const ThemeData& theme) {
  (void)theme;
  EditorStyleValues v;
  const auto& reading = inputs.dyslexiaSettings;
  if (reading && reading->enabled) {
    v.readingSettingsOn = true;
    v.fontSize = reading->fontSize;
    v.lineHeight = reading->lineHeight;
    // Zero means no extra spacing and is left unset, so the rules built from it carry no spacing
    // value.
    if (reading->letterSpacing != 0) v.letterSpacing = reading->letterSpacing;
    if (reading->wordSpacing != 0) v.wordSpacing = reading->wordSpacing;
    v.bodyFontFamily = stylesheetReadingFont(reading->font);
    v.headingFontFamily = v.bodyFontFamily;
    // The tint is the page: the text takes the shade that reads on it, not the
    // look's own (light in the dark looks, on a pale tint).
    if (const auto tint = settings::tintColor(reading->tintedBackground)) {
      v.bodyTextColor = relativeLuminance(QColor::fromRgba(*tint)) > 0.5 ? stylesheetArgb(0xFF212121)
                                                                         : stylesheetArgb(0xFFE0E0E0);
      v.headingColor = v.bodyTextColor;
    }
    v.horizontalPadding = 48;
    return v;
  }
  if (const auto& design = inputs.designTheme) {
    v.designThemeApplied = true;
    // The theme's size is a print size in points (10.5 for the modules): on
    // screen the text keeps the writer's size, the one the toolbar shows and changes.
    v.fontSize = inputs.fontSize;
    v.lineHeight = design->lineHeight;
    v.bodyFontFamily = resolveToolkitFontFamily(design->bodyFontFamily);
    v.headingFontFamily = resolveToolkitFontFamily(design->headingFontFamily);
    v.paragraphSpacing = design->paragraphSpacing;
    v.firstLineIndent = design->paragraphStyle == workspace::ParagraphStyle::firstLineIndent;
    v.paragraphIndent = design->paragraphIndent;
    v.bodyTextColor = stylesheetColorFromHex(design->bodyTextColorHex);
    // Without a text colour of its own, the theme gets dark or light text to suit its page colour.
    // If the page colour is missing too, the value stays empty and buildEditorStylesheet uses the
    // look's onSurface.
    if (!v.bodyTextColor) {
      if (const auto page = stylesheetColorFromHex(design->pageBackgroundColorHex)) {
        v.bodyTextColor = relativeLuminance(*page) > 0.5 ? stylesheetArgb(0xFF212121) : stylesheetArgb(0xFFE0E0E0);
      }
    }
    v.headingColor = stylesheetColorFromHex(design->headingTextColorHex);
    // This has to follow the body colour's fallback above, so headings also get the shade worked
    // out from the page.
    if (!v.headingColor) v.headingColor = v.bodyTextColor;
    v.accentColor = stylesheetColorFromHex(design->accentColorHex);
    v.horizontalPadding = 32;
    return v;
  }
  v.fontSize = inputs.fontSize;
  v.bodyFontFamily = inputs.fontFamily;
  v.headingFontFamily = inputs.fontFamily;
  return v;
}

// Looks up a script paragraph kind in a table and scales its row by the base font size `f`, line
// height `h` and side padding `p`. With f = 16 and p = 32, dialogue gets size 16 and 92 on both
// sides, and a note gets size 14.4 and 48. A kind that is not in the table gives an empty map,
// which leaves the paragraph to the earlier rules.
StyleMap exportBlockTypeStyles(const QString& type, const ThemeData& theme, const std::optional<QColor>& bodyTextColor,
                               bool dualDialogue, double f, double h, double p) {
  const QColor t = bodyTextColor.value_or(theme.colorScheme.onSurface);
  // Once a text colour is given, the muted shade is derived from it, because the look's outline
  // colour is not chosen for that text or its page.
  const QColor muted = bodyTextColor ? stylesheetWithOpacity(*bodyTextColor, 0.65) : theme.colorScheme.outline;
  // A weight of 0 and an empty top, bottom or align mean that the row does not set the value, so
  // an earlier rule's value stands. A top or bottom of 0 is a real value and removes the space, as
  // between a character's name and the dialogue under it.
  struct Row {
    const char* type;
    int colour;  // 0 T, 1 T at 0.75, 2 M
    double size;
    int weight;
    bool italic;
    bool underline;
    double sides;  // added to P
    std::optional<double> top;
    std::optional<double> bottom;
    std::optional<TextAlignment> align;
  };
  static const Row rows[] = {
      {"sceneHeading", 0, 1, 700, false, false, 0, 24, 8, std::nullopt},
      {"action", 0, 1, 0, false, false, 0, 6, 6, std::nullopt},
      {"characterName", 0, 1, 700, false, false, 140, 12, 0, std::nullopt},
      {"dialogue", 0, 1, 0, false, false, 60, 0, 6, std::nullopt},
      {"parenthetical", 1, 1, 0, true, false, 100, 0, 0, std::nullopt},
      {"transition", 0, 1, 700, false, false, 0, 12, 12, TextAlignment::right},
      {"centered", 0, 1, 0, false, false, 0, std::nullopt, std::nullopt, TextAlignment::center},
      {"note", 2, 0.9, 0, true, false, 16, 4, 4, std::nullopt},
      {"stageDirection", 0, 1, 0, true, false, 0, 4, 4, std::nullopt},
      {"actBreak", 0, 1, 700, false, true, 0, 24, 24, TextAlignment::center},
      {"endOfAct", 0, 1, 700, false, false, 0, 24, 24, TextAlignment::center},
  };
  StyleMap out;
  for (const Row& row : rows) {
    if (type != QLatin1String(row.type)) continue;
    TextStyle style;
    // Drawn with the bundled Courier Prime, so scripts measure alike everywhere.
    style.fontFamily = resolveToolkitFontFamily(QStringLiteral("Courier"));
    style.lineHeight = h;
    style.fontSize = row.size * f;
    style.color = row.colour == 0 ? t : row.colour == 1 ? stylesheetWithOpacity(t, 0.75) : muted;
    if (row.weight) style.fontWeight = row.weight;
    if (row.italic) style.italic = true;
    CascadingPadding padding;
    padding.left = p + row.sides;
    padding.right = p + row.sides;
    padding.top = row.top;
    padding.bottom = row.bottom;
    if (type == QLatin1String("characterName")) {
      // The cue sits to the right; its right side keeps the earlier rules' value.
      padding.right = std::nullopt;
      if (dualDialogue) {
        style.color = theme.colorScheme.primary;
        style.decoration = TextDecorations(TextDecoration::underline);
        style.decorationStyle = TextDecorationStyle::dashed;
        style.decorationColor = stylesheetWithOpacity(theme.colorScheme.primary, 0.5);
      } else {
        // Set to an explicit empty decoration, not left unset, so the name does not pick up an
        // underline from an earlier rule.
        style.decoration = TextDecorations();
      }
    } else if (row.underline) {
      style.decoration = TextDecorations(TextDecoration::underline);
    }
    out.textStyle = style;
    out.padding = padding;
    out.textAlign = row.align;
    return out;
  }
  return out;
}

// Styles the two Quarto kinds it knows and returns an empty map for others. Both take their text
// size from `f`, a little smaller than the body, and add their own inset to the side padding `p`.
StyleMap quartoNodeStyles(const QString& type, const MetadataMap& metadata, const ThemeData& theme,
                          const std::optional<QString>& bodyFontFamily, const std::optional<QColor>& bodyTextColor,
                          double f, double h, double p) {
  StyleMap out;
  if (type == QLatin1String("quarto_fenced_div")) {
    bool callout = false;
    if (const MetadataValue* classes = metadata.find(QStringLiteral("quartoClasses"))) {
      if (const auto* list = classes->asList()) {
        // One class that starts with "callout-" is enough to make the whole div italic; its place
        // in the list does not matter.
        for (const MetadataValue& entry : *list) {
          const QString text = entry.asString() ? *entry.asString() : entry.toString();
          if (text.startsWith(QLatin1String("callout-"))) callout = true;
        }
      }
    }
    TextStyle style;
    style.color = bodyTextColor.value_or(theme.colorScheme.onSurface);
    style.fontSize = 0.95 * f;
    style.italic = callout;
    if (bodyFontFamily) style.fontFamily = *bodyFontFamily;
    style.lineHeight = h;
    out.textStyle = style;
    // The order is left, right, top, bottom. With p = 32 the div sits 48 from the left and 40 from
    // the right.
    out.padding = CascadingPadding{16 + p, p + 8, 8, 8};
  } else if (type == QLatin1String("quarto_code_block")) {
    TextStyle style;
    // A look may leave onSurfaceVariant unset, which shows as an invalid QColor; onSurface then
    // takes its place.
    const QColor variant =
        theme.colorScheme.onSurfaceVariant.isValid() ? theme.colorScheme.onSurfaceVariant : theme.colorScheme.onSurface;
    style.color = bodyTextColor.value_or(variant);
    style.fontSize = 0.9 * f;
    style.fontFamily = QStringLiteral("monospace");
    style.lineHeight = h;
    out.textStyle = style;
    out.padding = CascadingPadding{p + 12, p + 12, 8, 8};
  }
  return out;
}

QColor annotationHighlightColor(const QString& colorKey) {
  static const std::pair<const char*, std::uint32_t> palette[] = {
      {"yellow", 0xFFFFC107}, {"red", 0xFFE53935}, {"green", 0xFF43A047}, {"blue", 0xFF1E88E5}, {"purple", 0xFF8E24AA}};
  // Starts from the first entry, so an unknown or empty key is drawn yellow instead of leaving the
  // annotation invisible.
  std::uint32_t argb = palette[0].second;
  for (const auto& [key, value] : palette) {
    if (colorKey == QLatin1String(key)) argb = value;
  }
  return stylesheetWithOpacity(stylesheetArgb(argb), 0.25);
}

QColor entityRefHighlightBackground(const std::optional<QColor>& accentColor, const ThemeData& theme) {
  QColor background = accentColor                                    ? *accentColor
                      : theme.colorScheme.primaryContainer.isValid() ? theme.colorScheme.primaryContainer
                                                                     : theme.colorScheme.primary;
  // Replaces the alpha, unlike stylesheetWithOpacity: 77 of 255 is about 30 percent, whatever
  // alpha the accent came with.
  background.setAlpha(77);
  return background;
}

// Works out the reference colours once and captures them by value, so the returned function does
// not depend on `theme` or `accentColor` staying alive. An accent colour comes only from a design
// theme; otherwise the look's primary colour marks references.
InlineTextStyler editorInlineTextStyler(bool entityHighlightEnabled, const std::optional<QColor>& accentColor,
                                        const ThemeData& theme) {
  const QColor refColour = accentColor.value_or(theme.colorScheme.primary);
  const QColor refBackground = entityRefHighlightBackground(accentColor, theme);
  return [entityHighlightEnabled, refColour, refBackground](const AttributionSet& attributions, const TextStyle& base) {
    // The default styling comes first, so the reference and annotation steps below override it.
    // Text with both marks keeps the reference's colour and weight and shows the annotation's
    // background.
    TextStyle style = defaultInlineTextStyler(attributions, base);
    if (entityHighlightEnabled) {
      for (const AttributionPtr& a : attributions) {
        if (dynamic_cast<const EntityRefAttribution*>(a.get())) {
          style.color = refColour;
          style.backgroundColor = refBackground;
          style.fontWeight = 500;
          break;
        }
      }
    }
    // The first annotation decides the background, over a reference's.
    for (const AttributionPtr& a : attributions) {
      if (const auto* annotation = annotations::asAnnotation(*a)) {
        style.backgroundColor = annotationHighlightColor(annotation->colorKey());
        break;
      }
    }
    return style;
  };
}

// Builds the rules in the order they must apply and puts them on a copy of the default stylesheet.
// The values are fixed at build time, so a change in the inputs or the theme needs a new
// stylesheet.
std::shared_ptr<const Stylesheet> buildEditorStylesheet(const EditorStylesheetInputs& inputs, const ThemeData& theme) {
  const EditorStyleValues v = editorStyleValues(inputs, theme);
  const double f = v.fontSize;
  const double h = v.lineHeight;
  const double p = v.horizontalPadding;
  const QColor onSurface = theme.colorScheme.onSurface;
  const QColor body = v.bodyTextColor.value_or(onSurface);
  const QColor heading = v.headingColor.value_or(onSurface);

  std::vector<StyleRule> rules;
  // 1. The base style of every block.
  {
    TextStyle base;
    base.color = body;
    base.fontSize = f;
    base.lineHeight = h;
    base.letterSpacing = v.letterSpacing;
    base.wordSpacing = v.wordSpacing;
    if (v.bodyFontFamily) base.fontFamily = *v.bodyFontFamily;
    StyleMap map;
    map.textStyle = base;
    // A spacing of zero or less counts as not set and gives 8 above and below each block.
    const double vertical = v.paragraphSpacing > 0 ? v.paragraphSpacing : 8;
    map.padding = CascadingPadding{p + (v.firstLineIndent ? v.paragraphIndent : 0), p, vertical, vertical};
    rules.push_back(stylesheetRule(std::nullopt, [map](const MutableDocument&, const DocumentNode&) { return map; }));
  }
  // 2. Alignment from the paragraph's metadata.
  rules.push_back(stylesheetRule(std::nullopt, [](const MutableDocument&, const DocumentNode& node) {
    StyleMap map;
    // Without the key the map stays empty and the block keeps its alignment. With the key, text
    // that is not one of the three names, or a value that is not a string, means left.
    if (const MetadataValue* align = node.metadata().find(QStringLiteral("textAlign"))) {
      const QString text = align->asString() ? *align->asString() : QString();
      map.textAlign = text == QLatin1String("center")    ? TextAlignment::center
                      : text == QLatin1String("right")   ? TextAlignment::right
                      : text == QLatin1String("justify") ? TextAlignment::justify
                                                         : TextAlignment::left;
    }
    return map;
  }));
  // 3. Preserved formatting is set off by an indent.
  rules.push_back(stylesheetRule(std::nullopt, [](const MutableDocument&, const DocumentNode& node) {
    StyleMap map;
    if (stylesheetMetadataTrue(node, "preserveFormatting")) map.padding = CascadingPadding{24, {}, {}, {}};
    return map;
  }));
  // 4. Named paragraph styles, looked up by id (the first style with an id wins).
  if (inputs.namedStyles && !inputs.namedStyles->empty() && !v.readingSettingsOn) {
    // Only the parts a style resolves to are filled in; empty ones leave the paragraph as the
    // earlier rules made it. Reading settings skip named styles altogether, so these cannot
    // replace the font and size chosen for reading.
    struct NamedRule {
      std::optional<TextStyle> textStyle;
      std::optional<TextAlignment> align;
      std::optional<CascadingPadding> padding;
    };
    // Resolved once here and shared, so styling a paragraph costs one lookup, and copies of the
    // styler's std::function point to the same table. It must not be changed after the rule is
    // made.
    auto byId = std::make_shared<QHash<QString, NamedRule>>();
    NamedTextStyle namedBase;
    namedBase.fontFamily = v.bodyFontFamily.value_or(QString());
    namedBase.fontSize = f;
    namedBase.lineHeight = h;
    namedBase.color = body.rgba();
    for (const StyleDefinition& style : *inputs.namedStyles) {
      if (byId->contains(style.id)) continue;
      NamedRule rule;
      if (const auto text = resolveNamedStyleToTextStyle(
              style, namedBase, [](const QString& family) { return resolveToolkitFontFamily(family); })) {
        rule.textStyle = stylesheetNamedToTextStyle(*text);
      }
      if (const auto align = resolveNamedStyleAlignment(style)) rule.align = stylesheetAlignment(*align);
      // The indent is added to the page's side padding: with p = 32, an indent of 20 gives 52 on
      // the left. Top and bottom stay empty to keep the base rule's spacing.
      if (const auto indent = resolveNamedStyleIndent(style)) rule.padding = CascadingPadding{p + *indent, p, {}, {}};
      byId->insert(style.id, rule);
    }
    rules.push_back(stylesheetRule(std::nullopt, [byId](const MutableDocument&, const DocumentNode& node) {
      StyleMap map;
      if (!dynamic_cast<const ParagraphNode*>(&node)) return map;
      const QString type = blockTypeOf(node);
      // Headings are left out because their own rules below set no alignment, so one from a named
      // style would otherwise carry through.
      if (type == QLatin1String("header1") || type == QLatin1String("header2") || type == QLatin1String("header3"))
        return map;
      const QString* id = stylesheetMetadataText(node, "namedStyleId");
      if (!id) return map;
      const auto it = byId->constFind(*id);
      // An id without a definition, for example of a style since removed, leaves the paragraph
      // with its base look.
      if (it == byId->constEnd()) return map;
      map.textStyle = it->textStyle;
      map.textAlign = it->align;
      map.padding = it->padding;
      return map;
    }));
  }
  // 5-7. Headings.
  const struct {
    const char* type;
    double scale;
    double top;
  } headings[] = {{"header1", 2, 24}, {"header2", 1.5, 20}, {"header3", 1.25, 16}};
  // Sizes follow the body: with f = 16 the three levels come out at 32, 24 and 20.
  for (const auto& level : headings) {
    TextStyle style;
    style.color = heading;
    style.fontSize = level.scale * f;
    style.fontWeight = 700;
    // Reading settings keep headings in step with the chosen line height but a little tighter, so
    // 1.6 becomes 1.4. Otherwise headings use 1.4 whatever the body's line height is.
    style.lineHeight = v.readingSettingsOn ? h * 0.875 : 1.4;
    style.letterSpacing = v.letterSpacing;
    style.wordSpacing = v.wordSpacing;
    if (v.headingFontFamily) style.fontFamily = *v.headingFontFamily;
    StyleMap map;
    map.textStyle = style;
    map.padding = CascadingPadding{p, p, level.top, 8};
    rules.push_back(stylesheetRule(QString::fromLatin1(level.type),
                                   [map](const MutableDocument&, const DocumentNode&) { return map; }));
  }
  // 8. Quarto blocks.
  const ThemeData themeCopy = theme;
  const auto bodyFamily = v.bodyFontFamily;
  // Kept as an optional, not as the resolved `body`: when it is empty, code blocks and notes can
  // still choose their own shade from the look.
  const auto bodyColour = v.bodyTextColor;
  // Captures by value, with `themeCopy` in place of the `theme` reference, because the styler
  // outlives this call.
  rules.push_back(stylesheetRule(std::nullopt, [=](const MutableDocument&, const DocumentNode& node) {
    if (!dynamic_cast<const ParagraphNode*>(&node)) return StyleMap{};
    const QString* type = stylesheetMetadataText(node, "quartoNodeType");
    if (!type) return StyleMap{};
    return quartoNodeStyles(*type, node.metadata(), themeCopy, bodyFamily, bodyColour, f, h, p);
  }));
  // 9. Script paragraph kinds.
  rules.push_back(stylesheetRule(std::nullopt, [=](const MutableDocument&, const DocumentNode& node) {
    if (!dynamic_cast<const ParagraphNode*>(&node)) return StyleMap{};
    const QString* type = stylesheetMetadataText(node, "exportBlockType");
    if (!type) return StyleMap{};
    // As the last rule, this overrides what a named style set for the same paragraph, such as its
    // font, size and side padding.
    return exportBlockTypeStyles(*type, themeCopy, bodyColour, stylesheetMetadataTrue(node, "isDualDialogue"), f, h, p);
  }));

  const auto& base = defaultStylesheet();
  std::optional<EdgeInsets> padding = base->documentPadding();
  if (inputs.bottomRoom) {
    EdgeInsets room = padding.value_or(EdgeInsets{});
    // The requested room can only raise the bottom padding: with 24 already there, a room of 300
    // gives 300 and a room of 10 leaves 24. The other sides are untouched.
    room.bottom = std::max(room.bottom, *inputs.bottomRoom);
    padding = room;
  }
  return std::make_shared<const Stylesheet>(
      base->copyWith(padding, rules, editorInlineTextStyler(inputs.entityHighlightEnabled, v.accentColor, theme)));
}

}  // namespace tellwick::editor
