/*
 * Locates a heading's section in a document and copies single nodes under fresh ids.
 * sectionHeadingRank reduces headings of prose and screenplays to a number, and
 * findSectionByHeadingText uses it twice: first to find the wanted heading, then to find the later
 * heading that closes its section. Nothing here changes the document.
 */
#include "features/binder/domain/services/heading_sections.h"

#include <QUuid>

#include "brava_editor/core/document.h"
#include "brava_editor/core/paragraph_node.h"
#include "platform/text/text_attribution.h"

namespace tellwick::binder {

namespace {

// 1 to 3 for header1..header3, 0 for a scene heading, none otherwise.
std::optional<int> sectionHeadingRank(const editor::ParagraphNode& node, bool isScreenplay) {
  if (isScreenplay) {
    const auto blockType = node.getMetadataValue(QStringLiteral("exportBlockType"));  // outlives the pointer into it
    const QString* kind = blockType.asString();
    if (kind != nullptr && *kind == QLatin1String("sceneHeading")) return 0;
    return std::nullopt;
  }
  const auto* named = dynamic_cast<const NamedTextAttribution*>(
      node.getMetadataValue(QStringLiteral("blockType")).asAttribution());
  if (named == nullptr) return std::nullopt;
  if (named->name() == QLatin1String("header1")) return 1;
  if (named->name() == QLatin1String("header2")) return 2;
  if (named->name() == QLatin1String("header3")) return 3;
  return std::nullopt;
}

}  // namespace

std::optional<SectionRange> findSectionByHeadingText(const editor::MutableDocument& document,
                                                     const QString& headingText, bool isScreenplay, int occurrence) {
  const auto& nodes = document.nodes();
  const int count = static_cast<int>(nodes.size());
  int passed = 0;
  std::optional<SectionRange> found;
  for (int i = 0; i < count && !found; ++i) {
    const auto* paragraph = dynamic_cast<const editor::ParagraphNode*>(nodes[i].get());
    if (paragraph == nullptr) continue;
    const std::optional<int> rank = sectionHeadingRank(*paragraph, isScreenplay);
    // A first-level heading is never a match, but it does end a section further down.
    if (!rank || *rank == 1) continue;
    QString text = paragraph->text().textWithPlaceholders().trimmed();
    if (text.isEmpty()) text = isScreenplay ? QStringLiteral("Untitled Scene") : QStringLiteral("Untitled");
    if (text != headingText) continue;
    if (passed == occurrence) {
      // The end is provisional: the last node, which stands if no later heading closes the
      // section.
      found = SectionRange{i, count - 1, *rank == 3 ? 1 : 0};
    } else {
      ++passed;
    }
  }
  if (!found) return std::nullopt;
  // Ends before a heading of the same or a higher rank; blocks never end it.
  const int highestEnding = isScreenplay ? 0 : (found->level == 0 ? 2 : 3);
  // With h2, text, h3, text, h2 at 0 to 4, the section of the first h2 is 0 to 3, since the h3's
  // rank is above its limit of 2. The h3 at 2 has the limit 3 and also ends at 3.
  for (int i = found->headingIndex + 1; i < count; ++i) {
    const auto* paragraph = dynamic_cast<const editor::ParagraphNode*>(nodes[i].get());
    if (paragraph == nullptr) continue;
    const std::optional<int> rank = sectionHeadingRank(*paragraph, isScreenplay);
    if (rank && *rank <= highestEnding) {
      found->endIndex = i - 1;
      break;
    }
  }
  return found;
}

editor::NodePtr cloneDocumentNode(const editor::NodePtr& node) {
  if (!node) return node;
  editor::NodePtr copy = node->copyWithId(QUuid::createUuid().toString(QUuid::WithoutBraces));
  // Getting the argument itself back means that no copy was made and the id is unchanged.
  return copy ? copy : node;
}

}  // namespace tellwick::binder
