/*
 * Builds a complete RTF document as one string. exportFromBlocks works out the sizes, writes the
 * font and info tables, the heads and feet and the optional title page, then collects the
 * footnotes before it walks the blocks. The body grows in a string of its own, so the last step
 * can swap "[n]" marks for footnotes without touching the title or the heads. Text from blocks and
 * options must pass through appendEscaped, while control words go straight to the output.
 * Paragraphs open with \pard to drop the layout of the one before, but bold, italic and size
 * outlive it and have to be switched off explicitly.
 */
#include "features/export/domain/usecases/export_rtf.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>

#include "features/export/domain/usecases/pdf/ttrpg_card_data.h"

namespace tellwick::exporting {

namespace {

using T = ExportBlockType;

// Font sizes are in half-points, as \fs takes them, so 24 is 12 point; spacing is in 240ths of a
// line, so 360 is one and a half.
struct RtfSizes {
  long body = 24;
  long spacing = 360;
  long h1 = 32;
  long h2 = 28;
  long title = 36;
};

QString rtfEscaped(QStringView text) {
  QString out;
  out.reserve(text.size() + 8);
  ExportRtf::appendEscaped(out, text);
  return out;
}

// Writes the text with control words around its spans. The spans are sorted by start in a copy and
// the cursor only moves forward, so no character is written twice even when they overlap.
void rtfAppendSpans(QString& out, const ExportBlock& block) {
  if (block.spans.empty()) {
    ExportRtf::appendEscaped(out, block.text);
    return;
  }
  std::vector<InlineSpan> spans = block.spans;
  std::stable_sort(spans.begin(), spans.end(),
                   [](const InlineSpan& a, const InlineSpan& b) { return a.start < b.start; });
  const QStringView text(block.text);
  const int length = static_cast<int>(text.size());
  int cursor = 0;
  for (const InlineSpan& span : spans) {
    int start = std::clamp(span.start, 0, length);
    const int end = std::clamp(span.end, 0, length);
    // Skips a span that is empty after clamping or ends within text already written. One that
    // reaches further is cut: after a span over 0 to 6, one over 4 to 8 covers only 6 to 8.
    if (start >= end || end <= cursor) continue;
    start = std::max(start, cursor);
    ExportRtf::appendEscaped(out, text.mid(cursor, start - cursor));
    // The space at the end of each control word is its delimiter and does not print; without it,
    // "\b" before "old" would be read as the word "\bold". Other styles leave both empty and the
    // text goes out bare.
    QLatin1String open(""), close("");
    switch (span.style) {
      case InlineStyle::bold: open = QLatin1String("\\b "), close = QLatin1String("\\b0 "); break;
      case InlineStyle::italic: open = QLatin1String("\\i "), close = QLatin1String("\\i0 "); break;
      case InlineStyle::underline: open = QLatin1String("\\ul "), close = QLatin1String("\\ulnone "); break;
      case InlineStyle::strikethrough: open = QLatin1String("\\strike "), close = QLatin1String("\\strike0 "); break;
      default: break;
    }
    out += open;
    ExportRtf::appendEscaped(out, text.mid(start, end - start));
    out += close;
    cursor = end;
  }
  ExportRtf::appendEscaped(out, text.mid(cursor));
}

// `open` must end with a space for the same reason, while the newline after `close` ends the last
// control word and does not print.
void rtfLine(QString& out, QLatin1String open, const ExportBlock& block, QLatin1String close) {
  out += open;
  rtfAppendSpans(out, block);
  out += close;
  out += '\n';
}

// Writes the text without its spans: upper-casing can change the length ("ß" becomes "SS"), so
// their positions would no longer fit.
void rtfUpperLine(QString& out, QLatin1String open, const ExportBlock& block) {
  out += open;
  ExportRtf::appendEscaped(out, block.text.toUpper());
  out += QLatin1String("\\par\n");
}

// "ordered" or "unordered" for a list item, empty otherwise.
QString rtfListKind(const ExportBlock& block) {
  // Metadata of another shape, or a kind other than these two, gives an empty text, and the
  // paragraph is then laid out as an ordinary one.
  if (block.type != T::paragraph || !block.metadata.is_object()) return {};
  const auto it = block.metadata.find("_listItemType");
  if (it == block.metadata.end() || !it->is_string()) return {};
  const QString kind = QString::fromStdString(it->get<std::string>());
  return kind == QLatin1String("ordered") || kind == QLatin1String("unordered") ? kind : QString();
}

void rtfPlainLine(QString& out, QLatin1String open, const QString& text, QLatin1String close = QLatin1String("\\par")) {
  out += open;
  ExportRtf::appendEscaped(out, text);
  out += close;
  out += '\n';
}

// A tabletop card with every field the other writers show: its name, the
// subtitle, each label and value, the description, the list and the footer.
bool rtfWriteCard(QString& out, const ExportBlock& block) {
  const std::optional<export_pdf::TtrpgCardData> card = export_pdf::ttrpgCardData(block);
  // False means that the block holds no card and nothing was written, so the caller can fall back
  // to its plain text.
  if (!card) return false;
  // \keepn holds the title on the same page as the paragraph after it. Indents and spaces are in
  // twips, 1440 to the inch: \li360 below is a quarter inch.
  rtfPlainLine(out, QLatin1String("\\pard\\keepn\\sb240\\sa60\\b "), card->title, QLatin1String("\\b0\\par"));
  if (card->subtitle && !card->subtitle->isEmpty()) {
    rtfPlainLine(out, QLatin1String("\\pard\\keepn\\sa60\\i "), *card->subtitle, QLatin1String("\\i0\\par"));
  }
  for (const auto& [label, value] : card->fields) {
    out += QLatin1String("\\pard\\li360\\b ");
    ExportRtf::appendEscaped(out, label);
    // Two spaces on purpose: the first ends \b0, the second is the visible gap between label and
    // value.
    out += QLatin1String(":\\b0  ");
    ExportRtf::appendEscaped(out, value);
    out += QLatin1String("\\par\n");
  }
  if (card->description && !card->description->isEmpty()) {
    rtfPlainLine(out, QLatin1String("\\pard\\li360\\sb60 "), *card->description);
  }
  if (card->listSection) {
    rtfPlainLine(out, QLatin1String("\\pard\\li360\\sb60\\b "), card->listSection->heading, QLatin1String("\\b0\\par"));
    for (const QString& line : card->listSection->lines) rtfPlainLine(out, QLatin1String("\\pard\\li720 "), line);
  }
  if (card->footer && !card->footer->isEmpty()) {
    rtfPlainLine(out, QLatin1String("\\pard\\li360\\sb60\\i "), *card->footer, QLatin1String("\\i0\\par"));
  }
  return true;
}

// `listNumber` is the item's number in its numbered list (0 for a bullet);
// `lyricFollows` tells a lyric line that the next line is one too.
void rtfWriteBlock(QString& out, const ExportBlock& block, const RtfSizes& sizes, const QString& marker,
                   const QString& listKind = {}, int listNumber = 0, bool lyricFollows = false) {
  const QString size = QString::number(sizes.body);
  switch (block.type) {
    case T::paragraph:
      // Tested before the block quote, so a paragraph that is both is written as a list item.
      if (!listKind.isEmpty()) {
        // A hanging indent: the first line starts at 360 twips with the number or bullet, the tab
        // leads to 720, and wrapped lines begin there too. Line spacing is given again because
        // \pard clears it.
        out += QLatin1String("\\pard\\fi-360\\li720\\sl") + QString::number(sizes.spacing) + QLatin1String("\\slmult1 ");
        out += listKind == QLatin1String("ordered") ? QString::number(listNumber) + QLatin1String(".\\tab ")
                                                    : QStringLiteral("\\bullet\\tab ");
        rtfAppendSpans(out, block);
        out += QLatin1String("\\par\n");
        return;
      }
      if (isBlockQuote(block)) {
        out += QLatin1String("\\pard\\li720\\ri720\\sb120\\sa120\\sl") + QString::number(sizes.spacing) +
               QLatin1String("\\slmult1 ");
        rtfAppendSpans(out, block);
        out += QLatin1String("\\par\n");
        return;
      }
      out += QLatin1String("\\pard\\fi720\\sl") + QString::number(sizes.spacing) + QLatin1String("\\slmult1 ");
      rtfAppendSpans(out, block);
      out += QLatin1String("\\par\n");
      return;
    case T::heading1:
    case T::heading2: {
      const bool first = block.type == T::heading1;
      out += first ? QLatin1String("\\pard\\sb240\\sa120\\b\\fs") : QLatin1String("\\pard\\sb180\\sa60\\b\\fs");
      out += QString::number(first ? sizes.h1 : sizes.h2);
      out += ' ';
      rtfAppendSpans(out, block);
      // The body size has to be restored here, or the text after the heading would keep the
      // heading's size.
      out += QLatin1String("\\b0\\fs") + size + QLatin1String("\\par\n");
      return;
    }
    case T::heading3: rtfLine(out, QLatin1String("\\pard\\sb120\\sa60\\b "), block, QLatin1String("\\b0\\par")); return;
    case T::blankLine: out += QLatin1String("\\pard\\par\n"); return;
    case T::pageBreak:
      // A section's page break starts an RTF section: its first page goes
      // without the running head.
      out += isSectionPageBreak(block) ? QLatin1String("\\sect\\sectd\\titlepg\n") : QLatin1String("\\page\n");
      return;
    case T::footnote: return;  // written at its references
    case T::sceneHeading:
      out += QLatin1String("\\pard\\sb120\\b ");
      ExportRtf::appendEscaped(out, block.text.toUpper());
      out += QLatin1String("\\b0\\par\n");
      return;
    case T::action: rtfLine(out, QLatin1String("\\pard "), block, QLatin1String("\\par")); return;
    case T::characterName: rtfUpperLine(out, QLatin1String("\\pard\\qc\\sb60 "), block); return;
    case T::dialogue: rtfLine(out, QLatin1String("\\pard\\li1440\\ri1440 "), block, QLatin1String("\\par")); return;
    case T::parenthetical:
      out += QLatin1String("\\pard\\li2160\\ri1440 ");
      // Only the first character decides: "beat" is written as "(beat)", while "(beat)" stays as
      // it is and does not get a second pair.
      if (block.text.startsWith('(')) {
        ExportRtf::appendEscaped(out, block.text);
      } else {
        out += '(';
        ExportRtf::appendEscaped(out, block.text);
        out += ')';
      }
      out += QLatin1String("\\par\n");
      return;
    case T::transition: rtfUpperLine(out, QLatin1String("\\pard\\qr\\sb60 "), block); return;
    case T::stageDirection:
      // Set apart from the speech: past the dialogue's indent, a line above and below.
      rtfLine(out, QLatin1String("\\pard\\li2880\\sb240\\sa240\\i "), block, QLatin1String("\\i0\\par"));
      return;
    // A line's space below centred text, a note and a run of lyric lines, as
    // below their elements in the PDF and Word files; none inside the run.
    case T::centered: rtfLine(out, QLatin1String("\\pard\\qc\\sa240 "), block, QLatin1String("\\par")); return;
    case T::note:
      // An empty note would otherwise leave an empty paragraph with its space below.
      if (!block.text.isEmpty()) rtfLine(out, QLatin1String("\\pard\\sa240 "), block, QLatin1String("\\par"));
      return;
    case T::lyric:
      if (block.text.isEmpty()) return;
      // The space below goes only to a line that no lyric follows: in a run of three lyric lines,
      // the first two have none and the third has 240 twips, which is 12 points.
      rtfLine(out, lyricFollows ? QLatin1String("\\pard ") : QLatin1String("\\pard\\sa240 "), block,
              QLatin1String("\\par"));
      return;
    case T::sceneBreak:
      out += QLatin1String("\\pard\\qc\\sb120\\sa120 ");
      ExportRtf::appendEscaped(out, marker);
      out += QLatin1String("\\par\n");
      return;
    case T::epigraph:
    case T::letterBlock:
      rtfLine(out, QLatin1String("\\pard\\li720\\ri720\\i "), block, QLatin1String("\\i0\\par"));
      return;
    case T::titlePage: return;
    case T::readAloudBox:
      rtfLine(out, QLatin1String("\\pard\\li720\\ri720\\sb120\\sa120\\box\\brdrs\\brdrw10\\brsp80\\i "), block,
              QLatin1String("\\i0\\par"));
      return;
    case T::encounterBlock: {
      const export_pdf::TtrpgEncounterText encounter = export_pdf::ttrpgEncounterText(block);
      rtfPlainLine(out, QLatin1String("\\pard\\keepn\\sb240\\sa60\\b "), encounter.title, QLatin1String("\\b0\\par"));
      if (!encounter.description.isEmpty()) rtfPlainLine(out, QLatin1String("\\pard\\li360 "), encounter.description);
      for (const auto& [label, value] : encounter.rows) {
        out += QLatin1String("\\pard\\li360\\b ");
        ExportRtf::appendEscaped(out, label);
        out += QLatin1String(":\\b0  ");
        ExportRtf::appendEscaped(out, value);
        out += QLatin1String("\\par\n");
      }
      return;
    }
    case T::npcDialogue: {
      // Without a name the speech is written alone, with no stray colon before it.
      const std::optional<QString> name = export_pdf::ttrpgMetadataText(block.metadata, "npcName");
      out += QLatin1String("\\pard\\li720\\ri720 ");
      if (name && !name->isEmpty()) {
        out += QLatin1String("\\b ");
        ExportRtf::appendEscaped(out, *name);
        out += QLatin1String(":\\b0  ");
      }
      rtfAppendSpans(out, block);
      out += QLatin1String("\\par\n");
      return;
    }
    default:
      // Kinds without a case of their own come here: first as a card, then as plain text. A block
      // with neither writes nothing, so it leaves no empty paragraph.
      if (rtfWriteCard(out, block)) return;
      if (!block.text.isEmpty()) rtfLine(out, QLatin1String("\\pard "), block, QLatin1String("\\par"));
      return;
  }
}

void rtfWriteTitlePage(QString& out, const RtfExportOptions& options, const RtfSizes& sizes) {
  // Empty paragraphs push the title down the page.
  for (int i = 0; i < 12; ++i) out += QLatin1String("\\par\n");
  out += QLatin1String("\\pard\\qc\\b\\fs") + QString::number(sizes.title) + ' ';
  ExportRtf::appendEscaped(out, options.title);
  out += QLatin1String("\\b0\\fs") + QString::number(sizes.body) + QLatin1String("\\par\n");
  if (options.author) {
    // The credit line needs an author to credit: without one it is left out even if the options
    // have it.
    if (!options.creditLine.isEmpty()) {
      out += QLatin1String("\\par\n\\pard\\qc ");
      ExportRtf::appendEscaped(out, options.creditLine);
      out += QLatin1String("\\par\n");
    }
    out += QLatin1String("\\par\n\\pard\\qc ");
    ExportRtf::appendEscaped(out, *options.author);
    out += QLatin1String("\\par\n");
  }
  // The text opens a section of its own, its first page without a head.
  out += QLatin1String("\\sect\\sectd\\titlepg\n");
}

// The running head and the page number: a manuscript's author and title at
// the head, the number at the foot; a script's number alone at the top
// right. The first page of every section goes without the head.
void rtfWriteHeadAndFoot(QString& out, const RtfExportOptions& options) {
  // \titlepg gives a section's first page its own head and foot, \headerf and \footerf. The empty
  // \headerf is what keeps the running head off that page.
  out += QLatin1String("\\titlepg\n{\\headerf\\pard\\par}\n");
  if (options.script) {
    if (options.includePageNumbers) out += QLatin1String("{\\header\\pard\\qr{\\field{\\*\\fldinst PAGE}}.\\par}\n");
    out += QLatin1String("{\\footerf\\pard\\par}\n");
    return;
  }
  out += QLatin1String("{\\header\\pard\\qr\\fs20 ");
  QStringList parts;
  // Empty parts are dropped before joining, so with only a title the head reads "Title" and not "
  // / Title".
  if (options.author && !options.author->isEmpty()) parts << *options.author;
  if (!options.title.isEmpty()) parts << options.title;
  ExportRtf::appendEscaped(out, parts.join(QStringLiteral(" / ")));
  out += QLatin1String("\\par}\n");
  if (options.includePageNumbers) {
    // The final brace closes the group that each use opens with "{\footer" or "{\footerf". The
    // number is written for both, so the first page of a section shows it as well.
    const QLatin1String number("\\pard\\qc\\fs20{\\field{\\*\\fldinst PAGE}}\\par}\n");
    out += QLatin1String("{\\footer") + number + QLatin1String("{\\footerf") + number;
  }
}

// Each "[n]" that names a note becomes an RTF footnote holding the note.
void rtfPlaceFootnotes(QString& body, const std::map<int, QString>& notes) {
  // Works on the finished RTF of the body, which is possible because square brackets are not
  // escaped and "[3]" stands there unchanged. The notes are already RTF and are inserted as they
  // are.
  if (notes.empty()) return;
  static const QRegularExpression reference(QStringLiteral("\\[(\\d+)\\]"));
  QString out;
  out.reserve(body.size() + 256);
  qsizetype cut = 0;
  for (auto it = reference.globalMatch(body); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const auto note = notes.find(match.captured(1).toInt());
    // A bracketed number without a note, such as a year in "[1999]", stays in the text: `cut` does
    // not move, so the next copy takes it along.
    if (note == notes.end()) continue;
    out += QStringView(body).mid(cut, match.capturedStart() - cut);
    // \chftn numbers the notes by their place, so "[7]" prints as 1 if it is the first reference.
    // \plain keeps bold or italic around the reference out of the note. A note referred to twice
    // is written out at both places.
    out += QLatin1String("{\\super\\chftn}{\\footnote\\pard\\plain\\fs20{\\super\\chftn} ");
    out += note->second;
    out += QLatin1String("}");
    cut = match.capturedEnd();
  }
  out += QStringView(body).mid(cut);
  body = std::move(out);
}

}  // namespace

// Makes any text fit for RTF: the characters that RTF reads as its own get a backslash, line ends
// become \line, and anything beyond ASCII becomes a numeric escape. It appends, so callers can
// build a line piece by piece without temporary strings.
void ExportRtf::appendEscaped(QString& out, QStringView text) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = text[i].unicode();
    switch (u) {
      case '\\': out += QLatin1String("\\\\"); continue;
      case '{': out += QLatin1String("\\{"); continue;
      case '}': out += QLatin1String("\\}"); continue;
      case '\r':
        // A carriage return with a line feed is one line end; without this skip it would give two
        // \line breaks.
        if (i + 1 < n && text[i + 1] == u'\n') ++i;
        [[fallthrough]];
      case '\n':
        // Readers ignore raw line feeds; poems and addresses would run together.
        out += QLatin1String("\\line ");
        continue;
      default: break;
    }
    if (u < 128) {
      out += QChar(u);
    } else {
      out += QLatin1String("\\u");
      // RTF takes the number as a signed 16-bit value, so U+2014 gives 8212 while U+FFFD, 65533,
      // gives -3. A character beyond 16 bits goes out as its two surrogates: U+1F600 gives -10179
      // and -8704. The "?" is what readers without Unicode show instead.
      out += QString::number(static_cast<int>(static_cast<std::int16_t>(u)));
      out += '?';
    }
  }
}

QString ExportRtf::fontTableName(QStringView family) {
  QString kept;
  kept.reserve(family.size());
  for (const QChar c : family) {
    const char16_t u = c.unicode();
    // A semicolon ends an entry in the font table, and braces or a backslash would break its
    // group. These and control characters are removed, not escaped; letters beyond ASCII stay and
    // are escaped afterwards.
    if (u == '{' || u == '}' || u == '\\' || u == ';' || u < 0x20 || u == 0x7F) continue;
    kept += c;
  }
  return rtfEscaped(kept);
}

QByteArray ExportRtf::exportFromBlocks(const std::vector<ExportBlock>& blocks, const RtfExportOptions& options) const {
  RtfSizes sizes;
  // Twice the point size, in half-points. At 12 point the body is 24, and the sizes below come to
  // 32 for 31.92, 28 for 28.08 and 36.
  sizes.body = std::lround(options.fontSize * 2);
  // With \slmult1 a reader takes \sl as 240ths of single spacing.
  sizes.spacing = std::lround(options.lineHeight * 240);
  sizes.h1 = std::lround(sizes.body * 1.33);
  sizes.h2 = std::lround(sizes.body * 1.17);
  sizes.title = std::lround(sizes.body * 1.5);

  qsizetype estimate = 1024;
  for (const ExportBlock& b : blocks) estimate += b.text.size() + 40;
  QString out;
  out.reserve(estimate);
  out += QLatin1String("{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl\n{\\f0\\froman ");
  out += fontTableName(options.fontFamily);
  out += QLatin1String(";}\n{\\f1\\fswiss Arial;}\n}\n{\\colortbl;\\red0\\green0\\blue0;}\n{\\info\n{\\title ");
  appendEscaped(out, options.title);
  out += QLatin1String("}\n");
  if (options.author) {
    out += QLatin1String("{\\author ");
    appendEscaped(out, *options.author);
    out += QLatin1String("}\n");
  }
  out += QLatin1String("}\n\\f0\\fs") + QString::number(sizes.body) + QLatin1String("\\sl") +
         QString::number(sizes.spacing) + QLatin1String("\\slmult1\n");
  // Has to come before any text, since the heads and feet belong to the section that opens here.
  rtfWriteHeadAndFoot(out, options);
  if (options.includeTitlePage) rtfWriteTitlePage(out, options, sizes);
  // The notes by their numbers, written out where they are referred to.
  std::map<int, QString> notes;
  for (const ExportBlock& block : blocks) {
    // Collected in a pass of its own, because a reference may stand before its note. A footnote
    // without a whole-number id is not collected.
    if (block.type != T::footnote || !block.metadata.is_object()) continue;
    const auto id = block.metadata.find("id");
    if (id == block.metadata.end() || !id->is_number_integer()) continue;
    QString text;
    rtfAppendSpans(text, block);
    // For a repeated id the first note stays, as emplace does not overwrite.
    notes.emplace(static_cast<int>(id->get<long long>()), std::move(text));
  }
  QString body;
  body.reserve(estimate);
  QString lastKind;
  int listNumber = 0;
  for (std::size_t at = 0; at < blocks.size(); ++at) {
    const ExportBlock& block = blocks[at];
    const QString kind = rtfListKind(block);
    // Counts on only while the block just before was a numbered item too: two items, a paragraph
    // and another item give 1, 2, then 1 again.
    if (kind == QLatin1String("ordered")) listNumber = lastKind == kind ? listNumber + 1 : 1;
    lastKind = kind;
    // A note nothing refers to stays in the text where it stood.
    if (block.type == T::footnote && !notes.empty()) {
      // Looks for the mark in the body as built so far, which covers the blocks before this one.
      // The test relies on marks still standing as "[n]", so it has to run before
      // rtfPlaceFootnotes replaces them.
      const auto id = block.metadata.is_object() ? block.metadata.find("id") : block.metadata.end();
      if (block.metadata.is_object() && id != block.metadata.end() && id->is_number_integer() &&
          !body.contains(QStringLiteral("[%1]").arg(id->get<long long>()))) {
        rtfLine(body, QLatin1String("\\pard "), block, QLatin1String("\\par"));
      }
      continue;
    }
    const bool lyricFollows = block.type == T::lyric && at + 1 < blocks.size() && blocks[at + 1].type == T::lyric;
    rtfWriteBlock(body, block, sizes, options.sceneBreakMarker, kind, listNumber, lyricFollows);
  }
  // Runs once over the whole body, and before it joins the output, so a title such as "Part [2]"
  // keeps its brackets.
  rtfPlaceFootnotes(body, notes);
  out += body;
  out += QLatin1String("}\n");
  // By now the string holds only ASCII, so the UTF-8 bytes agree with the \ansi declaration at the
  // top.
  return out.toUtf8();
}

}  // namespace tellwick::exporting
