/*
 * Turns a list of manuscript blocks into the bytes of a Word document, which is a zip archive of
 * XML parts. The export first collects and renumbers the footnotes, then builds a list of body
 * items (paragraph records and ready XML), and only then writes the parts, because the body pass
 * finds out whether there are lists and how many are numbered. The part builders refer to each
 * other by fixed relationship ids, style ids, list numbers and part paths, so a change to one of
 * these has to be made on both sides. Most helpers append to a string in the element order that
 * the WordprocessingML schema prescribes.
 */
#include "features/export/domain/usecases/export_docx.h"

#include <cmath>
#include <variant>

#include "features/export/domain/usecases/export_docx_paragraphs.h"
#include "features/export/domain/usecases/export_docx_ttrpg.h"
#include "platform/zip/zip_writer.h"

namespace tellwick::exporting {

namespace {

using T = ExportBlockType;

constexpr QLatin1String kDocxDeclaration("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
// Readers compare namespace names as exact strings, so one changed character would leave the
// elements unrecognised.
constexpr QLatin1String kDocxMainNs("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
constexpr QLatin1String kDocxRelNs("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Writes the blank in front of the attribute itself, so calls can be chained straight after an
// element name or another attribute.
void docxNumberAttr(QString& out, QLatin1String name, long value) {
  out += ' ';
  out += name;
  out += QLatin1String("=\"");
  out += QString::number(value);
  out += '"';
}

// Word picks the font by character range: with the ascii slot alone, letters such as é would come
// from the inherited font.
void docxFontsElement(QString& out, const QString& family) {
  out += QLatin1String("<w:rFonts w:ascii=\"");
  appendEscapedXml(out, family);
  out += QLatin1String("\" w:hAnsi=\"");
  appendEscapedXml(out, family);
  out += QLatin1String("\"/>");
}

// Pass true for a part that uses r: attributes, as the document does for its header reference; an
// undeclared prefix makes the XML malformed.
void docxRootOpen(QString& out, QLatin1String root, bool withRelationships) {
  out += kDocxDeclaration;
  out += '<';
  out += root;
  out += QLatin1String(" xmlns:w=\"");
  out += kDocxMainNs;
  out += '"';
  if (withRelationships) {
    out += QLatin1String(" xmlns:r=\"");
    out += kDocxRelNs;
    out += '"';
  }
  out += QLatin1String(">\n");
}

// A missing key and a value of the wrong type both give nullopt, so a malformed setting counts as
// unset and does not stop the export. Zero is a value and is returned.
std::optional<double> docxNumber(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::optional<QString> docxText(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// Only a real JSON true counts; a 1 or the text "true" reads as false.
bool docxFlag(const Json& map, const char* key) {
  const auto it = map.find(key);
  return it != map.end() && it->is_boolean() && it->get<bool>();
}

// "#80FF0000" gives "FF0000": the last six digits when alpha leads.
QString docxColour(QString colour) {
  if (colour.startsWith('#')) colour.remove(0, 1);
  if (colour.size() > 6) colour = colour.right(6);
  return colour;
}

// Writes the run properties in schema order: font, bold, italic, colour, size, underline. When
// nothing is set the element is left out, unless `always` is true, which the caller passes for
// character styles.
void docxNamedStyleRunProperties(QString& out, const Json& f, bool always) {
  const auto font = docxText(f, "fontFamily");
  const auto size = docxNumber(f, "fontSize");
  const auto colour = docxText(f, "color");
  const bool bold = docxFlag(f, "bold"), italic = docxFlag(f, "italic"), underline = docxFlag(f, "underline");
  if (!always && !font && !size && !colour && !bold && !italic && !underline) return;
  out += QLatin1String("<w:rPr>");
  if (font) docxFontsElement(out, *font);
  if (bold) out += QLatin1String("<w:b/>");
  if (italic) out += QLatin1String("<w:i/>");
  if (colour) {
    out += QLatin1String("<w:color w:val=\"");
    appendEscapedXml(out, docxColour(*colour));
    out += QLatin1String("\"/>");
  }
  if (size) {
    out += QLatin1String("<w:sz");
    // The w:sz attribute counts half points, so 10.5 points is written as 21.
    docxNumberAttr(out, QLatin1String("w:val"), docx::halfPoints(*size));
    out += QLatin1String("/>");
  }
  if (underline) out += QLatin1String("<w:u w:val=\"single\"/>");
  out += QLatin1String("</w:rPr>");
}

// Appends one custom style per definition that has formatting. A paragraph style may carry line
// height, indent and alignment as well as run properties; for a character style those three are
// ignored.
void docxAppendNamedStyles(QString& out, const std::vector<StyleDefinition>& styles) {
  for (const StyleDefinition& style : styles) {
    const Json& f = style.formatting;
    if (!f.is_object() || f.empty()) continue;
    const bool paragraph = style.type == StyleType::paragraph;
    // The prefix keeps a writer's style apart from the built-in ones: a paragraph style whose
    // cleaned id is "Quote" becomes "nsQuote" and does not redefine the Quote style.
    out += paragraph ? QLatin1String("<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"ns")
                     : QLatin1String("<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"nsc");
    appendEscapedXml(out, sanitizeNamedStyleId(style.id));
    out += QLatin1String("\"><w:name w:val=\"");
    appendEscapedXml(out, style.name);
    if (!paragraph) out += QLatin1String(" Char");
    out += QLatin1String("\"/>");
    if (paragraph) {
      out += QLatin1String("<w:basedOn w:val=\"Normal\"/>");
      const auto alignment = docxText(f, "alignment");
      const auto indent = docxNumber(f, "indent");
      const auto line = docxNumber(f, "lineHeight");
      // The order spacing, indent, alignment is the schema's, and the wrapper is written only when
      // one of the three has something to say.
      if (alignment || indent || line) {
        out += QLatin1String("<w:pPr>");
        if (line) {
          out += QLatin1String("<w:spacing");
          // Under the auto rule w:line counts 240ths of a line, so a line height of 1.5 is 360.
          docxNumberAttr(out, QLatin1String("w:line"), docx::autoLine(*line));
          out += QLatin1String(" w:lineRule=\"auto\"/>");
        }
        if (indent) {
          out += QLatin1String("<w:ind");
          docxNumberAttr(out, QLatin1String("w:firstLine"), docx::twips(*indent));
          out += QLatin1String("/>");
        }
        if (alignment) {
          // Word's name for justified text is "both"; a value other than these three falls back to
          // left.
          const QLatin1String jc = *alignment == u"center"    ? QLatin1String("center")
                                   : *alignment == u"right"   ? QLatin1String("right")
                                   : *alignment == u"justify" ? QLatin1String("both")
                                                              : QLatin1String("left");
          out += QLatin1String("<w:jc w:val=\"");
          out += jc;
          out += QLatin1String("\"/>");
        }
        out += QLatin1String("</w:pPr>");
      }
    }
    docxNamedStyleRunProperties(out, f, !paragraph);
    out += QLatin1String("</w:style>\n");
  }
}

// A body item: a paragraph record, or a ready table.
using DocxBodyItem = std::variant<DocxParagraph, QString>;


// A section's page and head. The first page of every section (the title
// page, each part and chapter a page break opens) goes without the head.
void docxAppendSectionProperties(QString& out, const WritingLayoutPreset& preset, bool hasNotes, bool nextPage) {
  // The id rId2 must stay the one documentRelsXml gives to header1.xml.
  out += QLatin1String("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId2\"/>");
  if (hasNotes) out += QLatin1String("<w:footnotePr/>");
  // The type says how the section described here starts, not the one after it. The document's last
  // section leaves it out and still starts on a new page, since nextPage is the default.
  if (nextPage) out += QLatin1String("<w:type w:val=\"nextPage\"/>");
  out += QLatin1String("<w:pgSz");
  docxNumberAttr(out, QLatin1String("w:w"), docx::twips(preset.pageWidth));
  docxNumberAttr(out, QLatin1String("w:h"), docx::twips(preset.pageHeight));
  out += QLatin1String("/><w:pgMar");
  docxNumberAttr(out, QLatin1String("w:top"), docx::twips(preset.marginTop));
  docxNumberAttr(out, QLatin1String("w:right"), docx::twips(preset.marginRight));
  docxNumberAttr(out, QLatin1String("w:bottom"), docx::twips(preset.marginBottom));
  docxNumberAttr(out, QLatin1String("w:left"), docx::twips(preset.marginLeft));
  // The titlePg flag asks for a separate first-page header; as no such header is referenced, that
  // page stays bare. The header distance of 720 twips is half an inch.
  out += QLatin1String(" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:titlePg/></w:sectPr>");
}

// The title page as the PDF sets it: the title, the credit and the author
// centred across and down the page, which is a section of its own. The space
// above the title does the centring down the page, which every reader honours.
QString docxTitlePage(const DocxExportOptions& options, bool hasNotes) {
  // Without a size the run takes the one of its paragraph style, as the title does; the sizes
  // passed as text are half points, so "28" is 14 points.
  const auto line = [](QString& out, const QString& text, const QString& properties, const char* size) {
    out += QLatin1String("<w:p><w:pPr>") + properties + QLatin1String("</w:pPr><w:r>");
    if (size) out += QLatin1String("<w:rPr><w:sz w:val=\"") + QLatin1String(size) + QLatin1String("\"/></w:rPr>");
    out += QLatin1String("<w:t xml:space=\"preserve\">");
    appendEscapedXml(out, text);
    out += QLatin1String("</w:t></w:r></w:p>\n");
  };
  // The credit leads up to the author's name, so without an author it is left out even when it is
  // set.
  const bool credit = options.author && !options.creditLine.isEmpty();
  // Points the lines take, each at the line height the defaults give (1.15).
  double block = 36 * 1.15;
  // These sums mirror the paragraphs written below and must change with them: 24 points is the
  // w:before of 480 twips and 14 points the size "28"; for the author 8 is 160 twips and 18 is
  // "36".
  if (credit) block += 24 + 14 * 1.15;
  if (options.author) block += 8 + 18 * 1.15;
  const WritingLayoutPreset& preset = options.preset;
  // Page measures are in inches. A page 11 high with margins of 1 leaves 648 points; title, credit
  // and author take 110.2, so 268.9 points go above the title. Each text counts as one line, and
  // the floor of zero keeps the space from going negative on a very low page.
  const double textHeight = (preset.pageHeight - preset.marginTop - preset.marginBottom) * 72;
  const long above = docx::pointTwips(std::max(0.0, (textHeight - block) / 2));
  QString out;
  line(out, options.title,
       QStringLiteral("<w:pStyle w:val=\"Title\"/><w:spacing w:before=\"%1\" w:after=\"0\"/>").arg(above), nullptr);
  if (credit) {
    line(out, options.creditLine, QStringLiteral("<w:spacing w:before=\"480\" w:after=\"0\"/><w:jc w:val=\"center\"/>"), "28");
  }
  if (options.author) {
    line(out, *options.author, QStringLiteral("<w:spacing w:before=\"160\" w:after=\"0\"/><w:jc w:val=\"center\"/>"), "36");
  }
  // The page's own section ends in its last paragraph, so no empty line
  // stands below the centred ones.
  const qsizetype close = out.lastIndexOf(QLatin1String("</w:pPr>"));
  QString section;
  docxAppendSectionProperties(section, preset, hasNotes, true);
  // A section's properties sit inside the paragraph properties of its last paragraph, as their
  // last element here, hence the insertion right before the closing tag found above.
  out.insert(close, section);
  out.chop(1);  // the body puts a line end after every item
  return out;
}

// A heading's style as the PDF sets the heading: its size a multiple of the
// layout's text, its space, weight and alignment from the layout's rule.
void docxAppendHeadingStyle(QString& out, const WritingLayoutPreset& preset, int level) {
  // A layout may have no rule for this level; then the size comes from the layout's text, the
  // space is 24 points before and 12 after, and the heading is bold and aligned as Normal is.
  const ElementFormatRule* rule = preset.ruleFor(QStringLiteral("heading%1").arg(level));
  const double base = rule && rule->fontSize ? *rule->fontSize : preset.fontSize;
  // With a base of 12 points the three levels come to 21.6, 16.8 and 14.4. A size set by the rule
  // is a base too and is multiplied in the same way.
  const double size = base * (level == 1 ? 1.8 : level == 2 ? 1.4 : 1.2);
  out += QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Heading%1\"><w:name w:val=\"heading %1\"/>"
                        "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/><w:spacing")
             .arg(level);
  docxNumberAttr(out, QLatin1String("w:before"), docx::pointTwips(rule ? rule->spaceBefore : 24));
  docxNumberAttr(out, QLatin1String("w:after"), docx::pointTwips(rule ? rule->spaceAfter : 12));
  out += QLatin1String("/>");
  if (rule && rule->alignment == PresetTextAlignment::center) out += QLatin1String("<w:jc w:val=\"center\"/>");
  if (rule && rule->alignment == PresetTextAlignment::right) out += QLatin1String("<w:jc w:val=\"right\"/>");
  // Outline levels count from zero, so Heading1 gets 0.
  out += QStringLiteral("<w:outlineLvl w:val=\"%1\"/></w:pPr><w:rPr>").arg(level - 1);
  if (!rule || rule->bold) out += QLatin1String("<w:b/>");
  if (rule && rule->italic) out += QLatin1String("<w:i/>");
  out += QLatin1String("<w:sz");
  docxNumberAttr(out, QLatin1String("w:val"), docx::halfPoints(size));
  out += QLatin1String("/></w:rPr></w:style>\n");
}

// The paragraph that ends a section: the next one opens a new page.
QString docxSectionBreak(const WritingLayoutPreset& preset, bool hasNotes) {
  QString out = QStringLiteral("<w:p><w:pPr>");
  docxAppendSectionProperties(out, preset, hasNotes, true);
  out += QLatin1String("</w:pPr></w:p>");
  return out;
}

// Writes the items in order and closes the body with the last section's properties, which have to
// be the body's final element. The estimate only reserves memory: a poor one costs time, not
// correctness.
QString docxDocumentXml(const std::vector<DocxBodyItem>& items, const WritingLayoutPreset& preset, bool hasNotes,
                        qsizetype estimate) {
  QString out;
  out.reserve(estimate);
  docxRootOpen(out, QLatin1String("w:document"), true);
  out += QLatin1String("<w:body>\n");
  for (const DocxBodyItem& item : items) {
    if (const auto* p = std::get_if<DocxParagraph>(&item)) {
      docx::appendBlockParagraphXml(out, *p, preset);
    } else {
      out += std::get<QString>(item);
    }
    out += '\n';
  }
  docxAppendSectionProperties(out, preset, hasNotes, false);
  out += QLatin1String("\n</w:body>\n</w:document>\n");
  return out;
}

}  // namespace

// The flags must match the parts the archive really gets. A footnotes or numbering part without
// its override would fall under the default for the xml extension and count as plain
// application/xml.
QString ExportDocx::contentTypesXml(bool hasNotes, bool hasLists) {
  QString out = kDocxDeclaration;
  out += QLatin1String(
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
      "<Override PartName=\"/word/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>\n"
      "<Override PartName=\"/word/header1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>\n");
  if (hasNotes) {
    out += QLatin1String(
        "<Override PartName=\"/word/footnotes.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml\"/>\n");
  }
  if (hasLists) {
    out += QLatin1String(
        "<Override PartName=\"/word/numbering.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>\n");
  }
  out += QLatin1String("</Types>\n");
  return out;
}

// The package's entry point: a reader follows this relationship to the main document, its path
// taken from the root of the archive.
QString ExportDocx::packageRelsXml() {
  QString out = kDocxDeclaration;
  out += QLatin1String(
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/>\n"
      "</Relationships>\n");
  return out;
}

// Targets are relative to the word folder. The ids are fixed, not counted, so numbering stays rId4
// when there are no notes and rId3 is absent.
QString ExportDocx::documentRelsXml(bool hasNotes, bool hasLists) {
  QString out = kDocxDeclaration;
  out += QLatin1String(
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
      "Target=\"styles.xml\"/>\n"
      "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
      "Target=\"header1.xml\"/>\n");
  if (hasNotes) {
    out += QLatin1String(
        "<Relationship Id=\"rId3\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes\" "
        "Target=\"footnotes.xml\"/>\n");
  }
  if (hasLists) {
    out += QLatin1String(
        "<Relationship Id=\"rId4\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
        "Target=\"numbering.xml\"/>\n");
  }
  out += QLatin1String("</Relationships>\n");
  return out;
}

// Writes two list patterns and the lists that use them: list 1 is shared by all bullets, and
// numbered lists take 2 and up, the same numbers the export hands to its paragraphs. With three
// numbered lists the ids are 2, 3 and 4; with none only the bullet list is written. The patterns
// must come before the lists.
QString ExportDocx::numberingXml(int numberedLists) {
  QString out;
  docxRootOpen(out, QLatin1String("w:numbering"), false);
  const auto level = [&](int abstractId, const char* format, const QString& text) {
    out += QStringLiteral("<w:abstractNum w:abstractNumId=\"%1\"><w:multiLevelType w:val=\"singleLevel\"/>"
                          "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"%2\"/>"
                          "<w:lvlText w:val=\"%3\"/><w:lvlJc w:val=\"left\"/>"
                          "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>\n")
               .arg(abstractId)
               .arg(QLatin1String(format), text);
  };
  level(0, "bullet", QStringLiteral("\u2022"));
  // This %1 is Word's own placeholder for the item's number; it goes in with the last arg call, so
  // Qt does not fill it.
  level(1, "decimal", QStringLiteral("%1."));
  out += QLatin1String("<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>\n");
  for (int i = 0; i < numberedLists; ++i) {
    // Lists that share a pattern would go on counting from one to the next; the override makes
    // each begin at 1.
    out += QStringLiteral("<w:num w:numId=\"%1\"><w:abstractNumId w:val=\"1\"/>"
                          "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>\n")
               .arg(i + 2);
  }
  out += QLatin1String("</w:numbering>\n");
  return out;
}

// Builds the built-in styles that the other parts name by id, with font and size defaults from the
// layout, then adds the writer's own styles at the end.
QString ExportDocx::stylesXml(const WritingLayoutPreset& preset, const std::vector<StyleDefinition>& namedStyles) {
  QString out;
  docxRootOpen(out, QLatin1String("w:styles"), false);
  out += QLatin1String("<w:docDefaults><w:rPrDefault><w:rPr>");
  docxFontsElement(out, preset.fontFamily);
  out += QLatin1String("<w:sz");
  docxNumberAttr(out, QLatin1String("w:val"), docx::halfPoints(preset.fontSize));
  // The title page's centring relies on two values here: the line value 276 is 1.15 lines of 240,
  // and the Title size 72 is 36 points. The default space after a paragraph, 200 twips, is 10
  // points, which is why the title page's lines set theirs to zero.
  out += QLatin1String(
      "/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\"/>"
      "</w:pPr></w:pPrDefault></w:docDefaults>\n"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/></w:style>\n"
      "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
      "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>\n"
      "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/>"
      "<w:pPr><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"72\"/></w:rPr></w:style>\n");
  for (int level = 1; level <= 3; ++level) docxAppendHeadingStyle(out, preset, level);
  // TOCHeading keeps the look of Heading1 but sets outline level 9, which stands for body text, so
  // the heading of the contents does not become an outline entry itself.
  out += QLatin1String(
      "<w:style w:type=\"paragraph\" w:styleId=\"Header\"><w:name w:val=\"header\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:tabs><w:tab w:val=\"center\" w:pos=\"4680\"/><w:tab w:val=\"right\" w:pos=\"9360\"/></w:tabs>"
      "<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:style>\n"
      "<w:style w:type=\"paragraph\" w:styleId=\"FootnoteText\"><w:name w:val=\"footnote text\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:semiHidden/><w:unhideWhenUsed/>"
      "<w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:rPr><w:sz w:val=\"20\"/></w:rPr>"
      "</w:style>\n"
      "<w:style w:type=\"character\" w:styleId=\"FootnoteReference\"><w:name w:val=\"footnote reference\"/>"
      "<w:basedOn w:val=\"DefaultParagraphFont\"/><w:semiHidden/><w:unhideWhenUsed/>"
      "<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr></w:style>\n"
      "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:qFormat/><w:pPr><w:spacing w:before=\"120\" w:after=\"120\"/><w:ind w:left=\"720\" w:right=\"720\"/>"
      "</w:pPr></w:style>\n"
      "<w:style w:type=\"paragraph\" w:styleId=\"TOCHeading\"><w:name w:val=\"TOC Heading\"/>"
      "<w:basedOn w:val=\"Heading1\"/><w:qFormat/><w:pPr><w:outlineLvl w:val=\"9\"/></w:pPr></w:style>\n");
  // Left indents in twips for the three contents levels: 0, 11 and 22 points.
  const char* tocIndents[] = {"0", "220", "440"};
  for (int level = 1; level <= 3; ++level) {
    out += QStringLiteral(
               "<w:style w:type=\"paragraph\" w:styleId=\"TOC%1\"><w:name w:val=\"toc %1\"/><w:basedOn w:val=\"Normal\"/>"
               "<w:semiHidden/><w:unhideWhenUsed/><w:pPr><w:spacing w:after=\"100\"/><w:ind w:left=\"%2\"/></w:pPr>"
               "</w:style>\n")
               .arg(level)
               .arg(QLatin1String(tocIndents[level - 1]));
  }
  docxAppendNamedStyles(out, namedStyles);
  out += QLatin1String("</w:styles>\n");
  return out;
}

// Builds the running head from one paragraph with two tab stops: author at the left, title in the
// middle, page number at the right. The page number is a field that the reader fills in on each
// page.
QString ExportDocx::headerXml(const std::optional<QString>& author, const QString& title,
                              const WritingLayoutPreset& preset) {
  const long width = docx::textWidth(preset);
  QString out;
  docxRootOpen(out, QLatin1String("w:hdr"), false);
  out += QLatin1String("<w:p><w:pPr><w:tabs><w:tab w:val=\"center\"");
  // The stops follow the layout's text width: 9360 twips, or 6.5 inches, puts the centre at 4680.
  // An odd width is rounded, so 9361 gives 4681.
  docxNumberAttr(out, QLatin1String("w:pos"), std::lround(width / 2.0));
  out += QLatin1String("/><w:tab w:val=\"right\"");
  docxNumberAttr(out, QLatin1String("w:pos"), width);
  out += QLatin1String("/></w:tabs>");
  if (preset.type == WritingLayoutType::screenplay || preset.type == WritingLayoutType::stagePlay) {
    // A script's head is its page number alone, at the right.
    out += QLatin1String(
        "<w:jc w:val=\"right\"/><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:pPr><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
        "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
        "<w:r><w:t>.</w:t></w:r></w:p>\n</w:hdr>\n");
    return out;
  }
  out += QLatin1String("<w:rPr><w:sz w:val=\"20\"/></w:rPr></w:pPr>");
  out += QLatin1String("<w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">");
  // Without an author the run is empty, but the tab after it still stands, so the title stays
  // centred.
  appendEscapedXml(out, author.value_or(QString()));
  out += QLatin1String("</w:t></w:r><w:r><w:tab/></w:r>");
  out += QLatin1String("<w:r><w:rPr><w:i/><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">");
  appendEscapedXml(out, title);
  out += QLatin1String(
      "</w:t></w:r><w:r><w:tab/></w:r>"
      "<w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
      "<w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>\n</w:hdr>\n");
  return out;
}

// Writes the two separator notes under the ids 0 and 1 and then the real notes, whose ids must
// therefore start at 2, as the export numbers them.
QString ExportDocx::footnotesXml(const std::vector<FootnoteEntry>& notes, const WritingLayoutPreset& preset) {
  QString out;
  docxRootOpen(out, QLatin1String("w:footnotes"), true);
  out += QLatin1String(
      "<w:footnote w:type=\"separator\" w:id=\"0\"><w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
      "w:lineRule=\"auto\"/></w:pPr><w:r><w:separator/></w:r></w:p></w:footnote>\n"
      "<w:footnote w:type=\"continuationSeparator\" w:id=\"1\"><w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
      "w:lineRule=\"auto\"/></w:pPr><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>\n");
  for (const FootnoteEntry& note : notes) {
    out += QLatin1String("<w:footnote");
    docxNumberAttr(out, QLatin1String("w:id"), note.id);
    // The footnoteRef element prints the note's number in front of its text; the blank that opens
    // the text run keeps the two apart.
    out += QLatin1String(
        "><w:p><w:pPr><w:pStyle w:val=\"FootnoteText\"/></w:pPr><w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/>"
        "</w:rPr><w:footnoteRef/></w:r><w:r><w:rPr>");
    docxFontsElement(out, preset.fontFamily);
    out += QLatin1String("<w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\"> ");
    appendEscapedXml(out, note.text);
    out += QLatin1String("</w:t></w:r></w:p></w:footnote>\n");
  }
  out += QLatin1String("</w:footnotes>\n");
  return out;
}

// Runs in three steps: number the notes, turn the blocks into body items, pack the parts. It fails
// on a footnote id that is not a whole number or when the archive cannot be finished. An empty
// block list still gives a document with a title page.
Result<QByteArray, ExportWriteError> ExportDocx::exportFromBlocks(const std::vector<ExportBlock>& blocks,
                                                                  const DocxExportOptions& options) const {
  const WritingLayoutPreset& preset = options.preset;

  // Notes are written from id 2 on, in block order: 0 and 1 are the
  // separators, and stored ids may repeat or be missing. A reference "[n]"
  // points to the first note whose stored id was n.
  std::vector<FootnoteEntry> notes;
  DocxNoteIds noteIds;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const ExportBlock& block = blocks[i];
    if (block.type != T::footnote) continue;
    // A note without an id goes by its place among the notes. Three notes with the ids 5, 5 and
    // none are written as 2, 3 and 4; "[5]" then points to 2 and "[3]" to 4.
    int stored = static_cast<int>(notes.size()) + 1;
    const auto it = block.metadata.is_object() ? block.metadata.find("id") : block.metadata.end();
    if (block.metadata.is_object() && it != block.metadata.end()) {
      // A float such as 3.0 passes, since JSON may hold a whole number that way; 2.5, a text or a
      // null under "id" ends the export with an error.
      const bool whole = it->is_number_integer() || it->is_number_unsigned() ||
                         (it->is_number_float() && it->get<double>() == static_cast<double>(static_cast<long long>(it->get<double>())));
      if (!whole) {
        return fail(ExportWriteError{
            QStringLiteral("Footnote %1 (block %2) has an id that is not a whole number.").arg(notes.size() + 1).arg(i + 1)});
      }
      stored = static_cast<int>(it->get<double>());
    }
    const int written = static_cast<int>(notes.size()) + 2;
    notes.push_back(FootnoteEntry{written, block.text});
    noteIds.emplace(stored, written);
  }
  // Decides for the whole archive: the sections' note settings, the content type, the relationship
  // and the part itself all depend on this flag and must agree.
  const bool hasNotes = !notes.empty();

  std::vector<DocxBodyItem> items;
  items.reserve(blocks.size() + 8);
  // The title page and the contents are sections of their own: the text's
  // first page goes without the head as well.
  items.emplace_back(docxTitlePage(options, hasNotes));
  if (options.includeTableOfContents) {
    DocxParagraph heading;
    heading.style = DocxStyle::tocHeading;
    heading.text = QStringLiteral("Table of Contents");
    items.emplace_back(heading);
    DocxParagraph field;
    field.style = DocxStyle::tocField;
    // The contents entries are gathered from the blocks in advance and travel with the field. Only
    // the three heading types count, and a heading of blanks alone would give an empty entry.
    for (const ExportBlock& block : blocks) {
      const int level = block.type == T::heading1 ? 1 : block.type == T::heading2 ? 2 : block.type == T::heading3 ? 3 : 0;
      if (level > 0 && !block.text.trimmed().isEmpty()) field.tocEntries.emplace_back(level, block.text);
    }
    items.emplace_back(field);
    items.emplace_back(docxSectionBreak(preset, hasNotes));
  }

  // A rough size for the body text: a fixed start plus, for each single block, its text and 220
  // characters of markup.
  qsizetype estimate = 4096;
  int sceneCounter = 0;
  // A section's page break goes onto the paragraph that opens the section, so
  // no empty line stands at the top of its page.
  bool breakPending = false;
  // Marks where the text begins, after the title page and any contents, so a page break in front
  // of the first block does not add an empty section.
  const std::size_t firstBodyItem = items.size();
  // Items in a row of one kind are one list; each numbered list counts anew.
  bool hasLists = false;
  int numberedLists = 0;
  std::optional<int> lastList;
  // A section's page break ends a section of the document, so the page it
  // opens goes without the running head.
  const auto breakSection = [&] {
    // The break is written only when something follows it: several breaks in a row give one, and a
    // break after the last block gives none.
    if (breakPending && items.size() > firstBodyItem) items.emplace_back(docxSectionBreak(preset, hasNotes));
    breakPending = false;
  };
  // Adds a paragraph to the body, after any pending section break, and works out its list number.
  // Callers that pass no source block get no list, which also ends a list in progress.
  const auto place = [&](DocxParagraph p, const ExportBlock* source = nullptr) {
    breakSection();
    const std::optional<QString> kind = source && source->metadata.is_object() && source->metadata.contains("_listItemType") &&
                                                source->metadata["_listItemType"].is_string()
                                            ? std::optional(QString::fromStdString(
                                                  source->metadata["_listItemType"].get<std::string>()))
                                            : std::nullopt;
    if (kind == QLatin1String("unordered")) {
      p.numId = 1;
    } else if (kind == QLatin1String("ordered")) {
      // An ordered item joins the list of the paragraph before it, or else opens a new one: two
      // ordered items, a plain paragraph and another ordered item get 2, 2, none and 3. Bullets
      // have number 1, so the test for 2 or more keeps an ordered item from joining them.
      p.numId = lastList && *lastList >= 2 ? *lastList : ++numberedLists + 1;
    }
    hasLists = hasLists || p.numId.has_value();
    // Footnote blocks never come through here, so one between two ordered items does not split
    // their list.
    lastList = p.numId;
    items.emplace_back(std::move(p));
  };
  const std::vector<RenderItem> rendered = groupDualDialogue(blocks);
  for (std::size_t at = 0; at < rendered.size(); ++at) {
    const RenderItem& item = rendered[at];
    if (item.isDual()) {
      // The table bypasses place, so a pending break has to be written here, or it would land
      // after the table.
      breakSection();
      items.emplace_back(docx::buildDualDialogueTableXml(*item.leftColumn, *item.rightColumn, preset));
      continue;
    }
    const ExportBlock& block = *item.block;
    estimate += block.text.size() + 220;
    // Notes appear only in the footnotes part, under the ids given above.
    if (block.type == T::footnote) continue;
    if (isSectionPageBreak(block)) {
      breakPending = true;
      continue;
    }
    // Comes before the general conversion, which would otherwise take the heading without a
    // number. Scenes count from 1 through the whole document, and sections do not restart them.
    if (options.includeSceneNumbers && block.type == T::sceneHeading) {
      place(docx::blockToDocxParagraphWithSceneNumber(block, preset, ++sceneCounter));
      continue;
    }
    // One tabletop block may become several paragraphs; a pending page break goes in front of the
    // first. Without a result the block goes on to the general conversion.
    if (auto tabletop = docx::ttrpgBlockToDocxParagraphs(block)) {
      for (DocxParagraph& p : *tabletop) place(std::move(p));
      continue;
    }
    // A block that gives no paragraph leaves a pending break waiting for the next one that does.
    if (auto p = docx::blockToDocxParagraph(block, preset, noteIds, options.italicsAsUnderline)) {
      // A run of lyric lines keeps its lines together: the space goes under its last.
      const bool lyricFollows = block.type == T::lyric && at + 1 < rendered.size() && !rendered[at + 1].isDual() &&
                                rendered[at + 1].block->type == T::lyric;
      // Looks only at the very next rendered item: of three lyric lines in a row, the first two
      // lose their space and the third keeps it.
      if (lyricFollows && p->rule) p->rule->spaceAfter = 0;
      place(std::move(*p), &block);
    }
  }

  zip::ZipWriter archive;
  // Built after the body loop, because hasLists and numberedLists are final only now. The entry
  // names must match the paths in the content types and the relationships.
  archive.addEntry(QStringLiteral("[Content_Types].xml"), contentTypesXml(hasNotes, hasLists).toUtf8());
  archive.addEntry(QStringLiteral("_rels/.rels"), packageRelsXml().toUtf8());
  archive.addEntry(QStringLiteral("word/_rels/document.xml.rels"), documentRelsXml(hasNotes, hasLists).toUtf8());
  // Written under the same condition as its content type and relationship; a document with bullets
  // alone passes zero numbered lists.
  if (hasLists) archive.addEntry(QStringLiteral("word/numbering.xml"), numberingXml(numberedLists).toUtf8());
  archive.addEntry(QStringLiteral("word/styles.xml"), stylesXml(preset, options.namedStyles).toUtf8());
  archive.addEntry(QStringLiteral("word/document.xml"), docxDocumentXml(items, preset, hasNotes, estimate).toUtf8());
  archive.addEntry(QStringLiteral("word/header1.xml"), headerXml(options.author, options.title, preset).toUtf8());
  if (hasNotes) archive.addEntry(QStringLiteral("word/footnotes.xml"), footnotesXml(notes, preset).toUtf8());
  auto bytes = archive.finish();
  if (!bytes.ok()) return fail(ExportWriteError{QStringLiteral("The Word document could not be packed.")});
  return std::move(bytes).value();
}

}  // namespace tellwick::exporting
