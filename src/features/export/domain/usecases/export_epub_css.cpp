/*
 * Builds the text of the book's stylesheet in layers: a fixed base sheet, then the design theme's
 * rules, then one rule per named style. createPresetStylesCss joins them, and the order matters
 * because CSS lets the later of two equally specific rules win. Font names, colours and numbers
 * pass through small helpers that quote or convert them before they enter the text. A value that
 * yields no usable CSS usually just loses its declaration, so the layer below shows through. The
 * functions share no state, and their output depends on their arguments alone.
 */
#include "features/export/domain/usecases/export_epub_css.h"

#include <cmath>

#include "features/export/domain/usecases/export_epub_xhtml.h"
#include "features/export/domain/usecases/export_style_utils.h"

namespace tellwick::exporting::epub {

namespace {

using workspace::BodyTextAlignment;
using workspace::DesignTheme;

// Shortest text that reads back as the value, always with a decimal point.
QString epubCssReal(double value) {
  // Infinity and NaN would print as words that CSS cannot read as a number.
  if (!std::isfinite(value)) return QStringLiteral("0.0");
  // The 'f' format writes no exponent, and QString::number ignores the user's locale, so the
  // separator is a point: 1.6 gives 1.6, and 12 becomes 12.0 below.
  QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
  if (!text.contains(QLatin1Char('.'))) text += QLatin1String(".0");
  return text;
}

// A CSS string: quotes, backslashes and line breaks cannot end it.
QString epubCssString(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out += QLatin1Char('"');
  for (const QChar c : text) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
      out += QLatin1Char('\\');
      out += c;
    } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f')) {
      // The space ends the hex escape. Without it, a line break followed by "bc" would read as the
      // single escape \abc.
      out += QLatin1String("\\a ");
    } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      // Other control characters, tabs included, are dropped.
      continue;
    } else {
      out += c;
    }
  }
  out += QLatin1Char('"');
  return out;
}

// Accepts ASCII digits only, and also accepts empty text, so callers must check the length
// themselves.
bool epubIsHexDigits(QStringView text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) return false;
  }
  return true;
}

// A named style's number in its own text form (12 as 12, 12.0 as 12.0).
std::optional<QString> epubStyleNumber(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  // Json writes a non-finite number as null, which would end up in the sheet as "nullpt".
  if (value.is_number_float() && !std::isfinite(value.get<double>())) return std::nullopt;
  return QString::fromStdString(value.dump());
}

// The word goes into the sheet unquoted, so only these exact lower-case keywords pass; "Center"
// gives nothing.
std::optional<QString> epubStyleAlignment(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value.get<std::string>());
  static const QStringList words = {"left", "right", "center", "justify", "start", "end"};
  if (!words.contains(text)) return std::nullopt;
  return text;
}

}  // namespace

QString generatePresetCss(WritingLayoutType type) {
  switch (type) {
    case WritingLayoutType::screenplay: return screenplayBaseSheet();
    case WritingLayoutType::stagePlay: return stagePlayBaseSheet();
    case WritingLayoutType::prose: break;
  }
  return proseBaseSheet();
}

// Masks off the alpha byte and pads to six digits: 0xFF0A0B0C becomes #0A0B0C, where unpadded text
// would have only five digits. Without a colour, callers omit the declaration.
std::optional<QString> cssHex(const std::optional<QString>& hex) {
  const auto argb = workspace::colorFromHex(hex);
  if (!argb) return std::nullopt;
  return QStringLiteral("#%1").arg(*argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QString generateDesignThemeCss(const DesignTheme& theme, bool textureInPackage) {
  QString css;
  css.reserve(2048);
  auto line = [&css](const QString& text) {
    css += text;
    css += QLatin1Char('\n');
  };
  line(QStringLiteral("body {"));
  line(QStringLiteral("  font-family: %1, serif;").arg(epubCssString(theme.bodyFontFamily)));
  line(QStringLiteral("  font-size: %1pt;").arg(epubCssReal(theme.fontSize)));
  line(QStringLiteral("  line-height: %1;").arg(epubCssReal(theme.lineHeight)));
  line(theme.textAlignment == BodyTextAlignment::justified ? QStringLiteral("  text-align: justify;")
                                                           : QStringLiteral("  text-align: left;"));
  if (auto c = cssHex(theme.bodyTextColorHex)) line(QStringLiteral("  color: %1;").arg(*c));
  if (auto c = cssHex(theme.pageBackgroundColorHex)) line(QStringLiteral("  background-color: %1;").arg(*c));
  // Both conditions are needed, or the rule would point to an image the package lacks. The path is
  // relative to the stylesheet's own folder.
  if (theme.pageBackgroundTexture != workspace::PageBackgroundTexture::none && textureInPackage) {
    line(QStringLiteral("  background-image: url(\"images/texture.png\");"));
    line(QStringLiteral("  background-repeat: repeat;"));
  }
  line(QStringLiteral("}"));
  // Body paragraphs are divs of class "paragraph": every rule for p names them too.
  if (theme.paragraphStyle == workspace::ParagraphStyle::firstLineIndent) {
    line(QStringLiteral("p, .paragraph { text-indent: %1pt; margin: 0; padding: 0; }")
             .arg(epubCssReal(theme.paragraphIndent)));
    // The scene break selectors add to the base sheet's list, which covers headings only.
    line(QStringLiteral("h1 + p, h2 + p, h3 + p, .scene-break + p, h1 + .paragraph, h2 + .paragraph, "
                        "h3 + .paragraph, .scene-break + .paragraph { text-indent: 0; }"));
    // Must follow the rule above, whose margin: 0 would otherwise reset this bottom margin.
    if (theme.paragraphSpacing > 0)
      line(QStringLiteral("p, .paragraph { margin-bottom: %1pt; }").arg(epubCssReal(theme.paragraphSpacing)));
  } else {
    // Without an indent, only the gap separates paragraphs, so zero spacing falls back to half the
    // font size: 12pt text gets 6pt.
    const double s = theme.paragraphSpacing > 0 ? theme.paragraphSpacing : theme.fontSize * 0.5;
    line(QStringLiteral("p, .paragraph { text-indent: 0; margin: 0 0 %1pt 0; padding: 0; }").arg(epubCssReal(s)));
  }
  const auto heading = cssHex(theme.headingTextColorHex);
  line(QStringLiteral("h1 {"));
  line(QStringLiteral("  font-family: %1, serif;").arg(epubCssString(theme.headingFontFamily)));
  line(QStringLiteral("  font-size: %1pt;").arg(epubCssReal(theme.chapterTitleFontSize)));
  // "normal" is written out because the prose base sheet makes h1 bold.
  line(theme.chapterTitleFontWeight == 700 ? QStringLiteral("  font-weight: bold;")
                                           : QStringLiteral("  font-weight: normal;"));
  line(theme.chapterTitleAlignment == BodyTextAlignment::justified ? QStringLiteral("  text-align: justify;")
                                                                   : QStringLiteral("  text-align: left;"));
  if (heading) line(QStringLiteral("  color: %1;").arg(*heading));
  line(QStringLiteral("}"));
  if (heading) line(QStringLiteral("h2, h3 { color: %1; }").arg(*heading));
  // An entity accent, when set, replaces the general one. If the chosen one gives no colour, both
  // boxes keep their base look.
  const auto accent = theme.entityAccentColorHex ? cssHex(theme.entityAccentColorHex) : cssHex(theme.accentColorHex);
  if (accent) {
    const auto background = cssHex(theme.entityBackgroundColorHex);
    for (const char* selector : {".stat-block", ".read-aloud"}) {
      line(QStringLiteral("%1 {").arg(QLatin1String(selector)));
      line(QStringLiteral("  border-left: 4px solid %1;").arg(*accent));
      if (background) line(QStringLiteral("  background-color: %1;").arg(*background));
      line(QStringLiteral("  padding: 0.5em 1em;"));
      line(QStringLiteral("  margin: 1em 0;"));
      // Compares the characters; comparing the bare pointers would compare addresses.
      if (QLatin1String(selector) == QLatin1String(".read-aloud")) line(QStringLiteral("  font-style: italic;"));
      line(QStringLiteral("}"));
    }
  }
  if (theme.openingParagraphStyle == workspace::OpeningParagraphStyle::dropCap) {
    const QString size = theme.dropCapLines == 2 ? QStringLiteral("2.2em") : QStringLiteral("3.2em");
    auto dropCap = [&](const QString& selector) {
      line(selector + QStringLiteral(" {"));
      line(QStringLiteral("  float: left;"));
      line(QStringLiteral("  font-size: %1;").arg(size));
      line(QStringLiteral("  line-height: 0.8;"));
      line(QStringLiteral("  padding-right: 0.1em;"));
      line(QStringLiteral("  margin-top: 0.05em;"));
      line(QStringLiteral("  font-weight: bold;"));
      line(QStringLiteral("}"));
    };
    // first-of-type counts elements by tag, not class, so a .paragraph div matches only when no
    // other div precedes it among its siblings.
    dropCap(QStringLiteral(".chapter-opening p:first-of-type::first-letter, "
                           ".chapter-opening .paragraph:first-of-type::first-letter"));
    if (theme.applyOpeningStyleAfterSceneBreak)
      dropCap(QStringLiteral(".scene-break + p::first-letter, .scene-break + .paragraph::first-letter"));
  } else if (theme.openingParagraphStyle == workspace::OpeningParagraphStyle::smallCapsLeadIn) {
    // CSS has no selector for the first few words, so the markup must wrap them in this class.
    line(QStringLiteral(".small-caps-lead { font-variant: small-caps; font-size: 1.1em; letter-spacing: 0.05em; }"));
  }
  line(QStringLiteral(".scene-break { text-align: center; margin: 1.5em 0; }"));
  line(QStringLiteral(".scene-break img { display: block; margin: 0 auto; }"));
  line(QStringLiteral("p, .paragraph { widows: 2; orphans: 2; }"));
  return css;
}

QString generateNamedStylesCss(const std::vector<StyleDefinition>& styles) {
  QString css;
  for (const StyleDefinition& style : styles) {
    const Json& f = style.formatting;
    // The lookups below need an object, and an empty one would add only an empty rule.
    if (!f.is_object() || f.empty()) continue;
    const QString i = sanitizeNamedStyleId(style.id);
    // A class name must stay one: anything but letters, digits, "_" and "-" is dropped.
    QString cls;
    // Letters of any script stay. The ns- prefix lets the rest start with a digit, as in ns-1a.
    for (const QChar c : i)
      if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-')) cls += c;
    auto find = [&f](const char* key) -> const Json* {
      const auto it = f.find(key);
      return it == f.end() ? nullptr : &*it;
    };
    // Tag plus class outranks a plain .paragraph rule but only ties with "h1 + .paragraph", so
    // this layer must come after the theme.
    css += QStringLiteral("p.ns-%1, div.ns-%1 {\n").arg(cls);
    if (const Json* v = find("fontFamily"); v && v->is_string())
      css += QStringLiteral("  font-family: %1, serif;\n").arg(epubCssString(QString::fromStdString(v->get<std::string>())));
    if (const Json* v = find("fontSize"))
      if (auto n = epubStyleNumber(*v)) css += QStringLiteral("  font-size: %1pt;\n").arg(*n);
    // Only a JSON true matches, not 1 or "true". False writes nothing, so it does not undo bold
    // set by an earlier layer.
    if (const Json* v = find("bold"); v && *v == true) css += QLatin1String("  font-weight: bold;\n");
    if (const Json* v = find("italic"); v && *v == true) css += QLatin1String("  font-style: italic;\n");
    if (const Json* v = find("underline"); v && *v == true) css += QLatin1String("  text-decoration: underline;\n");
    if (const Json* v = find("alignment"))
      if (auto a = epubStyleAlignment(*v)) css += QStringLiteral("  text-align: %1;\n").arg(*a);
    if (const Json* v = find("lineHeight"))
      if (auto n = epubStyleNumber(*v)) css += QStringLiteral("  line-height: %1;\n").arg(*n);
    // Indents are inches everywhere else in a named style.
    if (const Json* v = find("indent"))
      if (auto n = epubStyleNumber(*v)) css += QStringLiteral("  text-indent: %1in;\n").arg(*n);
    if (const Json* v = find("color")) {
      // Unlike the other properties, a colour of the wrong type stops the whole sheet, so a caller
      // has to catch this error.
      if (!v->is_string()) throw EpubRenderError{QStringLiteral("the colour of a named style is not a text")};
      QString digits = QString::fromStdString(v->get<std::string>());
      if (digits.startsWith(QLatin1Char('#'))) digits.remove(0, 1);
      // "#80FF0000" has lost its # by now and leaves FF0000. Text that is not six hex digits
      // afterwards, such as F00, adds no colour.
      if (digits.size() == 8) digits = digits.mid(2);  // AARRGGBB keeps its colour
      if (digits.size() == 6 && epubIsHexDigits(digits)) css += QStringLiteral("  color: #%1;\n").arg(digits);
    }
    css += QLatin1String("}\n");
  }
  return css;
}

// A null theme skips its layer and makes textureInPackage irrelevant; with no styles either, the
// result is exactly the base sheet.
QString createPresetStylesCss(WritingLayoutType type, const DesignTheme* theme,
                              const std::vector<StyleDefinition>& styles, bool textureInPackage) {
  QString css = generatePresetCss(type);
  if (theme) {
    css += QLatin1String("\n/* Design Theme Overrides */\n");
    css += generateDesignThemeCss(*theme, textureInPackage);
  }
  if (!styles.empty()) {
    css += QLatin1String("\n/* Named Style Overrides */\n");
    css += generateNamedStylesCss(styles);
  }
  return css;
}

}  // namespace tellwick::exporting::epub
