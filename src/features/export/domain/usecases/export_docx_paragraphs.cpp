/*
 * Manuscript blocks become Word paragraphs in two steps: a model first, then WordprocessingML
 * text. blockToDocxParagraph picks the paragraph style and, for ordinary text, has blockToRuns cut
 * the text into formatted runs; appendBlockParagraphXml then writes the paragraph properties
 * followed by the runs. Note references travel between the two steps as runs whose text is a
 * private marker, which appendBlockRunXml turns into a footnote reference element. The writers
 * append to the caller's string and keep no state between calls, so the order of calls is the
 * order in the document.
 */
#include "features/export/domain/usecases/export_docx_paragraphs.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "features/export/domain/usecases/export_style_utils.h"

namespace tellwick::exporting::docx {

namespace {

using T = ExportBlockType;

// The leading NUL keeps a typed "FN:3" from passing for a marker. noteReferenceRun writes the
// prefix and noteReferenceId reads it back, so both must use this one definition.
const QString& docxMarkerPrefix() {
  static const QString prefix = QString(QChar(0)) + QStringLiteral("FN:");
  return prefix;
}

// Group 1 holds the digits alone, so "[12]" captures "12", while "[a]" and "[ 1 ]" are left as
// ordinary text.
const QRegularExpression& docxNoteReference() {
  static const QRegularExpression pattern(QStringLiteral("\\[(\\d+)\\]"));
  return pattern;
}

// Maps the number in the brackets to the id in the footnotes part. A number too large for int, or
// one with no entry in the map, gives nullopt, and the caller then leaves the brackets in the
// text.
std::optional<int> docxNoteTarget(const QRegularExpressionMatch& match, const DocxNoteIds& ids) {
  bool ok = false;
  const int n = match.captured(1).toInt(&ok);
  if (!ok) return std::nullopt;
  const auto it = ids.find(n);
  if (it == ids.end()) return std::nullopt;
  return it->second;
}

// Splits `text` at counting references; pieces copy `format`.
void docxSplitInto(std::vector<DocxRun>& out, const QString& text, const DocxNoteIds& ids, const DocxRun& format) {
  // `cut` is the start of text not yet written out. With ids {3 -> 1}, "See [3] and [9]" becomes
  // "See ", a marker for 1, and " and [9]".
  qsizetype cut = 0;
  auto it = docxNoteReference().globalMatch(text);
  while (it.hasNext()) {
    const auto match = it.next();
    const auto target = docxNoteTarget(match, ids);
    // `cut` stays put here, so an unmatched "[9]" goes out with the text around it.
    if (!target) continue;
    if (match.capturedStart() > cut) {
      DocxRun piece = format;
      piece.text = text.mid(cut, match.capturedStart() - cut);
      out.push_back(std::move(piece));
    }
    // The marker run takes nothing from `format`: a reference inside bold text gets its look from
    // the FootnoteReference style.
    out.push_back(noteReferenceRun(*target));
    cut = match.capturedEnd();
  }
  if (cut < text.size()) {
    DocxRun piece = format;
    piece.text = text.mid(cut);
    out.push_back(std::move(piece));
  }
}

// Capitals are applied to a copy of the text, so the block keeps its own wording. A null rule
// means the text is used as typed.
QString docxDisplayText(const ExportBlock& block, const ElementFormatRule* rule) {
  return rule && rule->allCaps ? block.text.toUpper() : block.text;
}

// Starts with a space and leaves the tag open: the caller writes "<w:ind", adds attributes, then
// closes with "/>".
void docxAttr(QString& out, QLatin1String name, long value) {
  out += ' ';
  out += name;
  out += QLatin1String("=\"");
  out += QString::number(value);
  out += '"';
}

void docxAppendText(QString& out, QStringView text) {
  // A line break inside a block is a break in the run, not a space.
  out += QLatin1String("<w:t xml:space=\"preserve\">");
  // Without xml:space="preserve", Word may drop spaces at the ends of a text element, and runs
  // often end in one, such as "See " before a note. For "a\nb" the loop closes the element after
  // "a", writes the break, and the last append adds "b".
  qsizetype from = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'\n') continue;
    appendEscapedXml(out, text.mid(from, i - from));
    out += QLatin1String("</w:t><w:br/><w:t xml:space=\"preserve\">");
    from = i + 1;
  }
  appendEscapedXml(out, text.mid(from));
  out += QLatin1String("</w:t>");
}

// The schema fixes the order of the children: style, page break, numbering, tabs, spacing, indent,
// alignment. A new property has to go in at its place in that order, or Word may reject the
// document.
void docxAppendParagraphProperties(QString& out, const DocxParagraph& p, const WritingLayoutPreset& preset) {
  out += QLatin1String("<w:pPr>");
  switch (p.style) {
    case DocxStyle::title: out += QLatin1String("<w:pStyle w:val=\"Title\"/>"); break;
    case DocxStyle::heading1: out += QLatin1String("<w:pStyle w:val=\"Heading1\"/>"); break;
    case DocxStyle::heading2: out += QLatin1String("<w:pStyle w:val=\"Heading2\"/>"); break;
    case DocxStyle::heading3: out += QLatin1String("<w:pStyle w:val=\"Heading3\"/>"); break;
    case DocxStyle::tocHeading: out += QLatin1String("<w:pStyle w:val=\"TOCHeading\"/>"); break;
    case DocxStyle::paragraph:
      // A named style wins over Quote as the paragraph style, but the quote indent further down is
      // still written directly, so such a paragraph stays inset.
      if (p.quote && !p.namedStyleId) {
        out += QLatin1String("<w:pStyle w:val=\"Quote\"/>");
      } else if (p.namedStyleId) {
        out += QLatin1String("<w:pStyle w:val=\"ns");
        // A style reference works only when the style sheet defines the same id, so a change to
        // the "ns" prefix or to the cleaning of the id must be made on both sides.
        appendEscapedXml(out, sanitizeNamedStyleId(*p.namedStyleId));
        out += QLatin1String("\"/>");
      }
      break;
    default: break;
  }
  // The paragraph's own flag counts for every style; the layout rule's flag counts for body
  // paragraphs alone.
  if (p.pageBreakBefore || (p.style == DocxStyle::paragraph && p.rule && p.rule->pageBreakBefore)) {
    out += QLatin1String("<w:pageBreakBefore/>");
  }
  if (p.numId) {
    out += QLatin1String("<w:numPr><w:ilvl w:val=\"0\"/><w:numId");
    docxAttr(out, QLatin1String("w:val"), *p.numId);
    out += QLatin1String("/></w:numPr>");
  }
  // The first stop is half an inch in (720 twips). The second is a right-aligned stop at the full
  // text width, which sets the closing scene number flush with the right margin.
  if (p.sceneNumberTabs) {
    out += QLatin1String("<w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/><w:tab w:val=\"right\"");
    docxAttr(out, QLatin1String("w:pos"), textWidth(preset));
    out += QLatin1String("/></w:tabs>");
  }
  if (p.style == DocxStyle::title) {
    out += QLatin1String("<w:jc w:val=\"center\"/>");
  } else if (p.style == DocxStyle::sceneBreak) {
    out += QLatin1String("<w:spacing w:before=\"240\" w:after=\"240\"/><w:jc w:val=\"center\"/>");
  } else if (p.style == DocxStyle::paragraph && p.rule) {
    const ElementFormatRule& r = *p.rule;
    out += QLatin1String("<w:spacing");
    docxAttr(out, QLatin1String("w:before"), pointTwips(r.spaceBefore));
    docxAttr(out, QLatin1String("w:after"), pointTwips(r.spaceAfter));
    // Line spacing comes from the preset as a whole, while the space before and after comes from
    // the element's rule.
    docxAttr(out, QLatin1String("w:line"), autoLine(preset.lineHeight));
    out += QLatin1String(" w:lineRule=\"auto\"/>");
    // A list item takes its indent from its list, a quote from its style.
    if (p.quote) {
      out += QLatin1String("<w:ind w:left=\"720\" w:right=\"720\" w:firstLine=\"0\"/>");
    } else if (!p.numId && (r.firstLineIndent || r.leftMargin || r.rightMargin)) {
      out += QLatin1String("<w:ind");
      docxAttr(out, QLatin1String("w:left"), twips(r.leftMargin.value_or(0)));
      docxAttr(out, QLatin1String("w:right"), twips(r.rightMargin.value_or(0)));
      docxAttr(out, QLatin1String("w:firstLine"), twips(r.firstLineIndent.value_or(0)));
      out += QLatin1String("/>");
    }
    switch (r.alignment) {
      case PresetTextAlignment::center: out += QLatin1String("<w:jc w:val=\"center\"/>"); break;
      case PresetTextAlignment::right: out += QLatin1String("<w:jc w:val=\"right\"/>"); break;
      case PresetTextAlignment::justify: out += QLatin1String("<w:jc w:val=\"both\"/>"); break;
      case PresetTextAlignment::left: break;
    }
  } else if (p.style == DocxStyle::paragraph) {
    out += QLatin1String("<w:spacing w:after=\"0\"");
    docxAttr(out, QLatin1String("w:line"), autoLine(preset.lineHeight));
    out += QLatin1String(" w:lineRule=\"auto\"/>");
    // A block type without a rule of its own borrows the first-line indent of ordinary paragraphs,
    // but not their margins or alignment.
    const ElementFormatRule* body = preset.ruleFor(u"paragraph");
    if (p.quote) {
      out += QLatin1String("<w:ind w:left=\"720\" w:right=\"720\" w:firstLine=\"0\"/>");
    } else if (!p.numId && body && body->firstLineIndent) {
      out += QLatin1String("<w:ind");
      docxAttr(out, QLatin1String("w:firstLine"), twips(*body->firstLineIndent));
      out += QLatin1String("/>");
    }
  }
  out += QLatin1String("</w:pPr>");
}

}  // namespace

// For id 3 the text is NUL followed by "FN:3". Formatting stays at its defaults, since the writer
// ignores it for markers.
DocxRun noteReferenceRun(int id) {
  DocxRun run;
  run.text = docxMarkerPrefix() + QString::number(id);
  return run;
}

// Gives nullopt for ordinary text and also for a marker whose tail is not a whole number, so a
// result means the run is to be written as a reference.
std::optional<int> noteReferenceId(const DocxRun& run) {
  if (!run.text.startsWith(docxMarkerPrefix())) return std::nullopt;
  bool ok = false;
  const int id = run.text.mid(docxMarkerPrefix().size()).toInt(&ok);
  return ok ? std::optional<int>(id) : std::nullopt;
}

// Word measures in whole small units, hence the rounding: 0.5 inch is 720 twips, 12 points of
// space is 240 twips, a 12-point font is 24 half-points, and a line height of 1.5 is 360 (240 is
// single spacing).
long twips(double inches) { return std::lround(inches * 1440); }
long pointTwips(double points) { return std::lround(points * 20); }
long halfPoints(double points) { return std::lround(points * 2); }
long autoLine(double multiple) { return std::lround(multiple * 240); }
long textWidth(const WritingLayoutPreset& preset) {
  return twips(preset.pageWidth) - twips(preset.marginLeft) - twips(preset.marginRight);
}

std::vector<DocxRun> splitFootnoteRefs(const QString& text, const DocxNoteIds& footnoteIds, bool bold, bool italic,
                                       bool underline) {
  DocxRun format;
  format.bold = bold;
  format.italic = italic;
  format.underline = underline;
  std::vector<DocxRun> runs;
  docxSplitInto(runs, text, footnoteIds, format);
  // Only empty text leaves no pieces. One empty run is added then, so the result has at least one
  // run.
  if (runs.empty()) {
    format.text = text;
    runs.push_back(format);
  }
  return runs;
}

std::vector<DocxRun> expandFootnoteRefsInRuns(const std::vector<DocxRun>& runs, const DocxNoteIds& footnoteIds) {
  std::vector<DocxRun> out;
  out.reserve(runs.size());
  for (const DocxRun& run : runs) {
    // Finished markers pass through untouched, and a run without a bracket cannot hold a
    // reference, which spares it the pattern search.
    if (noteReferenceId(run) || !run.text.contains('[')) {
      out.push_back(run);
      continue;
    }
    const std::size_t before = out.size();
    // The run itself serves as the format, so the text on both sides of a reference keeps its
    // bold, strike or character style.
    docxSplitInto(out, run.text, footnoteIds, run);
    if (out.size() == before) out.push_back(run);
  }
  return out;
}

// The rule's formatting is the base for every piece, and spans add to it. Note references are
// split out last, because span offsets count characters of the unsplit text.
std::vector<DocxRun> blockToRuns(const ExportBlock& block, const ElementFormatRule* rule,
                                 const WritingLayoutPreset& preset, const DocxNoteIds& footnoteIds,
                                 bool italicsAsUnderline) {
  const QString text = docxDisplayText(block, rule);
  if (text.isEmpty()) return {DocxRun{}};
  DocxRun base;
  if (rule) {
    base.bold = rule->bold;
    base.italic = rule->italic;
    base.underline = rule->underline;
  }
  if (block.spans.empty()) {
    if (!footnoteIds.empty()) return splitFootnoteRefs(text, footnoteIds, base.bold, base.italic, base.underline);
    base.text = text;
    return {base};
  }
  const int length = static_cast<int>(text.size());
  // This affects italic spans only. Italics that come from the element's rule stay italic in
  // `base`, whatever the option says.
  const bool underlineItalics = italicsAsUnderline && preset.type == WritingLayoutType::prose;
  std::vector<DocxRun> runs;
  int cursor = 0;
  // Spans are expected in order of their start. `cursor` marks how far text has been written, so
  // no character goes out twice. For ten characters with bold 2-6 and italic 4-8, the pieces are
  // 0-2 plain, 2-6 bold, 6-8 italic and 8-10 plain: where spans overlap, the earlier one wins.
  for (const InlineSpan& span : block.spans) {
    // Offsets outside the text are clipped to it, so a span that runs past the end covers what is
    // there.
    int start = std::clamp(span.start, 0, length);
    const int end = std::clamp(span.end, 0, length);
    // Skips a reversed span and one whose text has already been written.
    if (end < start || end <= cursor) continue;
    start = std::max(start, cursor);
    if (start > cursor) {
      DocxRun gap = base;
      gap.text = text.mid(cursor, start - cursor);
      runs.push_back(std::move(gap));
    }
    DocxRun styled = base;
    styled.text = text.mid(start, end - start);
    if (span.style == InlineStyle::bold) styled.bold = true;
    if (span.style == InlineStyle::italic) {
      if (underlineItalics) {
        styled.underline = true;
      } else {
        styled.italic = true;
      }
    }
    if (span.style == InlineStyle::underline) styled.underline = true;
    styled.strike = span.style == InlineStyle::strikethrough;
    if (span.style == InlineStyle::namedStyle) styled.characterStyleId = span.styleId;
    runs.push_back(std::move(styled));
    cursor = end;
  }
  if (cursor < length) {
    DocxRun rest = base;
    rest.text = text.mid(cursor);
    runs.push_back(std::move(rest));
  }
  if (!footnoteIds.empty()) return expandFootnoteRefsInRuns(runs, footnoteIds);
  return runs;
}

// The label is bold and the text after it italic whatever the rule says; the rule is kept for
// spacing, indent and alignment. The space between them belongs to the second run, so an empty
// block writes the bare label.
DocxParagraph buildLabeledDocxParagraph(const ExportBlock& block, const ElementFormatRule* rule, const QString& label) {
  DocxParagraph p;
  p.style = DocxStyle::paragraph;
  p.text = label + ' ' + block.text;
  if (rule) p.rule = *rule;
  std::vector<DocxRun> runs;
  DocxRun bold;
  bold.text = label;
  bold.bold = true;
  runs.push_back(bold);
  if (!block.text.isEmpty()) {
    DocxRun rest;
    rest.text = ' ' + block.text;
    rest.italic = true;
    runs.push_back(rest);
  }
  p.runs = std::move(runs);
  return p;
}

// Builds exactly three runs: number, heading text, number. appendBlockParagraphXml relies on that
// count and order to put a tab on each side of the heading.
DocxParagraph blockToDocxParagraphWithSceneNumber(const ExportBlock& block, const WritingLayoutPreset& preset,
                                                  int sceneNumber) {
  const ElementFormatRule* rule = preset.ruleFor(u"sceneHeading");
  DocxRun format;
  if (rule) {
    format.bold = rule->bold;
    format.italic = rule->italic;
    format.underline = rule->underline;
  }
  const QString number = QString::number(sceneNumber);
  const QString text = docxDisplayText(block, rule);
  DocxParagraph p;
  p.style = DocxStyle::heading2;
  p.text = text;
  p.sceneNumberTabs = true;
  if (rule) p.rule = *rule;
  DocxRun first = format, middle = format, last = format;
  first.text = number;
  middle.text = text;
  last.text = number;
  p.runs = std::vector<DocxRun>{first, middle, last};
  return p;
}

// Returns nullopt for the dual dialogue markers, which produce no paragraph. Several cases return
// early with no runs set; the writer then makes a single run from `text`.
std::optional<DocxParagraph> blockToDocxParagraph(const ExportBlock& block, const WritingLayoutPreset& preset,
                                                  const DocxNoteIds& footnoteIds, bool italicsAsUnderline) {
  const ElementFormatRule* rule = preset.ruleFor(exportBlockTypeName(block.type));
  DocxParagraph p;
  switch (block.type) {
    case T::blankLine:
      return p;
    case T::pageBreak:
      // In prose a page break that is not a section's becomes a centred "#". Otherwise the
      // paragraph is empty and carries the break after it.
      if (preset.type == WritingLayoutType::prose && !isSectionPageBreak(block)) {
        p.style = DocxStyle::sceneBreak;
        p.text = QStringLiteral("#");
      } else {
        p.pageBreakAfter = true;
      }
      return p;
    case T::heading1:
    case T::heading2:
    case T::heading3:
    {
      // A section title keeps its place in the book's outline (a chapter
      // under an act is a second-level heading), so other readers keep it.
      int level = block.type == T::heading1 ? 1 : block.type == T::heading2 ? 2 : 3;
      if (block.metadata.is_object()) {
        const auto outline = block.metadata.find("outlineLevel");
        if (outline != block.metadata.end() && outline->is_number_integer()) {
          // The outline can push a heading deeper but never raise it: heading1 with outlineLevel 2
          // becomes level 2, heading2 with outlineLevel 1 stays at 2, and 7 is held to 3.
          level = std::clamp(outline->get<int>(), level, 3);
        }
      }
      p.style = level == 1 ? DocxStyle::heading1 : level == 2 ? DocxStyle::heading2 : DocxStyle::heading3;
      p.text = docxDisplayText(block, rule);
      return p;
    }
    case T::dualDialogueStart:
    case T::dualDialogueEnd:
      return std::nullopt;
    case T::sceneBreak:
      // Centred with space around it, as the other writers set it.
      p.style = DocxStyle::sceneBreak;
      p.text = block.text;
      return p;
    case T::atRise:
      return buildLabeledDocxParagraph(block, rule, QStringLiteral("AT RISE:"));
    case T::setting:
      return buildLabeledDocxParagraph(block, rule, QStringLiteral("SETTING:"));
    case T::sceneHeading:
    case T::actBreak:
    case T::endOfAct:
      p.style = DocxStyle::heading2;
      break;
    case T::transition:
      // A script's transition stands where its layout puts it (at the right).
      p.style = rule ? DocxStyle::paragraph : DocxStyle::sceneBreak;
      break;
    default:
      p.style = DocxStyle::paragraph;
      break;
  }
  p.text = docxDisplayText(block, rule);
  p.runs = blockToRuns(block, rule, preset, footnoteIds, italicsAsUnderline);
  if (rule) p.rule = *rule;
  p.quote = isBlockQuote(block);
  // find on metadata that is not an object returns end(), so blocks without metadata need no check
  // of their own here.
  const auto named = block.metadata.find("namedStyleId");
  if (named != block.metadata.end() && named->is_string()) {
    p.namedStyleId = QString::fromStdString(named->get<std::string>());
  }
  return p;
}

// `styleSetsSize` is true for titles and headings, whose size must come from the style sheet; a
// size written on the run would override it.
void appendBlockRunXml(QString& out, const DocxRun& run, const WritingLayoutPreset& preset,
                       const std::optional<QString>& paragraphNamedStyleId, bool styleSetsSize) {
  // Has to come before any text is written: the marker is internal, and its NUL is not a legal XML
  // character.
  if (const auto note = noteReferenceId(run)) {
    out += QLatin1String("<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference");
    docxAttr(out, QLatin1String("w:id"), *note);
    out += QLatin1String("/></w:r>");
    return;
  }
  out += QLatin1String("<w:r><w:rPr>");
  if (run.characterStyleId) {
    out += QLatin1String("<w:rStyle w:val=\"nsc");
    appendEscapedXml(out, sanitizeNamedStyleId(*run.characterStyleId));
    out += QLatin1String("\"/>");
  }
  // Font and size on a run override its styles, so they are left out when a named paragraph or
  // character style is in play. Bold, italic, strike and underline are still written, as they come
  // from the rule or a span.
  const bool direct = !paragraphNamedStyleId && !run.characterStyleId;
  if (direct) {
    out += QLatin1String("<w:rFonts w:ascii=\"");
    appendEscapedXml(out, preset.fontFamily);
    out += QLatin1String("\" w:hAnsi=\"");
    appendEscapedXml(out, preset.fontFamily);
    out += QLatin1String("\"/>");
  }
  if (run.bold) out += QLatin1String("<w:b/>");
  if (run.italic) out += QLatin1String("<w:i/>");
  if (run.strike) out += QLatin1String("<w:strike/>");
  // Size sits between strike and underline because the schema orders the run properties that way.
  if (direct && !styleSetsSize) {
    out += QLatin1String("<w:sz");
    docxAttr(out, QLatin1String("w:val"), halfPoints(preset.fontSize));
    out += QLatin1String("/>");
  }
  if (run.underline) out += QLatin1String("<w:u w:val=\"single\"/>");
  out += QLatin1String("</w:rPr>");
  docxAppendText(out, run.text);
  out += QLatin1String("</w:r>");
}

void appendBlockParagraphXml(QString& out, const DocxParagraph& p, const WritingLayoutPreset& preset) {
  if (p.style == DocxStyle::tocField) {
    // The field comes filled with the book's headings, so the contents read
    // right before any update; an update adds the page numbers.
    const QLatin1String begin("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                              "<w:r><w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\" \\h </w:instrText></w:r>"
                              "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>");
    const QLatin1String end("<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
    if (p.tocEntries.empty()) {
      out += QLatin1String("    <w:p>") + begin + end + QLatin1String("</w:p>");
      return;
    }
    // One field spans all the entries: it opens in the first paragraph and closes in the last.
    // Entries (1, "One") and (2, "Two") give a TOC1 paragraph holding the opening and a TOC2
    // paragraph holding the end; a single entry holds both.
    for (std::size_t i = 0; i < p.tocEntries.size(); ++i) {
      const auto& [level, title] = p.tocEntries[i];
      out += QLatin1String("    <w:p><w:pPr><w:pStyle w:val=\"TOC");
      out += QString::number(level);
      out += QLatin1String("\"/>");
      out += QLatin1String("</w:pPr>");
      if (i == 0) out += begin;
      out += QLatin1String("<w:r>");
      docxAppendText(out, title);
      out += QLatin1String("</w:r>");
      if (i + 1 == p.tocEntries.size()) out += end;
      out += QLatin1String("</w:p>");
    }
    return;
  }
  out += QLatin1String("<w:p>");
  docxAppendParagraphProperties(out, p, preset);
  const std::optional<QString>& named = p.namedStyleId;
  const bool sized = p.style == DocxStyle::title || p.style == DocxStyle::heading1 || p.style == DocxStyle::heading2 ||
                     p.style == DocxStyle::heading3 || p.style == DocxStyle::tocHeading;
  // The tabs between the runs meet the two stops set in the paragraph properties. With any other
  // number of runs the paragraph is written as an ordinary one.
  if (p.sceneNumberTabs && p.runs && p.runs->size() == 3) {
    appendBlockRunXml(out, (*p.runs)[0], preset, named, sized);
    out += QLatin1String("<w:r><w:tab/></w:r>");
    appendBlockRunXml(out, (*p.runs)[1], preset, named, sized);
    out += QLatin1String("<w:r><w:tab/></w:r>");
    appendBlockRunXml(out, (*p.runs)[2], preset, named, sized);
  } else if (p.runs && !p.runs->empty()) {
    for (const DocxRun& run : *p.runs) appendBlockRunXml(out, run, preset, named, sized);
  } else {
    appendBlockRunXml(out, DocxRun{p.text}, preset, named, sized);
  }
  // The break comes after the paragraph's own text, so what follows starts on the new page.
  if (p.pageBreakAfter) out += QLatin1String("<w:r><w:br w:type=\"page\"/></w:r>");
  out += QLatin1String("</w:p>");
}

// Sets two speeches side by side in a borderless table with one row and two equal cells.
QString buildDualDialogueTableXml(const std::vector<ExportBlock>& left, const std::vector<ExportBlock>& right,
                                  const WritingLayoutPreset& preset) {
  // The table width is written as twice the rounded cell, so it matches its columns even for an
  // odd text width: 9361 gives cells of 4681 and a table of 9362.
  const long cell = std::lround(textWidth(preset) / 2.0);
  QString out;
  out += QLatin1String("<w:tbl><w:tblPr><w:tblW");
  docxAttr(out, QLatin1String("w:w"), 2 * cell);
  out += QLatin1String(" w:type=\"dxa\"/><w:tblBorders>");
  for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
    out += QLatin1String("<w:");
    out += QLatin1String(side);
    out += QLatin1String(" w:val=\"none\" w:sz=\"0\" w:space=\"0\" w:color=\"auto\"/>");
  }
  out += QLatin1String("</w:tblBorders></w:tblPr><w:tblGrid>");
  for (int i = 0; i < 2; ++i) {
    out += QLatin1String("<w:gridCol");
    docxAttr(out, QLatin1String("w:w"), cell);
    out += QLatin1String("/>");
  }
  out += QLatin1String("</w:tblGrid><w:tr>");
  for (const std::vector<ExportBlock>* column : {&left, &right}) {
    out += QLatin1String("<w:tc><w:tcPr><w:tcW");
    docxAttr(out, QLatin1String("w:w"), cell);
    out += QLatin1String(" w:type=\"dxa\"/></w:tcPr>");
    bool wrote = false;
    for (const ExportBlock& block : *column) {
      if (auto p = blockToDocxParagraph(block, preset)) {
        // The rules' indents are measured for the full text width; inside a
        // half-width cell they squeeze dialogue to a word or a letter a line.
        if (p->rule) p->rule->leftMargin = p->rule->rightMargin = p->rule->firstLineIndent = std::nullopt;
        appendBlockParagraphXml(out, *p, preset);
        wrote = true;
      }
    }
    // Word requires a paragraph in every cell. This covers an empty column and one whose blocks
    // produced no paragraph.
    if (!wrote) out += QLatin1String("<w:p/>");
    out += QLatin1String("</w:tc>");
  }
  out += QLatin1String("</w:tr></w:tbl>");
  return out;
}

}  // namespace tellwick::exporting::docx
