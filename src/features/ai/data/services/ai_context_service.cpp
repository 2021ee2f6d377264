/*
 * Gathers a project's characters, places, chapters and plot into short Markdown lists, each kept
 * within a character budget. The four list builders share one pattern: read, append items while
 * roomFor allows it, then let finished trim the text. Characters, places and plot come through
 * their repositories, while chapters, and the counts except the plot's, are read with SQL
 * directly. A missing source, a failed read or an exception ends in an empty text or a zero, so a
 * caller cannot tell a failure from a project with nothing to show.
 */
#include "features/ai/data/services/ai_context_service.h"

#include <QString>
#include <algorithm>
#include <vector>

#include "core/database/app_database.h"
#include "features/ai/domain/models/ai_text_cut.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/plotting/data/repositories/plot_point_repository.h"
#include "features/plotting/data/repositories/plotline_repository.h"
#include "platform/sql/database.h"

namespace tellwick::ai {

namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

QString cut(const std::string& utf8, std::size_t limit) {
  return shortened(text(utf8), static_cast<qsizetype>(limit));
}

// Treats a missing field and an empty one alike, so no label is printed with nothing after it.
bool present(const std::optional<std::string>& field) { return field && !field->empty(); }

// Whether another item may begin: the text so far has not reached the budget.
bool roomFor(const QString& sofar, std::size_t budget) { return static_cast<std::size_t>(sofar.size()) < budget; }

// roomFor is asked only before an item starts, so the last item may run past the budget; this
// takes off the excess. With a budget of 100, a text of 95 still lets one more item begin, and if
// that brings it to 140 the end is cut back to 100 at most.
std::string finished(const QString& sofar, std::size_t budget) {
  return leftCodeUnits(sofar, static_cast<qsizetype>(budget)).toStdString();
}

// The chapters and scenes of a project with only the columns the context
// shows: the rows of the undeleted documents' read (is_deleted = 0, as it
// selects them), with a missing folder flag or type read as its default, as
// that read repairs them, and at most 201 characters of the Markdown (enough
// to tell whether 200 UTF-16 units were cut: SQLite counts code points, each
// one unit or two).
constexpr const char* kChaptersWhere =
    " FROM documents WHERE project_id = ? AND is_deleted = 0 AND COALESCE(is_folder, 0) = 0"
    " AND COALESCE(document_type, 'chapter') IN ('chapter', 'scene') AND id IS NOT NULL";

// The statement must take the project id as its one parameter and name its result n. No database
// or a failed read counts as 0.
int countOf(database::AppDatabase* db, const std::string& sql, const std::string& projectId) {
  if (!db) return 0;
  auto row = db->connection().selectOne(sql, {projectId});
  return row && row.value() ? static_cast<int>((*row.value())["n"].asInt()) : 0;
}

}  // namespace

AiContextService::AiContextService(database::AppDatabase* db,
                                   std::shared_ptr<characters::CharacterRepository> characters,
                                   std::shared_ptr<locations::LocationRepository> locations,
                                   std::shared_ptr<plotting::PlotlineRepository> plotlines,
                                   std::shared_ptr<plotting::PlotPointRepository> plotPoints)
    : db_(db),
      characters_(std::move(characters)),
      locations_(std::move(locations)),
      plotlines_(std::move(plotlines)),
      plotPoints_(std::move(plotPoints)) {}

std::string AiContextService::fetchCharacterContext(const std::string& projectId) const {
  try {
    if (!characters_) return {};
    auto read = characters_->getCharacters(projectId);
    if (!read || read.value().empty()) return {};
    // Pointers are sorted instead of the entities; they point into read, which must outlive the
    // loop below.
    std::vector<const characters::CharacterEntity*> cast;
    cast.reserve(read.value().size());
    for (const auto& character : read.value()) cast.push_back(&character);
    // The repository gives them by name; a stable sort keeps that within a role.
    std::stable_sort(cast.begin(), cast.end(), [](const auto* a, const auto* b) { return a->role < b->role; });
    QString sofar;
    for (const characters::CharacterEntity* character : cast) {
      if (!roomFor(sofar, kCharacterContextBudget)) break;
      sofar += QStringLiteral("- **") + text(character->name) + QStringLiteral("** (") +
               text(characters::characterRoleLabel(character->role)) + QStringLiteral(")\n");
      if (present(character->motivation)) sofar += QStringLiteral("  Motivation: ") + text(*character->motivation) + '\n';
      if (present(character->flaw)) sofar += QStringLiteral("  Flaw: ") + text(*character->flaw) + '\n';
      if (present(character->arc)) sofar += QStringLiteral("  Arc: ") + text(*character->arc) + '\n';
      // Only the backstory is shortened on its own; the fields above go in whole and are held back
      // by the budget alone.
      if (present(character->backstory)) {
        sofar += QStringLiteral("  Backstory: ") + cut(*character->backstory, kCharacterBackstoryCut) + '\n';
      }
    }
    return finished(sofar, kCharacterContextBudget);
  } catch (...) {
    return {};
  }
}

std::string AiContextService::fetchLocationContext(const std::string& projectId) const {
  try {
    if (!locations_) return {};
    auto read = locations_->getLocations(projectId);
    if (!read || read.value().empty()) return {};
    QString sofar;
    for (const locations::LocationEntity& location : read.value()) {
      if (!roomFor(sofar, kLocationContextBudget)) break;
      sofar += QStringLiteral("- **") + text(location.name) + QStringLiteral("** (") + text(location.type) +
               QStringLiteral(")\n");
      if (present(location.description)) sofar += QStringLiteral("  ") + cut(*location.description, kLocationDescriptionCut) + '\n';
      if (present(location.atmosphere)) sofar += QStringLiteral("  Atmosphere: ") + text(*location.atmosphere) + '\n';
    }
    return finished(sofar, kLocationContextBudget);
  } catch (...) {
    return {};
  }
}

// Lists chapters and scenes other than the current document, those that come after it included, in
// their sort order.
std::string AiContextService::fetchPreviousChaptersContext(const std::string& projectId,
                                                           const std::optional<std::string>& currentDocumentId) const {
  try {
    if (!db_) return {};
    // First the order, from the flags and sort order alone; then each row's
    // texts until the budget is reached, so the Markdown of rows that are
    // never shown is not read. No more rows than could begin an item are
    // ordered: every item takes at least seven characters.
    auto order = db_->connection().select(std::string("SELECT rowid AS r, id") + kChaptersWhere +
                                              " ORDER BY sort_order ASC, rowid ASC LIMIT ?",
                                          {projectId, static_cast<std::int64_t>(kChaptersContextBudget / 7 + 2)});
    if (!order) return {};
    QString sofar;
    for (const sql::Row& entry : order.value()) {
      if (currentDocumentId && entry["id"].asText() == *currentDocumentId) continue;
      if (!roomFor(sofar, kChaptersContextBudget)) break;
      // The row is found by the rowid from the first read. The CASE returns Markdown only where
      // there is no synopsis, so that text is not fetched without need.
      auto row = db_->connection().selectOne(
          "SELECT title, synopsis, CASE WHEN synopsis IS NULL OR synopsis = '' "
          "THEN substr(content_markdown, 1, 201) END AS markdown_start FROM documents WHERE rowid = ?",
          {entry["r"].asInt()});
      // A failed read throws away the items gathered so far, whereas a row that has gone since the
      // first read is merely passed over.
      if (!row) return {};
      if (!row.value()) continue;
      const sql::Row& texts = *row.value();
      // Even an empty title costs seven characters: four before it, two after and the line break.
      // That is the 7 in the row limit. With a budget of 705 the limit is 100 + 2: it takes 101
      // such items to fill it, since 100 reach only 700, and one row is spare for the skipped
      // current document.
      sofar += QStringLiteral("- **") + text(texts["title"].asText()) + QStringLiteral("**\n");
      const auto synopsis = texts["synopsis"].asOptionalText();
      const auto markdown = texts["markdown_start"].asOptionalText();
      if (present(synopsis)) {
        sofar += QStringLiteral("  Synopsis: ") + text(*synopsis) + '\n';
      } else if (present(markdown)) {
        sofar += QStringLiteral("  ") + cut(*markdown, kChapterTextCut) + '\n';
      }
    }
    return finished(sofar, kChaptersContextBudget);
  } catch (...) {
    return {};
  }
}

// Counts what the project holds, not what fits: no budget applies. An unknown key gives 0.
int AiContextService::getContextCount(const std::string& projectId, const std::string& key) const {
  try {
    // The rows the repositories' lists hold (they leave out rows without an
    // id), counted without reading them.
    if (key == "characters") return countOf(db_, "SELECT COUNT(*) AS n FROM characters WHERE project_id = ? AND id IS NOT NULL", projectId);
    if (key == "locations") return countOf(db_, "SELECT COUNT(*) AS n FROM locations WHERE project_id = ? AND id IS NOT NULL", projectId);
    // Counts plotlines, the outer items of fetchPlotContext, not the key moments beneath them.
    if (key == "plotBeats") {
      if (!plotlines_) return 0;
      auto read = plotlines_->getPlotlinesForProject(projectId);
      return read ? static_cast<int>(read.value().size()) : 0;
    }
    // Uses the same filter as the chapter list, but the current document is counted too, since it
    // is not known here.
    if (key == "previousChapters") return countOf(db_, std::string("SELECT COUNT(*) AS n") + kChaptersWhere, projectId);
    return 0;
  } catch (...) {
    return 0;
  }
}

std::string AiContextService::fetchPlotContext(const std::string& projectId) const {
  try {
    if (!plotlines_ || !plotPoints_) return {};
    auto plotlines = plotlines_->getPlotlinesForProject(projectId);
    if (!plotlines || plotlines.value().empty()) return {};
    // One read brings the whole project's points, which are matched to their plotlines in memory
    // below, instead of one read for each plotline.
    auto points = plotPoints_->getPlotPointsForProject(projectId);
    if (!points) return {};
    std::vector<const plotting::PlotPointEntity*> keyMoments;
    for (const auto& point : points.value()) {
      if (point.isKeyMoment) keyMoments.push_back(&point);
    }
    QString sofar;
    for (const auto& plotline : plotlines.value()) {
      if (!roomFor(sofar, kPlotContextBudget)) break;
      // Both values go in with one arg call, so a plotline name that itself contains "%2" is left
      // as it is.
      sofar += QStringLiteral("- **%1** (%2)\n").arg(text(plotline.name), text(plotlineTypeName(plotline.type)));
      if (!plotline.description.empty()) sofar += QStringLiteral("  ") + cut(plotline.description, kPlotDescriptionCut) + '\n';
      for (const plotting::PlotPointEntity* point : keyMoments) {
        if (point->plotlineId != plotline.id) continue;
        // Leaves the inner loop only; the check at the top of the outer loop then ends the list,
        // as the text has not shrunk.
        if (!roomFor(sofar, kPlotContextBudget)) break;
        sofar += QStringLiteral("  Key beat: ") + cut(point->synopsis, kPlotBeatCut) + '\n';
      }
    }
    return finished(sofar, kPlotContextBudget);
  } catch (...) {
    return {};
  }
}

}  // namespace tellwick::ai
