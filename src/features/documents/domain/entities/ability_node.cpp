/*
 * Reads typed values out of an ability card's text fields and metadata, with a default wherever
 * the text is missing or no number.
 */
#include "features/documents/domain/entities/ability_node.h"

#include "features/documents/domain/entities/lenient_int.h"

namespace tellwick::editor {

QString AbilityNode::copiedText() const { return field(QStringLiteral("name"), QStringLiteral("Unnamed Ability")); }

qint64 AbilityNode::levels() const {
  return parseLenientInt(field(QStringLiteral("levels"), QStringLiteral("1"))).value_or(1);
}

std::set<qint64> AbilityNode::expandedSections() const {
  const MetadataValue value = getMetadataValue(QStringLiteral("expandedSections"));
  const QString* text = value.asString();
  if (!text || text->isEmpty()) return {0};
  std::set<qint64> sections;
  // The set sorts the sections and drops repeats: "3,1,3" gives {1, 3}, and "2,x" gives {0, 2}.
  for (const QString& piece : text->split(u',')) sections.insert(parseLenientInt(piece).value_or(0));
  return sections;
}

}  // namespace tellwick::editor
