/*
 * Runs each document through the criteria's parts in turn and drops it at the first that fails.
 * The text search comes last, as it is the costliest.
 */
#include "features/collections/domain/collection_matching.h"

#include <algorithm>

namespace tellwick::collections {

namespace {

// Null stands for a document with no tag entry, which fails whenever tags are asked for.
bool carriesAnyTag(const std::vector<std::string>* ids, const OrderedSet<std::string>& wanted) {
  if (!ids) return false;
  return std::any_of(ids->begin(), ids->end(), [&](const std::string& id) { return wanted.contains(id); });
}

bool labelMatches(const std::optional<std::string>& label, const OrderedSet<std::string>& wanted) {
  return label && wanted.contains(*label);
}

}  // namespace

std::vector<binder::DocumentEntity> filterDocumentsStatic(const std::vector<binder::DocumentEntity>& documents,
                                                          const FilterCriteria& criteria,
                                                          const DocumentTagMap& documentTagIds,
                                                          const SearchableTexts& texts) {
  // Must come before the loop, which would drop the folders.
  if (criteria.isEmpty()) return documents;
  const QString needle = criteria.hasTextSearch() ? QString::fromStdString(*criteria.textSearch).toLower() : QString();
  std::vector<binder::DocumentEntity> kept;
  for (const binder::DocumentEntity& document : documents) {
    if (document.isFolder) continue;
    if (!criteria.tagIds.empty()) {
      const auto at = documentTagIds.find(document.id);
      if (!carriesAnyTag(at == documentTagIds.end() ? nullptr : &at->second, criteria.tagIds)) continue;
    }
    // Status ids take precedence: when there are any, the statuses set is not looked at.
    if (!criteria.statusIds.empty()) {
      if (!criteria.statusIds.contains(binder::documentStatusStoredName(document.status))) continue;
    } else if (!criteria.statuses.empty() && !criteria.statuses.contains(document.status)) {
      continue;
    }
    if (!criteria.documentTypes.empty() && !criteria.documentTypes.contains(document.documentType)) continue;
    // Label ids likewise override colour labels. A document without a label fails either test.
    if (!criteria.labelIds.empty()) {
      if (!labelMatches(document.colorLabel, criteria.labelIds)) continue;
    } else if (!criteria.colorLabels.empty() && !labelMatches(document.colorLabel, criteria.colorLabels)) {
      continue;
    }
    if (!needle.isEmpty()) {
      // Matches anywhere, even inside a word: "Art" becomes "art" and is found in "PARTY". The
      // longer text is lowered and searched only when the title fails.
      bool found = QString::fromStdString(document.title).toLower().contains(needle);
      if (!found) {
        const auto text = texts.find(document.id);
        found = text != texts.end() && text->second.toLower().contains(needle);
      }
      if (!found) continue;
    }
    kept.push_back(document);
  }
  return kept;
}

}  // namespace tellwick::collections
