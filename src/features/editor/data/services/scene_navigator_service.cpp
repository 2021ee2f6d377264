/*
 * Walks the document once from top to bottom with a running count of estimated lines, and turns
 * each heading it meets into an entry whose page comes from the count so far. Prose and screenplay
 * have separate walks, each with its own heading test and spacing, but both use the same trimming
 * and rounding-up line count. Lines are estimated from character counts, not from the layout on
 * screen.
 */
#include "features/editor/data/services/scene_navigator_service.h"

#include <QHash>
#include <charconv>

#include "brava_editor/core/document.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/task_node.h"
#include "features/export/domain/entities/export_block.h"

namespace tellwick::editing {

namespace {

using exporting::ExportBlockType;

constexpr double kSceneNavigatorLinesPerPage = 55.0;
constexpr int kSceneNavigatorProseLineWidth = 62;

// Rounds up: 63 characters at 62 per line give (63 + 61) / 62 = 2. Empty text still takes one
// line, as a blank paragraph does on a page. perLine must be above zero.
int sceneNavigatorLineCount(int length, int perLine) {
  if (length == 0) return 1;
  return (length + perLine - 1) / perLine;
}

QString sceneNavigatorTrimmedText(const editor::TextNode& node) { return node.text().textWithPlaceholders().trimmed(); }

// The cast gives null for a missing attribution or one of another class, and the paragraph then
// counts as body text, as does one with any other block name.
std::optional<SceneEntryType> sceneNavigatorHeadingKind(const editor::ParagraphNode& node) {
  const auto* attribution = node.getMetadataValue(QStringLiteral("blockType")).asAttribution();
  const auto* named = dynamic_cast<const NamedTextAttribution*>(attribution);
  if (named == nullptr) return std::nullopt;
  if (named->name() == QLatin1String("header1")) return SceneEntryType::h1;
  if (named->name() == QLatin1String("header2")) return SceneEntryType::h2;
  if (named->name() == QLatin1String("header3")) return SceneEntryType::h3;
  return std::nullopt;
}

// Narrower blocks take more lines for the same text: 100 characters are 3 lines of dialogue, 4 of
// parenthetical and 2 of action, which falls to the default.
int sceneNavigatorCharsPerLine(ExportBlockType kind) {
  switch (kind) {
    case ExportBlockType::characterName:
    case ExportBlockType::dialogue:
    case ExportBlockType::transition:
      return 35;
    case ExportBlockType::parenthetical:
      return 25;
    default:
      return kSceneNavigatorProseLineWidth;
  }
}

// Spacing charged on top of a block's own text lines; kinds not listed, such as action and
// dialogue, add none.
int sceneNavigatorBlankLines(ExportBlockType kind) {
  switch (kind) {
    case ExportBlockType::sceneHeading:
    case ExportBlockType::transition:
    case ExportBlockType::actBreak:
    case ExportBlockType::endOfAct:
      return 3;
    case ExportBlockType::characterName:
    case ExportBlockType::centered:
      return 1;
    default:
      return 0;
  }
}

// Dart's form of a real: the shortest text that reads back, with ".0" when whole.
QString sceneNavigatorRealText(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  QString text = QString::fromLatin1(buffer, static_cast<int>(end - buffer));
  // A whole number such as 3 comes out as "3" and becomes "3.0"; text with an exponent is left
  // alone, since ".0" after it would not be a number.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text;
}

}  // namespace

QString toString(SceneEntryType type) {
  switch (type) {
    case SceneEntryType::h1:
      return QStringLiteral("SceneEntryType.h1");
    case SceneEntryType::h2:
      return QStringLiteral("SceneEntryType.h2");
    case SceneEntryType::h3:
      return QStringLiteral("SceneEntryType.h3");
    case SceneEntryType::sceneHeading:
      return QStringLiteral("SceneEntryType.sceneHeading");
  }
  return {};
}

std::size_t SceneEntry::hash() const {
  // Covers the fields that == compares, so equal entries hash alike. has_value goes in as well, to
  // tell a missing scene number from 0.
  return qHashMulti(0, nodeId, text, static_cast<int>(type), nestingLevel, page, sceneNumber.has_value(),
                    sceneNumber.value_or(0));
}

QString SceneEntry::toString() const {
  return QStringLiteral("SceneEntry(nodeId: %1, text: \"%2\", type: %3, nestingLevel: %4, page: %5, sceneNumber: %6)")
      .arg(nodeId, text, tellwick::editing::toString(type))
      .arg(nestingLevel)
      .arg(sceneNavigatorRealText(page), sceneNumber ? QString::number(*sceneNumber) : QStringLiteral("null"));
}

std::vector<SceneEntry> SceneNavigatorService::extractEntries(const editor::MutableDocument& document,
                                                              bool isScreenplay) {
  return isScreenplay ? extractScreenplayEntries(document) : extractProseEntries(document);
}

std::vector<SceneEntry> SceneNavigatorService::extractProseEntries(const editor::MutableDocument& document) {
  std::vector<SceneEntry> entries;
  double lines = 0;
  for (const editor::NodePtr& node : document) {
    if (const auto* paragraph = dynamic_cast<const editor::ParagraphNode*>(node.get())) {
      const QString text = sceneNavigatorTrimmedText(*paragraph);
      const int lineCount = sceneNavigatorLineCount(static_cast<int>(text.size()), kSceneNavigatorProseLineWidth);
      const auto kind = sceneNavigatorHeadingKind(*paragraph);
      if (kind) {
        // Made before this heading's own lines are added, so the page is where the heading starts:
        // after 110 lines, 110 / 55 + 1 = 3.0. The enum value doubles as the nesting level, so h1,
        // h2 and h3 must stay first and in this order.
        entries.push_back(SceneEntry{paragraph->id(), text.isEmpty() ? QStringLiteral("Untitled") : text, *kind,
                                     static_cast<int>(*kind), lines / kSceneNavigatorLinesPerPage + 1, std::nullopt});
      }
      lines += lineCount + (kind ? 2 : 0);
    } else if (const auto* textNode = dynamic_cast<const editor::TextNode*>(node.get())) {
      // Text nodes other than paragraphs count their untrimmed length and get no spacing. Nodes
      // without text add no lines.
      lines += sceneNavigatorLineCount(textNode->text().length(), kSceneNavigatorProseLineWidth);
    }
  }
  return entries;
}

std::vector<SceneEntry> SceneNavigatorService::extractScreenplayEntries(const editor::MutableDocument& document) {
  std::vector<SceneEntry> entries;
  double lines = 0;
  int scenes = 0;
  for (const editor::NodePtr& node : document) {
    const auto* textNode = dynamic_cast<const editor::TextNode*>(node.get());
    if (textNode == nullptr) continue;
    // Action is the fallback for text nodes that are not paragraphs and for paragraphs with no
    // stored type: 62 characters to a line, no spacing.
    ExportBlockType kind = ExportBlockType::action;
    bool isSceneHeading = false;
    if (dynamic_cast<const editor::ParagraphNode*>(textNode) != nullptr) {
      // The value is kept: the text it points into lives only as long as it does.
      const auto blockType = textNode->getMetadataValue(QStringLiteral("exportBlockType"));
      if (const auto* stored = blockType.asString()) {
        kind = exporting::exportBlockTypeFromString(*stored);
        // Compares the stored string itself, so whatever the conversion makes of another string
        // can change the line count but never adds an entry.
        isSceneHeading = *stored == QLatin1String("sceneHeading");
      }
    }
    const QString text = sceneNavigatorTrimmedText(*textNode);
    const int lineCount = sceneNavigatorLineCount(static_cast<int>(text.size()), sceneNavigatorCharsPerLine(kind));
    if (isSceneHeading) {
      // An empty heading still takes a scene number, so the numbering follows the headings in
      // document order without gaps.
      entries.push_back(SceneEntry{textNode->id(), text.isEmpty() ? QStringLiteral("Untitled Scene") : text,
                                   SceneEntryType::sceneHeading, 0, lines / kSceneNavigatorLinesPerPage + 1, ++scenes});
    }
    // Added after the entry, so a heading's spacing moves only what follows. With two one-line
    // scene headings at the top, the first is on page 1.0 and the second on 4 / 55 + 1, about
    // 1.07.
    lines += lineCount + sceneNavigatorBlankLines(kind);
  }
  return entries;
}

}  // namespace tellwick::editing
