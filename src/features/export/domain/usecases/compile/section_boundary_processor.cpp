/*
 * Goes through the documents and their blocks side by side, using the counts to tell which blocks
 * belong to which document, and puts page breaks, titles and separators between them as the rule
 * of each section type says. The types are worked out first for all documents, since a document
 * without a type takes it from its parent. A heading that repeats the printed title is dropped,
 * and the rule's body settings go into the metadata of the text blocks. The running numbers, the
 * outline levels and the state of the last page carry over from one document to the next, so the
 * documents must come in manuscript order.
 */
#include "features/export/domain/usecases/compile/section_boundary_processor.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tellwick::exporting {

using binder::SectionType;

SectionType compileSectionType(const binder::DocumentEntity& document, std::optional<SectionType> parent) {
  const std::optional<std::string> name = document.sectionType();
  if (name) {
    if (const auto stored = binder::sectionTypeFromString(std::string_view(*name))) return *stored;
  }
  // Without a type of its own, the binder's shape tells: a compiled folder is
  // a chapter (its title the chapter's, wherever it sits), a document
  // directly under a compiled chapter one of its scenes, any other a chapter.
  if (document.isFolder) return SectionType::chapter;
  if (parent && *parent != SectionType::part) return SectionType::scene;
  return SectionType::chapter;
}

// A parent has to stand before its children in the list. One that comes later or is absent counts
// as no parent, and a plain document under it becomes a chapter instead of a scene.
std::vector<SectionType> compileSectionTypes(const std::vector<binder::DocumentEntity>& documents) {
  std::vector<SectionType> types;
  types.reserve(documents.size());
  std::unordered_map<std::string_view, std::size_t> positions;
  positions.reserve(documents.size());
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const binder::DocumentEntity& d = documents[i];
    std::optional<SectionType> parent;
    if (d.parentId) {
      const auto found = positions.find(*d.parentId);
      if (found != positions.end()) parent = types[found->second];
    }
    types.push_back(compileSectionType(d, parent));
    positions.emplace(d.id, i);
  }
  return types;
}

bool isHeadingBlock(ExportBlockType type) {
  return type == ExportBlockType::heading1 || type == ExportBlockType::heading2 || type == ExportBlockType::heading3;
}

// 42 gives "Forty-Two" and 40 gives "Forty". Numbers outside 1 to 99 are written in digits.
QString SectionBoundaryProcessor::numberToWord(int n) {
  if (n < 1 || n > 99) return QString::number(n);
  static const char* const ones[] = {"",        "One",     "Two",       "Three",    "Four",
                                     "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                     "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                     "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
  static const char* const tens[] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
  if (n < 20) return QLatin1String(ones[n]);
  QString word = QLatin1String(tens[n / 10]);
  if (n % 10 != 0) word += QLatin1Char('-') + QLatin1String(ones[n % 10]);
  return word;
}

namespace {

QString sectionNumberText(int n, NumberingScheme scheme) {
  switch (scheme) {
    case NumberingScheme::numeric: return QString::number(n);
    case NumberingScheme::roman: return toRoman(n);
    case NumberingScheme::spelledOut: return SectionBoundaryProcessor::numberToWord(n);
    case NumberingScheme::none: break;
  }
  return {};
}

// An unset value writes no key at all. So a rule that sets nothing gives an empty object, which
// process takes as a sign to leave the text blocks alone.
void sectionPutText(Json& json, const char* key, const std::optional<QString>& value) {
  if (value) json[key] = value->toStdString();
}

void sectionPutNumber(Json& json, const char* key, const std::optional<double>& value) {
  if (value) json[key] = *value;
}

// Pages a book gives a page of their own: what follows them starts a new one.
bool sectionStandsAlone(SectionType type) {
  return type == SectionType::halfTitle || type == SectionType::titlePage || type == SectionType::copyrightPage ||
         type == SectionType::dedication || type == SectionType::epigraph;
}

// The section type in the metadata is what process puts on the titles it prints. A heading without
// it does not count as one.
bool sectionIsTitleBlock(const ExportBlock& block) {
  return block.type == ExportBlockType::heading1 && block.metadata.is_object() && block.metadata.contains("sectionType");
}

// A title that already opens with the heading's label and number ("Chapter 1:
// Coming Home" under "Chapter 1: ") is not numbered again: that printed it
// twice. The number must end where the title's word ends ("Chapter 1" is not
// "Chapter 12" nor "Chapter Twenty" of "Chapter Twenty-One").
bool titleCarriesNumber(const QString& title, const QString& label, const QString& numberText) {
  const QString lead = label.trimmed();
  // Without a label or a number there is nothing to compare, and a bare prefix match would take
  // the wrong titles for numbered ones.
  if (lead.isEmpty() || numberText.isEmpty()) return false;
  const QString expected = lead + QLatin1Char(' ') + numberText;
  const QString text = title.trimmed();
  if (!text.startsWith(expected, Qt::CaseInsensitive)) return false;
  if (text.size() == expected.size()) return true;
  const QChar next = text.at(expected.size());
  return !next.isLetterOrNumber() && next != QLatin1Char('-');
}

// The same number written in any of the schemes ("Chapter Two" under
// numeric numbering) is the title's own number too.
bool titleCarriesNumberInAnyForm(const QString& title, const QString& label, int number, const QString& numberText) {
  if (titleCarriesNumber(title, label, numberText)) return true;
  if (number < 1) return false;
  for (const NumberingScheme scheme : {NumberingScheme::numeric, NumberingScheme::spelledOut, NumberingScheme::roman}) {
    if (titleCarriesNumber(title, label, sectionNumberText(number, scheme))) return true;
  }
  return false;
}

}  // namespace

// With neither prefix nor suffix set, the type's label is used: label "Chapter", number 1 and
// "Coming Home" give "Chapter 1: Coming Home". With prefix "Part ", suffix "." and roman
// numbering, number 2 and "Homecoming" give "Part II. Homecoming". A title that already carries
// its number comes back unchanged in both cases.
QString SectionBoundaryProcessor::formatTitle(const QString& title, SectionType type, int number,
                                              NumberingScheme scheme, const SectionFormatRule& rule) {
  const QString numberText = sectionNumberText(number, scheme);
  if (!rule.titlePrefix && !rule.titleSuffix) {
    if (scheme == NumberingScheme::none) return title;
    const QString label = QString::fromStdString(binder::sectionTypeLabel(type));
    if (titleCarriesNumberInAnyForm(title, label, number, numberText)) return title;
    return label + QLatin1Char(' ') + numberText + QStringLiteral(": ") + title;
  }
  if (titleCarriesNumberInAnyForm(title, rule.titlePrefix.value_or(QString()), number, numberText)) return title;
  QString built = rule.titlePrefix.value_or(QString()) + numberText + rule.titleSuffix.value_or(QString());
  // A suffix that ends in a space, such as ": ", does not get a second one.
  if (!built.isEmpty() && !built.endsWith(QLatin1Char(' '))) built += QLatin1Char(' ');
  return built + title;
}

bool SectionBoundaryProcessor::titlesMatch(const QString& documentTitle, const QString& headingText) {
  const QString title = documentTitle.trimmed().toLower();
  const QString heading = headingText.trimmed().toLower();
  if (title.isEmpty() || heading.isEmpty()) return false;
  if (title == heading) return true;
  // A heading that holds the title among other words also matches, as "Chapter 1: Arrival" does
  // for "Arrival". Titles of one or two letters must be equal, or "It" would be found inside
  // "Spirit". A heading that is only a part of the title does not match.
  return title.size() >= 3 && heading.contains(title);
}

Json SectionBoundaryProcessor::titleMetadata(const SectionFormatRule& rule) {
  Json json = Json::object();
  sectionPutText(json, "sectionTitleFontFamily", rule.titleFontFamily);
  sectionPutNumber(json, "sectionTitleFontSize", rule.titleFontSize);
  sectionPutText(json, "sectionTitleFontWeight", rule.titleFontWeight);
  sectionPutText(json, "sectionTitleAlignment", rule.titleAlignment);
  if (rule.titleCase) json["sectionTitleCase"] = titleCaseName(*rule.titleCase).toStdString();
  sectionPutNumber(json, "sectionTitleSpaceAfter", rule.titleSpaceAfter);
  return json;
}

// The first-paragraph setting is not written here, because it belongs on a single block. process
// adds that one itself.
Json SectionBoundaryProcessor::bodyMetadata(const SectionFormatRule& rule) {
  Json json = Json::object();
  sectionPutText(json, "sectionBodyFontFamily", rule.bodyFontFamily);
  sectionPutNumber(json, "sectionBodyFontSize", rule.bodyFontSize);
  sectionPutNumber(json, "sectionBodyLineHeight", rule.bodyLineHeight);
  sectionPutText(json, "sectionBodyAlignment", rule.bodyAlignment);
  sectionPutNumber(json, "sectionBodyFirstLineIndent", rule.bodyFirstLineIndent);
  return json;
}

SectionedBlocks SectionBoundaryProcessor::process(const std::vector<ExportBlock>& blocks,
                                                  const std::vector<int>& counts,
                                                  const std::vector<binder::DocumentEntity>& documents,
                                                  const std::map<QString, SectionFormatRule>& rules) const {
  SectionedBlocks out;
  // Without one count for each document the blocks cannot be shared out, so they go back unchanged
  // and with no boundaries.
  if (documents.empty() || counts.size() != documents.size()) {
    out.blocks = blocks;
    return out;
  }
  out.blocks.reserve(blocks.size() + documents.size() * 2);
  std::size_t position = 0;
  bool firstSection = true;
  bool ownPageEnded = false;
  std::map<SectionType, int> numbers;
  const std::vector<SectionType> types = compileSectionTypes(documents);
  // Each document's parent and the outline level of its title (0 when it
  // printed none): a title under a titled act sits one level deeper.
  std::map<std::string, std::pair<std::optional<std::string>, int>> outline;
  // Looks up through the ancestors for the nearest one that printed a title. In an act of level 1,
  // a scene under an untitled folder gets level 2, since the folder's 0 is passed over. An
  // ancestor not met so far ends the search, and the level is 1.
  const auto levelUnder = [&outline](std::optional<std::string> parent) {
    while (parent) {
      const auto it = outline.find(*parent);
      if (it == outline.end()) break;
      if (it->second.second > 0) return it->second.second + 1;
      parent = it->second.first;
    }
    return 1;
  };

  for (std::size_t d = 0; d < documents.size(); ++d) {
    const binder::DocumentEntity& document = documents[d];
    const QString title = QString::fromStdString(document.title);
    const std::size_t count = static_cast<std::size_t>(std::max(0, counts[d]));
    // An empty document still gets a boundary, so the boundaries stay one per document. It takes
    // no number and leaves the page state as it is. A folder without text goes on, because its
    // title may have to be printed.
    if (count == 0 && !document.isFolder) {
      out.boundaries.push_back({0, title});
      continue;
    }
    const SectionType type = types[d];
    const auto stored = rules.find(QString::fromStdString(binder::sectionTypeName(type)));
    const SectionFormatRule& rule = stored != rules.end() ? stored->second : defaultSectionRule(type);
    // Counted for each section type through the whole book: chapters do not start again at 1 under
    // a new part. An untitled section uses up a number too.
    const int number = ++numbers[type];
    const std::size_t startSize = out.blocks.size();

    // The page after a stand-alone one breaks even if its own rule asks for no break. The first
    // section never does, which avoids an empty page at the front.
    const bool breaksPage = !firstSection && (rule.pageBreakBefore || ownPageEnded);
    if (breaksPage) out.blocks.push_back(sectionPageBreakBlock());
    const bool titled = rule.includeTitle && !title.isEmpty();
    const int level = titled ? levelUnder(document.parentId) : 0;
    // Untitled documents are entered as well, with level 0, so that levelUnder can go past them to
    // a titled ancestor.
    outline[document.id] = {document.parentId, level};
    if (titled) {
      Json metadata = Json::object();
      metadata["sectionType"] = binder::sectionTypeName(type);
      metadata["chapterIndex"] = number;
      if (level > 1) metadata["outlineLevel"] = level;
      metadata.update(titleMetadata(rule));
      out.blocks.emplace_back(ExportBlockType::heading1, formatTitle(title, type, number, rule.numberingScheme, rule),
                              std::move(metadata));
    }
    // Holds a usable index only when a title was just pushed. It is read only while checkingTitle
    // is set, which needs the same condition.
    const std::size_t titleAt = out.blocks.size() - 1;
    // A separator never opens a page or sits right under a chapter's title
    // (the first scene of a chapter folder).
    const bool atSectionTop = breaksPage || (!titled && !out.blocks.empty() && sectionIsTitleBlock(out.blocks.back()));
    if (!rule.separatorText.isEmpty() && !firstSection && !atSectionTop) {
      Json metadata = Json::object();
      sectionPutNumber(metadata, "sectionSeparatorSpaceBefore", rule.separatorSpaceBefore);
      sectionPutNumber(metadata, "sectionSeparatorSpaceAfter", rule.separatorSpaceAfter);
      out.blocks.emplace_back(ExportBlockType::sceneBreak, rule.separatorText, std::move(metadata));
    }

    const Json body = bodyMetadata(rule);
    const bool markFirstParagraph = !body.empty() && rule.bodyFirstParaNoIndent.value_or(false);
    bool firstParagraph = true;
    bool checkingTitle = titled;
    // Blank lines before the first real block wait here until it is known whether that block is
    // the repeated title.
    std::vector<ExportBlock> heldBlanks;
    // Keeps the loop inside the list when the counts add up to more blocks than there are.
    const std::size_t end = std::min(blocks.size(), position + count);
    for (std::size_t i = std::min(position, blocks.size()); i < end; ++i) {
      const ExportBlock& block = blocks[i];
      if (checkingTitle) {
        if (block.type == ExportBlockType::blankLine) {
          heldBlanks.push_back(block);
          continue;
        }
        checkingTitle = false;
        // Only the first block that is not blank is tested, so a later heading with the same words
        // stays. For the title "Arrival", a blank line, the heading "Arrival" and a paragraph come
        // out as the printed title and the paragraph.
        if (isHeadingBlock(block.type) && titlesMatch(title, block.text)) {
          // The title stands for the heading it replaces: a hand-laid page
          // anchored at that heading is placed at the title.
          out.blocks[titleAt].sourceNodeId = block.sourceNodeId;
          // The blank lines above the dropped heading go with it, or they would leave a gap under
          // the title.
          heldBlanks.clear();
          continue;
        }
        for (ExportBlock& blank : heldBlanks) out.blocks.push_back(std::move(blank));
        heldBlanks.clear();
      }
      const bool bodyBlock = block.type == ExportBlockType::paragraph || block.type == ExportBlockType::action ||
                             block.type == ExportBlockType::dialogue;
      if (!body.empty() && bodyBlock) {
        Json metadata = block.metadata.is_object() ? block.metadata : Json::object();
        // The rule's values win over equal keys that the block already had, and its other keys
        // stay.
        metadata.update(body);
        if (markFirstParagraph && firstParagraph) metadata["sectionBodyFirstParaNoIndent"] = true;
        firstParagraph = false;
        out.blocks.emplace_back(block.type, block.text, std::move(metadata), block.characterName, block.spans);
        // The block is built anew from its parts, and the constructor call does not take the
        // source node, so it has to be carried over here.
        out.blocks.back().sourceNodeId = block.sourceNodeId;
      } else {
        out.blocks.push_back(block);
      }
    }
    // Blank lines are still held here when the document had nothing else, and they are kept.
    for (ExportBlock& blank : heldBlanks) out.blocks.push_back(std::move(blank));

    // The count takes in the page break, the title and the separator, not just the document's own
    // blocks. Adding up the counts therefore gives the place of each document in the output.
    out.boundaries.push_back({static_cast<int>(out.blocks.size() - startSize), title});
    position += count;
    firstSection = false;
    ownPageEnded = sectionStandsAlone(type);
  }
  // Blocks beyond the sum of the counts are kept at the end, without a rule and outside the
  // boundaries.
  for (std::size_t i = position; i < blocks.size(); ++i) out.blocks.push_back(blocks[i]);
  return out;
}

}  // namespace tellwick::exporting
