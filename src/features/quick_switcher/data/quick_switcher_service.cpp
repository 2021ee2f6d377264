/*
 * Turns a query into a ranked list of at most kMaxResults hits. A search first fills the cache of
 * characters, locations and boards if it is empty, then walks the caller's documents and that
 * cache, and hands both to bestOf for ordering and cutting. A blank query lists the candidates by
 * title; otherwise lowerFuzzyScore decides what stays and in which order. The cached entries hold
 * a lower-cased title beside the result, while documents are lower-cased again on each scored
 * search.
 */
#include "features/quick_switcher/data/quick_switcher_service.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "features/characters/data/repositories/character_repository.h"
#include "features/idea_boards/data/repositories/idea_board_catalog.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/locations/domain/location_profile_rules.h"
#include "features/quick_switcher/domain/fuzzy_score.h"

namespace tellwick::quick_switcher {

namespace {

// Compares UTF-16 code units without locale or case folding, so "Zoo" comes before "apple".
bool byTitle(const QuickSwitcherResult& a, const QuickSwitcherResult& b) { return a.title < b.title; }

bool byScoreThenTitle(const QuickSwitcherResult& a, const QuickSwitcherResult& b) {
  if (a.score != b.score) return a.score > b.score;
  return a.title < b.title;
}

// The best `limit` in order, without sorting the rest.
template <class Less>
std::vector<QuickSwitcherResult> bestOf(std::vector<QuickSwitcherResult> all, Less less) {
  // With 120 candidates keep is 50 and only those places are sorted; with 3 it is 3 and the whole
  // list is. Taking the smaller number also keeps the middle iterator within the vector.
  const std::size_t keep = std::min<std::size_t>(all.size(), QuickSwitcherService::kMaxResults);
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep), all.end(), less);
  all.resize(keep);
  return all;
}

}  // namespace

QString quickSwitcherDocumentSubtitle(binder::DocumentType type) {
  switch (type) {
    case binder::DocumentType::chapter: return QStringLiteral("Chapter");
    case binder::DocumentType::scene: return QStringLiteral("Scene");
    case binder::DocumentType::beat: return QStringLiteral("Beat");
    case binder::DocumentType::note: return QStringLiteral("Note");
    case binder::DocumentType::character: return QStringLiteral("Character sheet");
    case binder::DocumentType::location: return QStringLiteral("Location sheet");
    case binder::DocumentType::folder: return QStringLiteral("Folder");
    case binder::DocumentType::research: return QStringLiteral("Research");
    case binder::DocumentType::organization: return QStringLiteral("Organization");
  }
  // Reached only by a value outside the cases above, which gets an empty subtitle.
  return {};
}

QuickSwitcherService::QuickSwitcherService(std::shared_ptr<characters::CharacterRepository> characters,
                                           std::shared_ptr<locations::LocationRepository> locations,
                                           std::shared_ptr<idea_boards::IdeaBoardCatalog> boards)
    : QuickSwitcherService(EntitySources{}) {
  // The delegated constructor has already built sources_ with three unset readers; each repository
  // present then fills its own. The lambda holds a shared_ptr, so the repository lives at least as
  // long as the reader.
  if (characters) sources_.characters = [characters](const std::string& p) { return characters->getCharacters(p); };
  if (locations) sources_.locations = [locations](const std::string& p) { return locations->getLocations(p); };
  if (boards) sources_.boards = [boards](const std::string& p) { return boards->getBoards(p); };
}

QuickSwitcherService::QuickSwitcherService(EntitySources sources) : sources_(std::move(sources)) {}

QuickSwitcherService::~QuickSwitcherService() = default;

void QuickSwitcherService::clearCache() { cache_.reset(); }

void QuickSwitcherService::loadEntities(const std::string& projectId) {
  // Each source on its own: one that fails gives nothing and the next goes on.
  std::vector<Candidate> entities;
  const auto add = [&](std::string id, const std::string& title, QuickSwitcherResultType type, QString subtitle) {
    QString shown = QString::fromStdString(title);
    // Lower-cased once here, so scoring a cached entry on each keystroke needs no new case
    // mapping. The shown title keeps its own case.
    QString lower = shown.toLower();
    entities.push_back({{std::move(id), std::move(shown), type, std::move(subtitle), 0}, std::move(lower)});
  };
  // A source that throws keeps what it added before.
  const auto guarded = [](auto&& read) {
    try {
      // Only exceptions derived from std::exception end here. Another kind leaves loadEntities
      // before cache_ is set, so the next search would load again.
      read();
    } catch (const std::exception&) {
    }
  };
  if (sources_.characters) {
    guarded([&] {
      if (auto rows = sources_.characters(projectId)) {
        for (const auto& c : rows.value()) {
          add(c.id, c.name, QuickSwitcherResultType::character, QString::fromStdString(characterRoleLabel(c.role)));
        }
      }
    });
  }
  if (sources_.locations) {
    guarded([&] {
      if (auto rows = sources_.locations(projectId)) {
        for (const auto& l : rows.value()) {
          // The type as the location pages print it ("Building", not "building").
          add(l.id, l.name, QuickSwitcherResultType::location, locations::locationTypeLabel(l.type));
        }
      }
    });
  }
  if (sources_.boards) {
    guarded([&] {
      if (auto rows = sources_.boards(projectId)) {
        for (const auto& b : rows.value()) add(b.id, b.title, QuickSwitcherResultType::board, QStringLiteral("Idea Board"));
      }
    });
  }
  // Set even when the sources gave nothing: an empty list still counts as a cache, and the sources
  // are not asked again until clearCache.
  cache_ = std::move(entities);
}

std::vector<QuickSwitcherResult> QuickSwitcherService::search(const binder::DocumentList* documents,
                                                              const std::string& projectId, const QString& query) {
  // The cache does not record its project. projectId matters only when loading, so a switch to
  // another project needs clearCache before the next search.
  if (!cache_) loadEntities(projectId);
  const QString trimmed = query.trimmed();
  std::vector<QuickSwitcherResult> out;
  if (trimmed.isEmpty()) {
    if (documents) {
      for (const auto& d : *documents) {
        // The isFolder flag decides this, not documentType; the same test guards the scored pass
        // below.
        if (d.isFolder) continue;
        out.push_back({d.id, QString::fromStdString(d.title), QuickSwitcherResultType::document,
                       quickSwitcherDocumentSubtitle(d.documentType), 0});
      }
    }
    for (const Candidate& c : *cache_) out.push_back(c.result);
    return bestOf(std::move(out), byTitle);
  }
  const QString lowerQuery = trimmed.toLower();
  if (documents) {
    for (const auto& d : *documents) {
      if (d.isFolder) continue;
      QString title = QString::fromStdString(d.title);
      const double score = detail::lowerFuzzyScore(title.toLower(), lowerQuery);
      if (score <= 0) continue;
      out.push_back({d.id, std::move(title), QuickSwitcherResultType::document,
                     quickSwitcherDocumentSubtitle(d.documentType), score});
    }
  }
  for (const Candidate& c : *cache_) {
    const double score = detail::lowerFuzzyScore(c.lowerTitle, lowerQuery);
    if (score <= 0) continue;
    // Scored on a copy, so the cached result keeps its score of 0 for later searches and for the
    // blank-query list.
    QuickSwitcherResult hit = c.result;
    hit.score = score;
    out.push_back(std::move(hit));
  }
  return bestOf(std::move(out), byScoreThenTitle);
}

}  // namespace tellwick::quick_switcher
