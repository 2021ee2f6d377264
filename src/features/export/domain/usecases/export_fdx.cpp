/*
 * Writes a screenplay as an XML document with a FinalDraft root. Title-page blocks are set aside
 * first, the remaining blocks are grouped into single items and dual-dialogue pairs, and each
 * block passes through a skip test and scene counting before its paragraph is written. The title
 * page follows the script content and comes from structured data if there is any, otherwise from
 * the metadata of the blocks set aside. One scene counter runs through the whole script, dual
 * dialogue included. A title field that is not text fails the export, and no partial document is
 * returned.
 */
#include "features/export/domain/usecases/export_fdx.h"

#include <algorithm>

namespace tellwick::exporting {

namespace {

using T = ExportBlockType;

// These kinds produce no paragraph. A type not listed is written, so a new marker type has to be
// added here or its text appears in the script as action.
bool fdxIsSkipped(T type) {
  switch (type) {
    case T::blankLine:
    case T::pageBreak:
    case T::dualDialogueStart:
    case T::dualDialogueEnd:
    case T::titlePage:
    case T::inlineNote:
    case T::todoMarker:
    case T::tocMarker:
    case T::stanzaBreak:
      return true;
    default:
      return false;
  }
}

// Several types share one name, so the mapping cannot be reversed: cold opens and tags both go out
// as a new act. Types without a case become action.
QLatin1String fdxParagraphType(T type) {
  switch (type) {
    case T::sceneHeading: return QLatin1String("Scene Heading");
    case T::characterName: return QLatin1String("Character");
    case T::dialogue: return QLatin1String("Dialogue");
    case T::parenthetical: return QLatin1String("Parenthetical");
    case T::transition: return QLatin1String("Transition");
    // The file has the element: written as action, a shot came back as action.
    case T::shot: return QLatin1String("Shot");
    case T::note:
    case T::showHeader: return QLatin1String("General");
    case T::lyric: return QLatin1String("Lyrics");
    case T::actBreak:
    case T::coldOpen:
    case T::tag: return QLatin1String("New Act");
    case T::endOfAct: return QLatin1String("End of Act");
    default: return QLatin1String("Action");
  }
}

// An empty result means that fdxWriteParagraph leaves the attribute out.
QLatin1String fdxAlignment(T type) {
  switch (type) {
    case T::centered:
    case T::centeredLine: return QLatin1String("Center");
    case T::rightAlignedLine: return QLatin1String("Right");
    default: return QLatin1String("");
  }
}

void fdxIndent(QString& out, int n) { out.append(QString(n, QLatin1Char(' '))); }

// The text stays on one line with its tags, since white space inside the element would count as
// part of the text. The style is written unescaped, which holds because buildStyleAttribute yields
// only fixed names joined by plus signs.
void fdxWriteText(QString& out, int indent, QStringView text, const QString& style, bool withStyle) {
  fdxIndent(out, indent);
  if (withStyle) {
    out += QLatin1String("<Text Style=\"");
    out += style;
    out += QLatin1String("\">");
  } else {
    out += QLatin1String("<Text>");
  }
  appendEscapedXml(out, text);
  out += QLatin1String("</Text>\n");
}

void fdxWriteTextElements(QString& out, const ExportBlock& block, int indent) {
  if (block.spans.empty()) {
    fdxWriteText(out, indent, block.text, {}, false);
    return;
  }
  // Empty text with spans still yields one segment, so every written paragraph has at least one
  // text element.
  for (const StyledSegment& segment : ExportFdx::buildStyledSegments(block.text, block.spans)) {
    fdxWriteText(out, indent, segment.text, ExportFdx::buildStyleAttribute(segment.styles), !segment.styles.empty());
  }
}

void fdxWriteParagraph(QString& out, const ExportBlock& block, int indent, std::optional<int> sceneNumber) {
  fdxIndent(out, indent);
  out += QLatin1String("<Paragraph Type=\"");
  out += fdxParagraphType(block.type);
  out += '"';
  if (sceneNumber) {
    out += QLatin1String(" Number=\"");
    out += QString::number(*sceneNumber);
    out += '"';
  }
  const QLatin1String alignment = fdxAlignment(block.type);
  if (alignment.size() > 0) {
    out += QLatin1String(" Alignment=\"");
    out += alignment;
    out += '"';
  }
  out += QLatin1String(">\n");
  // A note is wrapped in a script note inside its general paragraph, so its text sits two spaces
  // deeper than other text.
  if (block.type == T::note) {
    fdxIndent(out, indent + 2);
    out += QLatin1String("<ScriptNote>\n");
    fdxWriteTextElements(out, block, indent + 4);
    fdxIndent(out, indent + 2);
    out += QLatin1String("</ScriptNote>\n");
  } else {
    fdxWriteTextElements(out, block, indent + 2);
  }
  fdxIndent(out, indent);
  out += QLatin1String("</Paragraph>\n");
}

// Writes a block unless its kind is never written; scene headings count
// whether or not their numbers are shown.
void fdxWriteScriptBlock(QString& out, const ExportBlock& block, int indent, bool numbers, int& counter) {
  // This comes before the counting, so a skipped block never affects scene numbers.
  if (fdxIsSkipped(block.type)) return;
  std::optional<int> number;
  if (block.type == T::sceneHeading) {
    ++counter;
    // Without numbers the optional stays empty and the paragraph has no Number attribute.
    if (numbers) number = counter;
  }
  fdxWriteParagraph(out, block, indent, number);
}

void fdxWriteTitleField(QString& out, QLatin1String type, const QString& value) {
  // Covers fields that are present but blank, so both kinds of title page leave out empty
  // paragraphs.
  if (value.isEmpty()) return;
  out += QLatin1String("      <Paragraph Type=\"");
  out += type;
  out += QLatin1String("\">\n        <Text>");
  appendEscapedXml(out, value);
  out += QLatin1String("</Text>\n      </Paragraph>\n");
}

void fdxWriteStructuredTitlePage(QString& out, const TitlePageData& data) {
  // The table holds pointers to the optionals, so nothing is copied until a field is written. Its
  // order is the order of the output, and contact and agent details become two separate contact
  // paragraphs.
  const std::pair<QLatin1String, const std::optional<QString>*> fields[] = {
      {QLatin1String("Title"), &data.title},
      {QLatin1String("Credit"), &data.creditLine},
      {QLatin1String("Author"), &data.authors},
      {QLatin1String("Source"), &data.sourceMaterial},
      {QLatin1String("Draft"), &data.draftDate},
      {QLatin1String("Contact"), &data.contactInfo},
      {QLatin1String("Copyright"), &data.copyrightNotice},
      {QLatin1String("Contact"), &data.agentInfo},
      {QLatin1String("Revision"), &data.wgaRegistration},
  };
  for (const auto& [type, value] : fields) {
    // The first dereference reaches the optional and tests it; the second reaches its text.
    if (*value) fdxWriteTitleField(out, type, **value);
  }
}

Result<void, ExportWriteError> fdxWriteBlockTitlePage(QString& out, const std::vector<const ExportBlock*>& blocks) {
  // Some types are listed under two spellings of a key; a block that carries both produces two
  // paragraphs.
  const std::pair<QLatin1String, const char*> keys[] = {
      {QLatin1String("Title"), "title"},        {QLatin1String("Credit"), "credit"},
      {QLatin1String("Credit"), "written by"},  {QLatin1String("Author"), "author"},
      {QLatin1String("Source"), "source"},      {QLatin1String("Draft"), "draft date"},
      {QLatin1String("Draft"), "draftDate"},    {QLatin1String("Contact"), "contact"},
  };
  for (const ExportBlock* block : blocks) {
    // Only metadata is read here, so a title block without an object adds nothing, whatever its
    // own text says.
    if (!block->metadata.is_object()) continue;
    // Going through the table for each block makes the output follow the table's order, not that
    // of the metadata. With several title blocks, the fields of each are added in turn.
    for (const auto& [type, key] : keys) {
      const auto it = block->metadata.find(key);
      if (it == block->metadata.end()) continue;
      if (!it->is_string()) {
        // JSON null counts as not text as well. Part of the title page may already be in the
        // output by then, so the caller must discard it, as generate does.
        return fail(ExportWriteError{QStringLiteral("The title page's \"%1\" is not text.").arg(QLatin1String(key))});
      }
      fdxWriteTitleField(out, type, QString::fromStdString(it->get<std::string>()));
    }
  }
  return {};
}

}  // namespace

// Cuts the text at each span border and gives every piece all the styles that cover it. For six
// characters with bold 1 to 4 and italic 3 to 6 the cuts are 0, 1, 3, 4 and 6, giving plain 0 to
// 1, bold 1 to 3, both 3 to 4 and italic 4 to 6. Unlike the EPUB renderer, overlapping styles add
// up and the order of the spans does not matter.
std::vector<StyledSegment> ExportFdx::buildStyledSegments(const QString& text, const std::vector<InlineSpan>& spans) {
  const int length = static_cast<int>(text.size());
  // Without this, 0 and the length would merge into a single cut and no segment would come out.
  if (length == 0) return {StyledSegment{}};
  std::vector<int> cuts{0, length};
  cuts.reserve(2 + 2 * spans.size());
  for (const InlineSpan& span : spans) {
    cuts.push_back(std::clamp(span.start, 0, length));
    cuts.push_back(std::clamp(span.end, 0, length));
  }
  // Sorting must come first because unique removes only neighbouring duplicates. The cuts are then
  // strictly rising, so no segment is empty, and 0 and the length ensure at least two of them.
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<StyledSegment> segments;
  segments.reserve(cuts.size() - 1);
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const int a = cuts[i];
    const int b = cuts[i + 1];
    StyledSegment segment{text.mid(a, b - a), {}};
    for (const InlineSpan& span : spans) {
      // Since every clamped border is itself a cut, a span that overlaps a piece covers it
      // completely. A reversed or empty span can satisfy both halves for no piece, so it may split
      // the text but styles nothing.
      if (std::clamp(span.start, 0, length) < b && std::clamp(span.end, 0, length) > a) segment.styles.insert(span.style);
    }
    segments.push_back(std::move(segment));
  }
  return segments;
}

// The order is fixed, so bold and italic always give "Bold+Italic" whichever span came first.
// Named styles and annotations have no name here and add nothing.
QString ExportFdx::buildStyleAttribute(const std::set<InlineStyle>& styles) {
  QStringList names;
  if (styles.count(InlineStyle::bold)) names << QStringLiteral("Bold");
  if (styles.count(InlineStyle::italic)) names << QStringLiteral("Italic");
  if (styles.count(InlineStyle::underline)) names << QStringLiteral("Underline");
  if (styles.count(InlineStyle::strikethrough)) names << QStringLiteral("Strikeout");
  return names.join('+');
}

Result<QString, ExportWriteError> ExportFdx::generate(const std::vector<ExportBlock>& blocks,
                                                      bool includeSceneNumbers,
                                                      const std::optional<TitlePageData>& titlePageData) const {
  // Only a guess for reserving memory; a wrong one costs reallocations, not correctness.
  qsizetype estimate = 512;
  for (const ExportBlock& b : blocks) estimate += b.text.size() + 80;
  QString out;
  out.reserve(estimate);
  out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  out += QLatin1String("<FinalDraft DocumentType=\"Script\" Template=\"No\" Version=\"5\">\n");

  std::vector<ExportBlock> content;
  std::vector<const ExportBlock*> titleBlocks;
  content.reserve(blocks.size());
  for (const ExportBlock& block : blocks) {
    if (block.type == T::titlePage) {
      // These pointers lead into the caller's vector, which outlives the call, whereas script
      // blocks are copied so that grouping gets a list without title pages.
      titleBlocks.push_back(&block);
    } else {
      content.push_back(block);
    }
  }

  out += QLatin1String("  <Content>\n");
  int counter = 0;
  for (const RenderItem& item : groupDualDialogue(content)) {
    if (!item.isDual()) {
      fdxWriteScriptBlock(out, *item.block, 4, includeSceneNumbers, counter);
      continue;
    }
    // A dual dialogue sits in a paragraph of its own, cues in capitals.
    const auto speech = [&](const ExportBlock& b) {
      // Only the character name is put in capitals, on a copy that leaves the caller's block
      // untouched. Scene headings inside a pair would go on using the same counter.
      if (b.type != T::characterName) return fdxWriteScriptBlock(out, b, 8, includeSceneNumbers, counter);
      fdxWriteScriptBlock(out, b.copyWith({.text = b.text.toUpper()}), 8, includeSceneNumbers, counter);
    };
    out += QLatin1String("    <Paragraph>\n      <DualDialogue>\n");
    // Nothing in the output marks the columns, so the left one must be written completely before
    // the right one.
    for (const ExportBlock& b : *item.leftColumn) speech(b);
    for (const ExportBlock& b : *item.rightColumn) speech(b);
    out += QLatin1String("      </DualDialogue>\n    </Paragraph>\n");
  }
  out += QLatin1String("  </Content>\n");

  // Title data that is present but empty counts as absent, so the title blocks get their turn.
  // Structured data replaces them entirely; the two are not merged.
  const bool structured = titlePageData && !titlePageData->isEmpty();
  if (structured || !titleBlocks.empty()) {
    out += QLatin1String("  <TitlePage>\n    <Content>\n");
    if (structured) {
      fdxWriteStructuredTitlePage(out, *titlePageData);
    } else if (auto written = fdxWriteBlockTitlePage(out, titleBlocks); !written) {
      // The half-built string is dropped here, so the caller gets either a complete document or an
      // error.
      return fail(written.error());
    }
    out += QLatin1String("    </Content>\n  </TitlePage>\n");
  }
  out += QLatin1String("</FinalDraft>\n");
  return out;
}

}  // namespace tellwick::exporting
