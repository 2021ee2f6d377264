/*
 * Turns a list of export blocks into the elements the PDF layout places, in reading order.
 * PdfBlockPipeline::renderBlocks sets up one BlockPass, groups the blocks into items and walks
 * them once: footnotes, dual dialogue, script speeches, numbered scenes and themed openings branch
 * off early, and the rest goes through blockRenderSingle, which picks a renderer by block type.
 * Two things carry over from item to item: the footnotes held back until the next chapter or the
 * end, and options.openingPending, which lives in the caller's object and so outlasts the call.
 * Page sizes, margins and indents come in inches and are multiplied by 72; font sizes and spaces
 * are used as points.
 */
#include "features/export/domain/usecases/pdf/pdf_block_pipeline.h"

#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <set>

#include "features/export/domain/usecases/pdf/pdf_block_rules.h"
#include "features/export/domain/usecases/pdf/pdf_laid_out_pages.h"
#include "features/export/domain/usecases/pdf/pdf_speech.h"
#include "features/export/domain/usecases/pdf/pdf_text_sanitizer.h"
#include "features/export/domain/usecases/pdf/pdf_ttrpg_pipeline.h"
#include "platform/json/json.h"
#include "platform/pdf/pdf_image.h"
#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_rich_text.h"

namespace tellwick::export_pdf {

using exporting::ElementFormatRule;
using exporting::ExportBlock;
using exporting::ExportBlockType;
using exporting::WritingLayoutPreset;
using exporting::WritingLayoutType;
using pdf::PdfElementPtr;

namespace {

// What one renderBlocks call shares with its helpers. The pipeline, preset, theme and options are
// borrowed from that call, so a pass must not outlive it. `theme` is null when no design applies,
// and both colours then stay empty.
struct BlockPass {
  const PdfBlockPipeline& pipeline;
  const WritingLayoutPreset& preset;
  const workspace::DesignTheme* theme;
  const PdfRenderOptions& options;
  PdfTtrpgPipeline cards;
  std::optional<pdf::PdfColor> bodyColor;
  std::optional<pdf::PdfColor> headingColor;
  std::set<int> notes;  // the numbers of the notes this pass prints
};

// Metadata is loosely typed, so a value that is no object, a missing key and a value of another
// type all read as false. The type is tested before the conversion; the two readers below keep the
// same rule and answer with an empty optional.
bool blockFlag(const Json& m, const char* key) {
  if (!m.is_object()) return false;
  auto it = m.find(key);
  return it != m.end() && it->is_boolean() && it->get<bool>();
}

std::optional<QString> blockText(const Json& m, const char* key) {
  if (!m.is_object()) return std::nullopt;
  auto it = m.find(key);
  if (it == m.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

std::optional<double> blockNumber(const Json& m, const char* key) {
  if (!m.is_object()) return std::nullopt;
  auto it = m.find(key);
  if (it == m.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::optional<pdf::PdfColor> blockThemeColor(const std::optional<QString>& hex) {
  auto argb = workspace::colorFromHex(hex);
  if (!argb) return std::nullopt;
  return pdf::PdfColor::fromArgb(*argb);
}

// The arguments run top, bottom, child, left, right, while PdfEdgeInsets takes left, top, right,
// bottom. Mind the order when adding a call: the sides come after the child and default to zero.
PdfElementPtr blockSpaced(double top, double bottom, PdfElementPtr child, double left = 0, double right = 0,
                          pdf::PdfPaddingAtBreaks atBreaks = pdf::PdfPaddingAtBreaks::kept) {
  return std::make_shared<pdf::PdfPadding>(pdf::PdfEdgeInsets{left, top, right, bottom}, std::move(child), atBreaks);
}

// A zero-size element for places that must hold one, such as a column's child. It differs from the
// null blockRenderSingle may return, which tells the caller that the block prints nothing.
PdfElementPtr blockNothing() { return std::make_shared<pdf::PdfSpace>(0.0, 0.0); }

// A paragraph whose lines the writer broke by hand (a poem's stanza): set as
// its lines, with no opening style over them.
bool blockIsVerse(const ExportBlock& block) {
  // Trimmed first, so a line break at either end does not count: "one\n" is an ordinary paragraph,
  // "one\ntwo" is verse.
  return block.type == ExportBlockType::paragraph && block.text.trimmed().contains(QLatin1Char('\n'));
}

// Each "[n]" naming one of the pass's notes becomes a raised n: a mark, not
// bracketed text in body type.
void blockRaiseNoteMarks(pdf::PdfTextSpan& span, const std::set<int>& notes) {
  // The children go first, so that the pieces added to them further down are not scanned a second
  // time.
  for (pdf::PdfTextSpan& child : span.children) blockRaiseNoteMarks(child, notes);
  if (notes.empty() || !span.text.contains(QLatin1Char('['))) return;
  static const QRegularExpression mark(QStringLiteral("\\[(\\d+)\\]"));
  std::vector<pdf::PdfTextSpan> pieces;
  qsizetype cut = 0;
  auto it = mark.globalMatch(span.text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    // A number without a note in this pass stays as typed. `cut` does not move here, so the
    // bracketed text is picked up by the next plain piece.
    if (!notes.count(m.captured(1).toInt())) continue;
    // With note 3 in the pass, "He left[3] early" becomes the pieces "He left", a raised "3" and "
    // early"; a mark at the very start adds no empty piece before it.
    if (m.capturedStart() > cut) pieces.emplace_back(span.text.mid(cut, m.capturedStart() - cut));
    pdf::PdfTextStyle raised;
    raised.superscript = true;
    pieces.emplace_back(m.captured(1), raised);
    cut = m.capturedEnd();
  }
  // No mark was raised, so the span keeps its text and children untouched.
  if (pieces.empty()) return;
  if (cut < span.text.size()) pieces.emplace_back(span.text.mid(cut));
  // The text now lives in the pieces, so it is cleared here or it would print twice. The old
  // children follow the pieces, which keeps the span's own words ahead of them.
  span.text.clear();
  pieces.insert(pieces.end(), std::make_move_iterator(span.children.begin()), std::make_move_iterator(span.children.end()));
  span.children = std::move(pieces);
}

bool blockIsProse(const WritingLayoutPreset& preset) { return preset.type == WritingLayoutType::prose; }

bool blockIsScript(const WritingLayoutPreset& preset) {
  return preset.type == WritingLayoutType::screenplay || preset.type == WritingLayoutType::stagePlay;
}

// A script's space around a block goes where a page breaks at it, so every
// page starts on its first line and holds its full count.
pdf::PdfPaddingAtBreaks blockBreaks(const WritingLayoutPreset& preset) {
  return blockIsScript(preset) ? pdf::PdfPaddingAtBreaks::dropped : pdf::PdfPaddingAtBreaks::kept;
}

// A script is typed at a fixed pitch (six lines to the inch at 12 points),
// so a page holds a known number of lines; prose keeps the font's own height.
std::optional<double> blockLinePitch(const WritingLayoutPreset& preset, double size) {
  if (!blockIsScript(preset)) return std::nullopt;
  return size;
}

// In prose a page break that does not belong to a section stands for a scene break.
// blockRenderSingle makes the same choice for its pageBreak case; change both together, or a
// themed book and a plain one would treat the same block differently.
bool blockIsSceneBreakLike(const ExportBlock& b, const WritingLayoutPreset& preset) {
  return b.type == ExportBlockType::sceneBreak ||
         (b.type == ExportBlockType::pageBreak && blockIsProse(preset) && !exporting::isSectionPageBreak(b));
}

std::optional<double> blockStyleNumber(const StyleDefinition* style, const char* key) {
  return style ? blockNumber(style->formatting, key) : std::nullopt;
}

std::optional<QString> blockStyleText(const StyleDefinition* style, const char* key) {
  return style ? blockText(style->formatting, key) : std::nullopt;
}

bool blockStyleFlag(const StyleDefinition* style, const char* key) {
  return style && blockFlag(style->formatting, key);
}

// An unknown word falls back to left.
pdf::PdfTextAlign blockAlignFromText(const QString& a) {
  return a == QLatin1String("center")    ? pdf::PdfTextAlign::center
         : a == QLatin1String("right")   ? pdf::PdfTextAlign::right
         : a == QLatin1String("justify") ? pdf::PdfTextAlign::justify
                                         : pdf::PdfTextAlign::left;
}

// The named style's face stands in for the one face of the given weight and
// slant; the others stay the document's.
void blockSetNamedFace(pdf::PdfTextStyle& style, const PdfNamedStyles& named, const StyleDefinition* def, bool bold,
                       bool italic) {
  // A style without a family, or with one that is not in named.fonts, leaves the document's faces
  // as they are. `bold` and `italic` must be the flags the text is set with, since they pick the
  // one slot that is replaced.
  const auto family = blockStyleText(def, "fontFamily");
  if (!family) return;
  auto it = named.fonts.constFind(*family);
  if (it == named.fonts.constEnd()) return;
  if (bold && italic) style.fontBoldItalic = *it;
  else if (bold) style.fontBold = *it;
  else if (italic) style.fontItalic = *it;
  else style.font = *it;
}

// Sets running text, and is the fallback for block types without a renderer of their own. What the
// named style says comes before the layout's rule, and the rule before the preset's defaults;
// forceAlign, forceItalic, sizeFactor and extraIndent let blockRenderSingle bend the result for
// one block type. The result is never null.
PdfElementPtr blockRenderTextBlock(BlockPass& pass, const ExportBlock& block, const ElementFormatRule* rule,
                                   const std::optional<pdf::PdfColor>& color, bool forceItalic = false,
                                   std::optional<pdf::PdfTextAlign> forceAlign = std::nullopt, double sizeFactor = 1,
                                   double extraIndent = 0) {
  const QString upper = rule && rule->allCaps ? block.text.toUpper() : block.text;
  const QString clean = pass.pipeline.sanitize(upper);
  // Nothing left to print also means no space before or after: the rule's spacing is not applied
  // to an empty block.
  if (clean.isEmpty()) return blockNothing();
  const PdfNamedStyles* named = pass.options.namedStyles.get();
  const StyleDefinition* def = nullptr;
  if (named) {
    if (auto id = blockText(block.metadata, "namedStyleId")) def = named->find(*id);
  }
  // The factor scales whichever size wins. A footnote's 0.85 turns 12 points into 10.2, and a size
  // from the named style is scaled just the same.
  const double size = blockStyleNumber(def, "fontSize").value_or(rule && rule->fontSize ? *rule->fontSize
                                                                                         : pass.preset.fontSize) *
                      sizeFactor;
  const double lineHeight = blockStyleNumber(def, "lineHeight").value_or(pass.preset.lineHeight);
  // Line height is a multiple of the size, and the text style wants the surplus: 12 points at 1.5
  // gives 6 points of extra spacing.
  const double extra = (lineHeight - 1) * size;
  const double before = rule ? rule->spaceBefore : 0;
  double after = rule ? rule->spaceAfter : 0;
  // The layout's alignment sets a right-to-left paragraph from its start;
  // one the writer chose (a named style's, the paragraph's own) holds as it is.
  pdf::PdfTextAlign align =
      pdfStartAlignment(resolveAlignment(rule ? std::optional(rule->alignment) : std::nullopt), block.text);
  // The first source that has an alignment wins: the named style, then the paragraph's own, then
  // the section's. A forced alignment is applied last and overrides them all.
  if (auto a = blockStyleText(def, "alignment")) align = blockAlignFromText(*a);
  else if (auto t = blockText(block.metadata, "textAlign")) align = blockAlignFromText(*t);
  else if (auto b = blockText(block.metadata, "sectionBodyAlignment")) align = blockAlignFromText(*b);
  if (forceAlign) align = *forceAlign;
  // A block quote stands half an inch in from both sides, without a first-line indent.
  const bool quote = exporting::isBlockQuote(block);
  // Rule margins are in inches, extraIndent and the quote's 36 are points. A letter block with a
  // one-inch left margin starts at 72 + 36 = 108 points.
  const double left = (rule && rule->leftMargin ? *rule->leftMargin : 0) * 72 + extraIndent + (quote ? 36 : 0);
  const double right = (rule && rule->rightMargin ? *rule->rightMargin : 0) * 72 + (quote ? 36 : 0);
  double indent = 0;
  // The indent is in inches here and becomes points further down, so 0.5 gives 36. The paragraph's
  // own value beats the named style's, which beats the rule's; a quote, verse or a paragraph
  // flagged as first without indent keeps zero.
  if (!quote && !blockIsVerse(block) && !blockFlag(block.metadata, "sectionBodyFirstParaNoIndent")) {
    if (auto v = blockNumber(block.metadata, "sectionBodyFirstLineIndent")) indent = *v;
    else if (auto n = blockStyleNumber(def, "indent")) indent = *n;
    else if (rule && rule->firstLineIndent) indent = *rule->firstLineIndent;
  }
  pdf::PdfTextStyle style;
  style.fontSize = size;
  style.lineSpacing = extra;
  style.color = color;
  // The named style's colour replaces the one passed in, and it holds even where the caller passed
  // none.
  if (auto c = workspace::colorFromHex(blockStyleText(def, "color"))) style.color = pdf::PdfColor::fromArgb(*c);
  const bool bold = blockStyleFlag(def, "bold") || (rule && rule->bold);
  const bool italic = blockStyleFlag(def, "italic") || (rule && rule->italic) || forceItalic;
  if (bold) style.bold = true;
  if (italic) style.italic = true;
  if (blockStyleFlag(def, "underline") || (rule && rule->underline)) style.underline = true;
  // Only text outside the spans keeps the paragraph's named-style face.
  pdf::PdfTextStyle faced = style;
  // `def` is found through `named`, so `named` cannot be null here.
  if (def) blockSetNamedFace(faced, *named, def, bold, italic);

  pdf::PdfTextSpan body;
  if (!block.spans.empty()) {
    body.style = style;
    for (const PdfSpanRun& run : pdfSpanRuns(upper, block.spans, blockIsProse(pass.preset) && !pass.theme)) {
      pdf::PdfTextStyle runStyle;
      if (!run.fromSpan) {
        // Text between the spans looks like the paragraph itself, named face included.
        runStyle = faced;
      } else if (run.namedStyleId) {
        // A style id that is not found leaves runStyle empty, so the run's words still print, with
        // no look of their own.
        if (const StyleDefinition* span = named ? named->find(*run.namedStyleId) : nullptr) {
          // All three flags are written, false included, so the span's style decides them and not
          // the paragraph's. They must be set before the face is chosen below, which reads bold
          // and italic back out of the optionals.
          runStyle.bold = blockStyleFlag(span, "bold");
          runStyle.italic = blockStyleFlag(span, "italic");
          runStyle.underline = blockStyleFlag(span, "underline");
          if (auto c = workspace::colorFromHex(blockStyleText(span, "color"))) runStyle.color = pdf::PdfColor::fromArgb(*c);
          blockSetNamedFace(runStyle, *named, span, *runStyle.bold, *runStyle.italic);
        }
      } else {
        runStyle.bold = run.bold;
        runStyle.italic = run.italic;
        runStyle.underline = run.underline;
      }
      // The run's offsets count in `upper`, the text handed to pdfSpanRuns, so each piece is cut
      // from there first and sanitized afterwards.
      body.children.emplace_back(pass.pipeline.sanitize(upper.mid(run.start, run.length)), runStyle);
    }
  } else {
    body = pdf::PdfTextSpan(clean, faced);
  }
  // Done after both branches have built the tree, so marks inside a styled run are found too, and
  // before the tree is moved into the element.
  blockRaiseNoteMarks(body, pass.notes);
  pdf::PdfRichTextOptions textOptions;
  textOptions.align = align;
  // A first-line indent indents the first line only.
  textOptions.firstLineIndent = indent * 72;
  textOptions.linePitch = blockLinePitch(pass.preset, size);
  PdfElementPtr text = std::make_shared<pdf::PdfRichText>(std::move(body), textOptions);

  if (auto kind = blockText(block.metadata, "_listItemType");
      kind && (*kind == QLatin1String("ordered") || *kind == QLatin1String("unordered"))) {
    QString marker;
    if (*kind == QLatin1String("ordered")) {
      // renderBlocks writes this index into its copy of the block; an item that arrives without
      // one is numbered 1.
      const auto index = blockNumber(block.metadata, "_listIndex");
      marker = QString::number(index ? int(*index) : 1) + QLatin1Char('.');
    } else {
      // The bullet goes through the sanitizer like other text. If it comes back changed, a hyphen
      // takes its place.
      marker = pass.pipeline.sanitize(QStringLiteral("\u2022"));
      if (marker != QStringLiteral("\u2022")) marker = QStringLiteral("-");
    }
    // The marker has a column 1.5 times the font size wide, 18 points at 12, and the text fills
    // the rest, so wrapped lines stay clear of the marker. The marker uses the paragraph's own
    // style and face.
    text = std::make_shared<pdf::PdfRow>(
        std::vector<pdf::PdfFlexChild>{
            pdf::PdfFlexChild(std::make_shared<pdf::PdfSpace>(1.5 * size, std::nullopt,
                                                              std::make_shared<pdf::PdfText>(marker, faced))),
            pdf::pdfExpanded(text)},
        pdf::PdfMainAxisAlignment::start, pdf::PdfCrossAxisAlignment::start);
  }
  // The larger of the two spaces is taken, not their sum: at 12 points and line height 1.5 a
  // rule's 6 becomes 18, while a rule's 24 stays 24.
  if (blockIsVerse(block)) {
    // A stanza: a line's space below it, and its lines kept on one page
    // where it fits one.
    after = std::max(after, size * lineHeight);
    text = std::make_shared<pdf::PdfKeepTogether>(text);
  }
  return blockSpaced(before, after, text, left, right, blockBreaks(pass.preset));
}

// Size, alignment, spacing and text all come from pdfHeadingLook. blockTextTop asks the same
// function for the space above, which keeps margin marks level with the heading's first line.
PdfElementPtr blockRenderHeading(BlockPass& pass, const ExportBlock& block, const ElementFormatRule* rule) {
  const PdfHeadingLook look = pdfHeadingLook(block, rule, pass.preset);
  pdf::PdfTextStyle style;
  style.fontSize = look.size;
  if (look.bold) style.bold = true;
  if (look.italic) style.italic = true;
  if (look.underline) style.underline = true;
  style.color = pass.headingColor;
  pdf::PdfRichTextOptions o;
  o.align = look.align;
  o.linePitch = blockLinePitch(pass.preset, look.size);
  return blockSpaced(look.spaceBefore, look.spaceAfter,
                     std::make_shared<pdf::PdfText>(pass.pipeline.sanitize(look.text), style, o), 0, 0,
                     blockBreaks(pass.preset));
}

// Empty text gives three asterisks. The space above and below is one line each: 12 points at line
// height 2 gives 24 on either side.
PdfElementPtr blockRenderSceneBreak(BlockPass& pass, const QString& text) {
  pdf::PdfTextStyle style;
  style.fontSize = pass.preset.fontSize;
  pdf::PdfRichTextOptions o;
  o.align = pdf::PdfTextAlign::center;
  o.linePitch = blockLinePitch(pass.preset, pass.preset.fontSize);
  const double space = pass.preset.lineHeight * pass.preset.fontSize;
  return blockSpaced(space, space, std::make_shared<pdf::PdfText>(text.isEmpty() ? QStringLiteral("* * *") : text, style, o),
                     0, 0, blockBreaks(pass.preset));
}

// Puts the label in bold on a line of its own and the block's text in italics beneath it. Without
// text the label stands alone.
PdfElementPtr blockRenderLabeled(BlockPass& pass, const ExportBlock& block, const ElementFormatRule* rule,
                                 const QString& label) {
  const double size = rule && rule->fontSize ? *rule->fontSize : pass.preset.fontSize;
  pdf::PdfTextStyle style;
  style.fontSize = size;
  style.lineSpacing = (pass.preset.lineHeight - 1) * size;
  style.color = pass.bodyColor;
  pdf::PdfTextStyle bold = style;
  bold.bold = true;
  pdf::PdfRichTextOptions o;
  o.linePitch = blockLinePitch(pass.preset, size);
  std::vector<pdf::PdfFlexChild> column{
      pdf::PdfFlexChild(std::make_shared<pdf::PdfText>(pass.pipeline.sanitize(label), bold, o))};
  if (!block.text.isEmpty()) {
    pdf::PdfTextStyle italic = style;
    italic.italic = true;
    // Places the text four inches from the page's left edge, whatever the margin: with a margin of
    // 1.5 the inset is 2.5 * 72 = 180 points. A margin of four inches or more gives zero, never a
    // negative inset.
    const double inset = std::max(0.0, (4 - pass.preset.marginLeft) * 72);
    column.emplace_back(
        blockSpaced(0, 0, std::make_shared<pdf::PdfText>(pass.pipeline.sanitize(block.text), italic, o), inset));
  }
  // The 12 used without a rule is repeated in blockTextTop; the two must stay equal or a revision
  // mark would miss the label's line.
  return blockSpaced(rule ? rule->spaceBefore : 12, rule ? rule->spaceAfter : 6,
                     std::make_shared<pdf::PdfColumn>(std::move(column)), 0, 0, blockBreaks(pass.preset));
}

// Picks the renderer for one block. Null means the block prints nothing, and callers must test for
// it. Passing false for `colours` drops the body colour handed to blockRenderTextBlock; headings
// and labelled blocks still take theirs from the pass.
PdfElementPtr blockRenderSingle(BlockPass& pass, const ExportBlock& block, const ElementFormatRule* rule,
                                bool colours = true) {
  const std::optional<pdf::PdfColor> body = colours ? pass.bodyColor : std::nullopt;
  switch (block.type) {
    case ExportBlockType::heading1:
    case ExportBlockType::heading2:
    case ExportBlockType::heading3: return blockRenderHeading(pass, block, rule);
    case ExportBlockType::blankLine:
      return pdf::PdfSpace::vertical(pass.preset.fontSize * pass.preset.lineHeight);
    case ExportBlockType::pageBreak:
      // Outside prose each page break is a real one. In prose that holds for section breaks alone,
      // and the others print as scene breaks.
      if (!blockIsProse(pass.preset) || exporting::isSectionPageBreak(block)) {
        return std::make_shared<pdf::PdfPageBreak>();
      }
      return blockRenderSceneBreak(pass, block.text);
    case ExportBlockType::sceneBreak: return blockRenderSceneBreak(pass, block.text);
    // Null rather than an empty element, so renderBlocks skips these before it adds a tag, a
    // margin mark or any space.
    case ExportBlockType::dualDialogueStart:
    case ExportBlockType::dualDialogueEnd:
    case ExportBlockType::inlineNote:
    case ExportBlockType::todoMarker:
    case ExportBlockType::tocMarker:
    case ExportBlockType::stanzaBreak: return nullptr;
    case ExportBlockType::atRise: return blockRenderLabeled(pass, block, rule, QStringLiteral("AT RISE:"));
    case ExportBlockType::setting: return blockRenderLabeled(pass, block, rule, QStringLiteral("SETTING:"));
    case ExportBlockType::epigraph: return blockRenderTextBlock(pass, block, rule, body, true, pdf::PdfTextAlign::center);
    case ExportBlockType::timeJump:
      return blockRenderTextBlock(pass, block, rule, body, false, pdf::PdfTextAlign::center, 0.9);
    case ExportBlockType::povMarker:
    case ExportBlockType::flashbackMarker:
      return blockRenderTextBlock(pass, block, rule, body, false, pdf::PdfTextAlign::center);
    case ExportBlockType::letterBlock: return blockRenderTextBlock(pass, block, rule, body, true, std::nullopt, 1, 36);
    // Works on a copy because the number is put in front of the text. A note whose id is missing
    // or not a number prints without one.
    case ExportBlockType::footnote: {
      // The note opens with the number its mark in the text shows.
      ExportBlock note = block;
      if (auto n = blockNumber(block.metadata, "id")) {
        const QString label = QString::number(static_cast<long long>(*n)) + QStringLiteral(". ");
        note.text = label + block.text;
        // The label was inserted at the start, so the spans must move right by its length: "3. "
        // shifts them by three. Unshifted, italics on the note's first word would fall on its
        // number.
        note.spans = exporting::adjustInlineSpans(block.spans, 0, 0, static_cast<int>(label.size()));
      }
      return blockRenderTextBlock(pass, note, rule, body, false, std::nullopt, 0.85);
    }
    default: break;
  }
  if (exporting::isTabletopBlock(block.type)) return pass.cards.renderTtrpgBlock(block, pass.preset);
  return blockRenderTextBlock(pass, block, rule, body);
}

// A block that preserves its formatting gets no rule, so renderers fall back to the preset's size
// and their own default spacing. Null is therefore a normal result that each user of the rule has
// to handle.
const ElementFormatRule* blockRuleFor(const ExportBlock& block, const WritingLayoutPreset& preset) {
  if (blockFlag(block.metadata, "preserveFormatting")) return nullptr;
  return preset.ruleFor(exporting::exportBlockTypeName(block.type));
}

// Where a block's first line starts below its element's top: the space
// before it, which the marks in the margins skip.
double blockTextTop(BlockPass& pass, const ExportBlock& block, const ElementFormatRule* rule) {
  // Has to mirror the space each renderer puts above its text, and must be given the same rule the
  // element was rendered with. A renderer whose top space changes needs the change here as well.
  switch (block.type) {
    case ExportBlockType::heading1:
    case ExportBlockType::heading2:
    case ExportBlockType::heading3: return pdfHeadingLook(block, rule, pass.preset).spaceBefore;
    case ExportBlockType::atRise:
    case ExportBlockType::setting: return rule ? rule->spaceBefore : 12;
    default: return rule && !exporting::isTabletopBlock(block.type) ? rule->spaceBefore : 0;
  }
}

// Marks in the margins beside `element`, level with its first line `top`
// below its top: `mark` makes them over a child, given how far that child
// stands in from the element's left and right. Where the space above the
// text may go at a page's top, the marks go inside it, beside the text.
PdfElementPtr blockMarked(PdfElementPtr element, double top,
                          const std::function<PdfElementPtr(PdfElementPtr, double top, double left, double right)>& mark) {
  // A mark wrapped around droppable space would stay `top` below the page's top while the text
  // moved up to it. So the padding is taken off, its child marked at height zero, and the same
  // padding put back outside; its left and right go along so the marks can still be measured from
  // the text column.
  if (const auto* pad = dynamic_cast<const pdf::PdfPadding*>(element.get());
      pad && pad->atBreaks() == pdf::PdfPaddingAtBreaks::dropped) {
    const pdf::PdfEdgeInsets p = pad->padding();
    return std::make_shared<pdf::PdfPadding>(p, mark(pad->child(), 0, p.left, p.right), pad->atBreaks());
  }
  return mark(std::move(element), top, 0, 0);
}

// `element` with `number` drawn in both margins, level with its first line.
PdfElementPtr blockWithSceneNumbers(BlockPass& pass, PdfElementPtr element, int number, double top) {
  pdf::PdfTextStyle style;
  style.fontSize = pass.preset.fontSize;
  const QString n = QString::number(number);
  // Both offsets are measured from the text column's edges, negative meaning out in the margin.
  // With a left margin of 1.5 inches the left number sits at (0.75 - 1.5) * 72 = -54 points. On a
  // page 8.5 wide with a right margin of 1, the right number ends 0.12 * 72 = 8.64 points inside
  // the column. The child's own inset is subtracted later, so an indented line's numbers do not
  // shift with it.
  const double left = (0.75 - pass.preset.marginLeft) * 72;
  const double right = (pass.preset.pageWidth - pass.preset.marginRight - 7.38) * 72;
  return blockMarked(std::move(element), top, [&](PdfElementPtr inner, double at, double inLeft, double inRight) {
    return std::make_shared<pdf::PdfStack>(
        std::vector<pdf::PdfStackChild>{
            pdf::PdfStackChild(std::move(inner)),
            pdf::PdfStackChild::at(std::make_shared<pdf::PdfText>(n, style), left - inLeft, at),
            pdf::PdfStackChild::at(std::make_shared<pdf::PdfText>(n, style), std::nullopt, at, right - inRight)},
        true);
  });
}

// The asterisk stands 18 points beyond the column's right edge. A child already inset by 72 gets
// -90, which lands at the same place on the page.
PdfElementPtr blockWithRevisionMark(BlockPass& pass, PdfElementPtr element, double top) {
  pdf::PdfTextStyle style;
  style.fontSize = pass.preset.fontSize;
  return blockMarked(std::move(element), top, [&](PdfElementPtr inner, double at, double, double inRight) {
    return std::make_shared<pdf::PdfStack>(
        std::vector<pdf::PdfStackChild>{pdf::PdfStackChild(std::move(inner)),
                                        pdf::PdfStackChild::at(std::make_shared<pdf::PdfText>(QStringLiteral("*"), style),
                                                               std::nullopt, at, -18.0 - inRight)},
        true);
  });
}

// Needs a theme; renderBlocks calls it under that condition alone. A custom ornament whose bytes
// are absent or cannot be decoded falls through to the glyph, so a break always shows as
// something.
PdfElementPtr blockDesignSceneBreak(BlockPass& pass) {
  const workspace::DesignTheme& theme = *pass.theme;
  PdfElementPtr inner;
  if (theme.sceneBreakOrnament == workspace::SceneBreakOrnament::customImage && pass.options.ornamentImageBytes) {
    auto image = pdf::PdfImage::decode(*pass.options.ornamentImageBytes);
    if (image) inner = std::make_shared<pdf::PdfImageBox>(*image, std::nullopt, theme.customOrnamentMaxHeight);
  }
  if (!inner) {
    pdf::PdfTextStyle style;
    style.fontSize = 12;
    inner = std::make_shared<pdf::PdfText>(pdfSceneBreakGlyph(theme.sceneBreakOrnament), style);
  }
  // renderBlocks passes this same top space of 12 when it puts a revision mark beside a themed
  // break.
  return blockSpaced(12, 12, std::make_shared<pdf::PdfCenter>(inner));
}

// Sets a paragraph in the theme's opening style. The caller has made sure that there is a theme,
// that its style is not plain and that the block has text, so whatever is not a drop cap here is
// the small-caps lead-in.
PdfElementPtr blockOpening(BlockPass& pass, const ExportBlock& block, const ElementFormatRule* rule) {
  const double size = rule && rule->fontSize ? *rule->fontSize : pass.preset.fontSize;
  pdf::PdfTextStyle style;
  style.fontSize = size;
  style.lineSpacing = size * (pass.preset.lineHeight - 1);
  style.color = pass.bodyColor;
  pdf::PdfRichTextOptions o;
  o.align = pdfStartAlignment(resolveAlignment(rule ? std::optional(rule->alignment) : std::nullopt), block.text);
  const QString text = pass.pipeline.sanitize(block.text);
  if (pass.theme->openingParagraphStyle == workspace::OpeningParagraphStyle::dropCap) {
    pdf::PdfTextStyle cap;
    cap.fontSize = pdfDropCapSize(int(pass.theme->dropCapLines), size, pass.preset.lineHeight);
    cap.bold = true;
    // The first letter is capitalised and stands in its own column with 4 points to its right; the
    // text after it, from the second character on, fills the column beside it.
    return std::make_shared<pdf::PdfRow>(
        std::vector<pdf::PdfFlexChild>{
            pdf::PdfFlexChild(blockSpaced(0, 0, std::make_shared<pdf::PdfText>(text.left(1).toUpper(), cap), 0, 4)),
            pdf::pdfExpanded(std::make_shared<pdf::PdfText>(text.mid(1), style, o))},
        pdf::PdfMainAxisAlignment::start, pdf::PdfCrossAxisAlignment::start);
  }
  // The first `lead` characters are set as capitals at 85 percent in bold: for 12-point text, 10.2
  // points with 0.51 of tracking. The remainder follows in the body style within the same
  // paragraph.
  const int lead = pdfSmallCapsLeadInLength(text);
  pdf::PdfTextStyle leadStyle;
  leadStyle.fontSize = 0.85 * size;
  leadStyle.bold = true;
  // Tracked lightly: a gap between letters past a tenth of their size reads
  // back from the file as a space between words ("IT W A S").
  leadStyle.letterSpacing = 0.05 * *leadStyle.fontSize;
  leadStyle.lineSpacing = style.lineSpacing;
  pdf::PdfTextSpan root(QString(), std::nullopt,
                        {pdf::PdfTextSpan(text.left(lead).toUpper(), leadStyle), pdf::PdfTextSpan(text.mid(lead), style)});
  blockRaiseNoteMarks(root, pass.notes);
  return std::make_shared<pdf::PdfRichText>(std::move(root), o);
}

// The page map reads where each node's element was painted.
void blockTagNode(pdf::PdfElement& element, const ExportBlock& block) {
  // An element that already has a tag keeps it, and a block with no source node leaves its element
  // untagged.
  if (!block.sourceNodeId.isEmpty() && element.tag().isEmpty()) {
    element.setTag(pdfNodeTag(block.sourceDocumentId, block.sourceNodeId));
  }
}

// Dual items are ruled out first, because their text sits in the two columns and not in `block`.
bool blockIsSpeechLine(const exporting::RenderItem& item) {
  return !item.isDual() && item.block &&
         (item.block->type == ExportBlockType::parenthetical || item.block->type == ExportBlockType::dialogue);
}

// The cue's look without the space around it, for "(MORE)" and the cue that
// opens the next page.
PdfElementPtr blockSpeechMark(BlockPass& pass, const ExportBlock& cue, const ElementFormatRule* rule, QString text) {
  // The rule is shared, so its spaces are zeroed on a copy, which has to live until the render
  // call returns. The mark is built as a cue with the cue's metadata, so a named style on the
  // speaker's name shapes these lines too.
  std::optional<ElementFormatRule> tight;
  if (rule) {
    tight = *rule;
    tight->spaceBefore = tight->spaceAfter = 0;
  }
  ExportBlock mark(ExportBlockType::characterName, std::move(text));
  mark.metadata = cue.metadata;
  PdfElementPtr e = blockRenderSingle(pass, mark, tight ? &*tight : nullptr);
  return e ? e : blockNothing();
}

// A cue and the lines under it (items[first] is the cue, the lines run to
// `end`), followed by the last line's space after it, which stays out of the
// speech so that no page break falls between the words and their space.
void blockRenderSpeech(BlockPass& pass, const std::vector<exporting::RenderItem>& items, std::size_t first,
                       std::size_t end, std::vector<PdfElementPtr>& out) {
  // The caller guarantees a cue at `first` and at least one line before `end`.
  const ExportBlock& cue = *items[first].block;
  const ElementFormatRule* cueRule = blockRuleFor(cue, pass.preset);
  PdfSpeechParts parts;
  parts.cue = blockRenderSingle(pass, cue, cueRule);
  if (!parts.cue) parts.cue = blockNothing();
  // The mark goes on the cue alone, so the speech can still be cut.
  if (pass.options.showRevisionMarks && pdfHasRevisionMark(cue, pass.options.currentRevisionIndex)) {
    parts.cue = blockWithRevisionMark(pass, parts.cue, blockTextTop(pass, cue, cueRule));
  }
  parts.continuedCue = blockSpeechMark(pass, cue, cueRule, continuedSpeakerName(cue.text));
  parts.more = blockSpeechMark(pass, cue, cueRule, QStringLiteral("(MORE)"));
  double after = 0;
  for (std::size_t j = first + 1; j < end; ++j) {
    const ExportBlock& block = *items[j].block;
    const ElementFormatRule* rule = blockRuleFor(block, pass.preset);
    std::optional<ElementFormatRule> last;
    // Only the last line gives up its space; the lines above keep theirs inside the speech. `last`
    // is declared outside this block because `rule` points at it through the render below.
    if (j + 1 == end && rule) {
      last = *rule;
      after = last->spaceAfter;
      last->spaceAfter = 0;
      rule = &*last;
    }
    PdfElementPtr line = blockRenderSingle(pass, block, rule);
    if (!line) continue;
    if (pass.options.showRevisionMarks && pdfHasRevisionMark(block, pass.options.currentRevisionIndex)) {
      line = blockWithRevisionMark(pass, line, blockTextTop(pass, block, rule));
    }
    parts.lines.push_back(std::move(line));
  }
  // Two lines of the speech go with its cue.
  parts.minLinesWithCue = 2 * pass.preset.fontSize * pass.preset.lineHeight;
  out.push_back(std::make_shared<PdfSpeech>(std::move(parts)));
  // Pushed as a bare PdfSpace, the shape blockKeptWithBefore looks for at the end of `out` when a
  // transition follows.
  if (after > 0) out.push_back(pdf::PdfSpace::vertical(after));
}

// A script's transition never opens a page alone: it goes over with what
// stands before it (a speech with the space below it, or an action), taking
// its last lines along. Nothing before it, or a page break, leaves it as it is.
PdfElementPtr blockKeptWithBefore(std::vector<PdfElementPtr>& out, PdfElementPtr transition) {
  // With [speech, space] at the end of `out`, two elements are taken: the result holds the speech
  // above a column of space and transition. A blank line also ends `out` with a PdfSpace and is
  // handled alike.
  const bool spaced = !out.empty() && dynamic_cast<const pdf::PdfSpace*>(out.back().get());
  const std::size_t take = spaced ? 2 : 1;
  if (out.size() < take) return transition;
  // Looked at through a plain pointer, before anything is moved, so each early return leaves `out`
  // as it was.
  const pdf::PdfElement* before = out[out.size() - take].get();
  if (dynamic_cast<const pdf::PdfPageBreak*>(before) || dynamic_cast<const pdf::PdfConditionalBreak*>(before)) {
    return transition;
  }
  // The space under a speech goes with the transition: left behind, it would
  // count as the speech's rest on the next page.
  PdfElementPtr tail = std::move(transition);
  if (spaced) {
    tail = std::make_shared<pdf::PdfColumn>(
        std::vector<pdf::PdfFlexChild>{pdf::PdfFlexChild(std::move(out.back())), pdf::PdfFlexChild(std::move(tail))},
        pdf::PdfMainAxisAlignment::start, pdf::PdfCrossAxisAlignment::stretch);
  }
  PdfElementPtr kept = std::move(out[out.size() - take]);
  // Removes the slots whose pointers were just moved from. The caller must push the returned
  // element, which now owns what they held.
  out.resize(out.size() - take);
  return std::make_shared<PdfKeepWithBefore>(std::move(kept), std::move(tail));
}

// The notes gathered so far, under a short rule, then none.
void blockFlushNotes(BlockPass& pass, std::vector<const ExportBlock*>& notes, std::vector<PdfElementPtr>& out) {
  // With no notes waiting, neither the rule nor its spacing appears, so this can be called at each
  // chapter start.
  if (notes.empty()) return;
  const WritingLayoutPreset& preset = pass.preset;
  out.push_back(pdf::PdfSpace::vertical(preset.fontSize * preset.lineHeight));
  pdf::PdfBoxDecoration rule;
  rule.fill = pass.bodyColor.value_or(pdf::PdfColor::black());
  out.push_back(std::make_shared<pdf::PdfBox>(rule, pdf::PdfEdgeInsets{}, nullptr, 72.0, 0.5));
  out.push_back(pdf::PdfSpace::vertical(0.5 * preset.fontSize));
  for (const ExportBlock* note : notes) {
    if (PdfElementPtr e = blockRenderSingle(pass, *note, blockRuleFor(*note, preset))) {
      blockTagNode(*e, *note);
      out.push_back(std::move(e));
    }
  }
  // Emptied so that the next chapter does not print these again.
  notes.clear();
}

}  // namespace

// The first style with the id wins, and null means there is none. The pointer leads into `styles`,
// so it holds while that vector is unchanged.
const StyleDefinition* PdfNamedStyles::find(const QString& id) const {
  for (const StyleDefinition& s : styles) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

QString PdfBlockPipeline::sanitize(const QString& text) const { return PdfTextSanitizer::sanitize(text, hasTtfFonts_); }

// The order of the tests in the loop matters: each special case ends in `continue`, and what
// reaches the bottom is a plain single block. `options` is written as well as read: openingPending
// may come in set from an earlier call and go out set for the next one, when a chapter opened here
// but no fitting paragraph followed.
std::vector<PdfElementPtr> PdfBlockPipeline::renderBlocks(const std::vector<ExportBlock>& blocks,
                                                         const WritingLayoutPreset& preset,
                                                         const workspace::DesignTheme* theme,
                                                         PdfRenderOptions& options) const {
  BlockPass pass{*this, preset, theme, options,
                 PdfTtrpgPipeline(hasTtfFonts_, theme ? std::optional(*theme) : std::nullopt), {}, {}, {}};
  if (theme) {
    pass.bodyColor = blockThemeColor(theme->bodyTextColorHex);
    pass.headingColor = blockThemeColor(theme->headingTextColorHex);
    // A theme that colours the body but not the headings gives headings the body's colour.
    if (!pass.headingColor) pass.headingColor = pass.bodyColor;
  }
  // A chapter's notes print at its end, wherever their definitions sit
  // among its blocks: before the next chapter's heading, or the pass's end.
  for (const ExportBlock& b : blocks) {
    if (b.type != ExportBlockType::footnote) continue;
    // Collected ahead of the main walk, because a mark stands in the text before or after its
    // definition and needs the full set to be raised. A footnote without a numeric id still
    // prints, but no mark can match it.
    if (auto n = blockNumber(b.metadata, "id")) pass.notes.insert(static_cast<int>(*n));
  }
  std::vector<const ExportBlock*> notes;
  const std::vector<exporting::RenderItem> items = exporting::groupDualDialogue(blocks);
  // Runs parallel to `items`, one entry each, empty where the item has no list number.
  const std::vector<std::optional<int>> numbers = pdfOrderedListNumbers(items);
  std::vector<PdfElementPtr> out;
  int scene = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // A cancelled pass returns what it has so far, with the waiting notes added; the caller has to
    // look at the token itself to know that the result is partial.
    if (options.cancel && options.cancel->isCancelled()) break;
    const exporting::RenderItem& item = items[i];
    if (!item.isDual() && item.block->type == ExportBlockType::footnote) {
      // The pointer leads into `items`, which stays unchanged until the last flush below.
      notes.push_back(&*item.block);
      continue;
    }
    if (item.isDual()) {
      auto column = [&](const std::vector<ExportBlock>& list) {
        std::vector<pdf::PdfFlexChild> children;
        for (const ExportBlock& b : list) {
          // The page-wide cue and dialogue indents would squeeze a half-width
          // column to a word or a letter a line.
          std::optional<ElementFormatRule> narrow;
          if (const ElementFormatRule* rule = preset.ruleFor(exporting::exportBlockTypeName(b.type))) {
            narrow = *rule;
            narrow->leftMargin = narrow->rightMargin = narrow->firstLineIndent = std::nullopt;
          }
          // Each cue stands centred over its own column.
          if (b.type == ExportBlockType::characterName) {
            // Without a rule in the preset a default one is made, just to carry the centring.
            if (!narrow) narrow.emplace();
            narrow->alignment = exporting::PresetTextAlignment::center;
          }
          // Rendered without the body colour, and a block that prints nothing becomes a zero-size
          // child.
          PdfElementPtr e = blockRenderSingle(pass, b, narrow ? &*narrow : nullptr, false);
          children.emplace_back(e ? e : blockNothing());
        }
        return std::make_shared<pdf::PdfColumn>(std::move(children));
      };
      const double space = 0.5 * preset.fontSize * preset.lineHeight;
      out.push_back(blockSpaced(space, space,
                                std::make_shared<pdf::PdfRow>(
                                    std::vector<pdf::PdfFlexChild>{pdf::pdfExpanded(column(*item.leftColumn)),
                                                                   pdf::PdfFlexChild(pdf::PdfSpace::horizontal(12)),
                                                                   pdf::pdfExpanded(column(*item.rightColumn))},
                                    pdf::PdfMainAxisAlignment::start, pdf::PdfCrossAxisAlignment::start)));
      continue;
    }
    if (blockIsScript(preset) && item.block->type == ExportBlockType::characterName) {
      // Takes in the dialogue and parentheticals that directly follow the cue. A cue with none of
      // them falls through and is set as an ordinary block.
      std::size_t end = i + 1;
      while (end < items.size() && blockIsSpeechLine(items[end])) ++end;
      if (end > i + 1) {
        blockRenderSpeech(pass, items, i, end, out);
        // Stops one short because the loop adds one: a cue at 4 with lines at 5 and 6 gives end 7,
        // sets i to 6, and the walk goes on at 7.
        i = end - 1;
        continue;
      }
    }
    // Copied because the list number is written into its metadata below, and `items` is const.
    ExportBlock block = *item.block;
    const ElementFormatRule* rule = blockRuleFor(block, preset);
    std::optional<ElementFormatRule> inRun;
    // Lyric lines in a row stand tight and the last one keeps the space: with 12 after, three
    // lines get 0, 0 and 12. `inRun` sits outside the condition so that `rule` stays valid to the
    // end of the step.
    if (rule && block.type == ExportBlockType::lyric && i + 1 < items.size() && !items[i + 1].isDual() &&
        items[i + 1].block->type == ExportBlockType::lyric) {
      inRun = *rule;
      inRun->spaceAfter = 0;
      rule = &*inRun;
    }
    if (numbers[i]) block.metadata["_listIndex"] = *numbers[i];
    // A section's first-level heading opens a chapter. The finished chapter's notes are flushed
    // now, before the heading itself is pushed.
    if (block.type == ExportBlockType::heading1 && block.metadata.is_object() && block.metadata.contains("sectionType")) {
      options.openingPending = true;
      blockFlushNotes(pass, notes, out);
    }
    const bool sceneBreakLike = blockIsSceneBreakLike(block, preset);
    if (sceneBreakLike && theme && theme->applyOpeningStyleAfterSceneBreak) options.openingPending = true;

    if (block.type == ExportBlockType::sceneHeading && options.includeSceneNumbers) {
      // The number goes up in both branches, so a heading that prints nothing still uses one and
      // later scenes keep their count.
      if (PdfElementPtr e = blockRenderSingle(pass, block, rule)) out.push_back(blockWithSceneNumbers(pass, e, ++scene, blockTextTop(pass, block, rule)));
      else ++scene;
      continue;
    }
    // An empty paragraph does not use up the pending opening; it waits for the first paragraph
    // with text.
    if (options.openingPending && block.type == ExportBlockType::paragraph && !block.text.isEmpty() && theme &&
        theme->openingParagraphStyle != workspace::OpeningParagraphStyle::plain && !blockIsVerse(block)) {
      out.push_back(blockOpening(pass, block, rule));
      blockTagNode(*out.back(), block);
      options.openingPending = false;
      continue;
    }
    if (blockIsVerse(block)) options.openingPending = false;  // a poem opens on its own lines
    // The theme's ornament replaces the break's own text; without a theme the text or the
    // asterisks print.
    PdfElementPtr element = theme && sceneBreakLike ? blockDesignSceneBreak(pass) : blockRenderSingle(pass, block, rule);
    if (!element) continue;
    if (options.showRevisionMarks && pdfHasRevisionMark(block, options.currentRevisionIndex)) {
      element = blockWithRevisionMark(pass, element, sceneBreakLike && theme ? 12 : blockTextTop(pass, block, rule));
    }
    // Added after the null test, so a card that prints nothing leaves no break or gap behind. At
    // 12 points the conditional break is given 96 points and the space is 6.
    if (exporting::isTabletopBlock(block.type)) {
      out.push_back(std::make_shared<pdf::PdfConditionalBreak>(8 * preset.fontSize));
      out.push_back(pdf::PdfSpace::vertical(0.5 * preset.fontSize));
    }
    blockTagNode(*element, block);
    // Tagged first, so the tag sits on the transition's own element. The wrapper made here also
    // holds the block before it, which carries a tag of its own.
    if (blockIsScript(preset) && block.type == ExportBlockType::transition) element = blockKeptWithBefore(out, element);
    out.push_back(element);
  }
  // The last chapter has no heading after it to trigger the flush.
  blockFlushNotes(pass, notes, out);
  return out;
}

}  // namespace tellwick::export_pdf
