#include "features/find_replace/domain/entities/search_result.h"

namespace tellwick::find_replace {

QString SearchResult::matchedText() const {
  const qsizetype from = contextBefore.size();
  if (matchLength < 0 || from + matchLength > context.size()) return {};
  return context.mid(from, matchLength);
}

QString titleMatchKindLabel(TitleMatch::Kind kind) {
  switch (kind) {
    case TitleMatch::Kind::document: return QStringLiteral("Document");
    case TitleMatch::Kind::character: return QStringLiteral("Character");
    case TitleMatch::Kind::location: return QStringLiteral("Location");
    case TitleMatch::Kind::organization: return QStringLiteral("Organization");
    case TitleMatch::Kind::event: return QStringLiteral("Event");
  }
  return {};
}

int ReplaceAllOutcome::totalReplacements() const {
  int total = 0;
  for (const DocumentReplacementCount& c : counts) total += c.count;
  return total;
}

}  // namespace tellwick::find_replace
