/*
 * Decides how export blocks look before anything is drawn, through free functions that keep no
 * state between calls. A heading takes its size, spacing, alignment and case from its format rule,
 * or from fixed defaults without one, and the block's own metadata can override the case. List
 * numbers are worked out over the whole item list at once, because an item's number depends on
 * what stands before it and on what follows a plain block. Inline spans become runs that cover the
 * text from left to right without gaps or overlaps.
 */
#include "features/export/domain/usecases/pdf/pdf_block_rules.h"

#include <algorithm>
#include <cmath>

#include "brava_editor/core/text_tools.h"
#include "platform/json/json.h"

namespace tellwick::export_pdf {

using exporting::ExportBlock;
using exporting::ExportBlockType;

pdf::PdfTextAlign resolveAlignment(std::optional<exporting::PresetTextAlignment> alignment) {
  if (!alignment) return pdf::PdfTextAlign::left;
  switch (*alignment) {
    case exporting::PresetTextAlignment::center: return pdf::PdfTextAlign::center;
    case exporting::PresetTextAlignment::right: return pdf::PdfTextAlign::right;
    case exporting::PresetTextAlignment::justify: return pdf::PdfTextAlign::justify;
    case exporting::PresetTextAlignment::left: break;
  }
  return pdf::PdfTextAlign::left;
}

pdf::PdfTextAlign pdfStartAlignment(pdf::PdfTextAlign align, const QString& text) {
  // Only left stands for the start of the line; center, right and justify are kept whatever
  // direction the text reads.
  if (align != pdf::PdfTextAlign::left) return align;
  return editor::getParagraphDirection(text) == editor::TextDirection::rtl ? pdf::PdfTextAlign::right : align;
}

QString pdfApplyTitleCase(const QString& text) {
  static const QStringList small = {"the", "a",  "an", "and", "but", "or", "nor", "for", "yet",
                                    "so",  "in", "on", "at",  "to",  "of", "by",  "is"};
  QStringList words = text.split(QLatin1Char(' '));
  for (int i = 0; i < words.size(); ++i) {
    QString w = words[i].toLower();
    // The index test capitalises a small word that opens the text: "THE LORD OF THE RINGS" becomes
    // "The Lord of the Rings". Double spaces give empty entries, which stay empty so that the join
    // restores the same spacing.
    if (!w.isEmpty() && !(i > 0 && small.contains(w))) w = w.left(1).toUpper() + w.mid(1);
    words[i] = w;
  }
  return words.join(QLatin1Char(' '));
}

PdfHeadingLook pdfHeadingLook(const ExportBlock& block, const exporting::ElementFormatRule* rule,
                              const exporting::WritingLayoutPreset& preset) {
  // The level factor applies to a rule's size as well as the preset's: a rule size of 12 gives
  // 21.6 for heading1, 16.8 for heading2 and 14.4 for anything else.
  const double base = rule && rule->fontSize ? *rule->fontSize : preset.fontSize;
  const double factor = block.type == ExportBlockType::heading1 ? 1.8 : block.type == ExportBlockType::heading2 ? 1.4 : 1.2;
  PdfHeadingLook look{base * factor,
                      rule ? rule->spaceBefore : 24,
                      rule ? rule->spaceAfter : 12,
                      !rule || rule->bold,
                      rule && rule->italic,
                      rule && rule->underline,
                      pdfStartAlignment(resolveAlignment(rule ? std::optional(rule->alignment) : std::nullopt),
                                        block.text),
                      block.text};
  // The metadata key wins by being present at all: an unknown or non-string value leaves the text
  // as it is and still keeps the rule's allCaps from applying.
  const auto caseIt = block.metadata.is_object() ? block.metadata.find("sectionTitleCase") : block.metadata.end();
  if (block.metadata.is_object() && caseIt != block.metadata.end()) {
    const std::string c = caseIt->is_string() ? caseIt->get<std::string>() : std::string();
    if (c == "uppercase") look.text = look.text.toUpper();
    else if (c == "lowercase") look.text = look.text.toLower();
    else if (c == "titleCase") look.text = pdfApplyTitleCase(look.text);
  } else if (rule && rule->allCaps) {
    look.text = look.text.toUpper();
  }
  return look;
}

namespace {

// "ordered", "unordered", or empty for a block that is not a list item.
std::string blockRulesListKind(const exporting::RenderItem& item) {
  // Any other kind counts as a plain block to the numbering, so it can stand between ordered items
  // without ending their count.
  if (item.isDual() || !item.block || !item.block->metadata.is_object()) return {};
  auto it = item.block->metadata.find("_listItemType");
  if (it == item.block->metadata.end() || !it->is_string()) return {};
  const std::string kind = it->get<std::string>();
  return kind == "ordered" || kind == "unordered" ? kind : std::string();
}

}  // namespace

std::vector<std::optional<int>> pdfOrderedListNumbers(const std::vector<exporting::RenderItem>& items) {
  std::vector<std::optional<int>> out(items.size());
  int counter = 0;
  // Ordered, plain, ordered gives 1, none, 2. Ordered, plain, unordered, ordered gives 1, none,
  // none, 1, because the look-ahead from the plain block meets the unordered item first.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].isDual()) {
      counter = 0;
      continue;
    }
    const std::string kind = blockRulesListKind(items[i]);
    if (kind == "ordered") {
      out[i] = ++counter;
    } else if (kind == "unordered") {
      counter = 0;
    } else if (counter > 0) {
      // A plain block inside an ordered list keeps the count only when the
      // next list item met is ordered, with nothing but plain blocks between.
      bool keep = false;
      // Meeting a dual pair or running out of items leaves keep false, so ordered items that
      // resume after a pair start again at 1.
      for (std::size_t k = i + 1; k < items.size(); ++k) {
        if (items[k].isDual()) break;
        const std::string next = blockRulesListKind(items[k]);
        if (next.empty()) continue;
        keep = next == "ordered";
        break;
      }
      if (!keep) counter = 0;
    }
  }
  return out;
}

bool pdfHasRevisionMark(const ExportBlock& block, int currentRevisionIndex) {
  if (!block.metadata.is_object()) return false;
  auto it = block.metadata.find("revisionIndex");
  if (it == block.metadata.end() || !it->is_number()) return false;
  // The fraction is cut off before the comparison: 1.9 counts as 1 and is not marked when the
  // current revision is 2.
  const double value = it->is_number_integer() ? double(it->get<long long>()) : std::trunc(it->get<double>());
  return value >= currentRevisionIndex;
}

std::vector<PdfSpanRun> pdfSpanRuns(const QString& text, const std::vector<exporting::InlineSpan>& spans, bool prose) {
  std::vector<PdfSpanRun> runs;
  const int n = int(text.size());
  int cursor = 0;
  // Spans are taken in the order given and are not sorted here, so one that starts early but comes
  // late in the list is cut or skipped.
  for (const exporting::InlineSpan& span : spans) {
    int start = std::clamp(span.start, 0, n);
    const int end = std::clamp(span.end, 0, n);
    if (end < start || end <= cursor) continue;
    // The earlier span keeps the shared part of an overlap. In a text of 10, bold 0 to 5 followed
    // by underline 3 to 8 gives bold 0 to 5, underline 5 to 8 and plain 8 to 10.
    start = std::max(start, cursor);
    if (start > cursor) runs.push_back({cursor, start - cursor, {}, {}, {}, {}});
    PdfSpanRun run{start, end - start, {}, {}, {}, {}, true};
    switch (span.style) {
      case exporting::InlineStyle::bold: run.bold = true; break;
      case exporting::InlineStyle::italic:
        if (prose) run.underline = true;
        else run.italic = true;
        break;
      case exporting::InlineStyle::underline: run.underline = true; break;
      case exporting::InlineStyle::namedStyle:
        if (span.styleId) run.namedStyleId = span.styleId;
        break;
      // These two change no style, but their run still carries fromSpan, which tells it apart from
      // the text between spans.
      case exporting::InlineStyle::strikethrough:
      case exporting::InlineStyle::annotation: break;
    }
    // An empty span beyond the cursor adds no run of its own yet still splits the plain text: 4 to
    // 4 in a text of 10 leaves runs 0 to 4 and 4 to 10.
    if (end > start) runs.push_back(run);
    cursor = end;
  }
  if (cursor < n) runs.push_back({cursor, n - cursor, {}, {}, {}, {}});
  return runs;
}

int pdfSmallCapsLeadInLength(const QString& text) {
  const QStringList words = text.split(QLatin1Char(' '));
  int count = 0;
  int used = 0;
  for (const QString& w : words) {
    // Both limits are tested before a word is added, so the word that crosses 30 characters is
    // still counted whole. "It was a dark and stormy night" stops after five words, at 17
    // characters with the spaces between them.
    if (used >= 5 || count >= 30) break;
    count += int(w.size()) + (used > 0 ? 1 : 0);
    ++used;
  }
  return std::min(count, int(text.size()));
}

QString pdfSceneBreakGlyph(workspace::SceneBreakOrnament ornament) {
  using O = workspace::SceneBreakOrnament;
  switch (ornament) {
    case O::threeAsterisks: return QStringLiteral("* * *");
    case O::centeredRule: return QStringLiteral("\u2014\u2014\u2014");
    // The only empty result: a break that shows no glyph, unlike the asterisks that stand in for a
    // custom image.
    case O::blankLine: return QString();
    case O::fleuron: return QStringLiteral("\u2767");
    case O::fourDiamond: return QStringLiteral("\u25C6");
    case O::asterism: return QStringLiteral("\u2042");
    case O::starFour: return QStringLiteral("\u2726");
    case O::florette: return QStringLiteral("\u273F");
    case O::snowflake: return QStringLiteral("\u2756");
    case O::reference: return QStringLiteral("\u203B");
    case O::asterisk8: return QStringLiteral("\u273D");
    case O::diamondOpen: return QStringLiteral("\u25C8");
    case O::customImage: break;
  }
  return QStringLiteral("* * *");
}

}  // namespace tellwick::export_pdf
