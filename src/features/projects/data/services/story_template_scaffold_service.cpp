/*
 * Writes a story template's beats into the binder as documents, in four stages: find the
 * Manuscript root folder or have it created, read which beats and act folders of this template the
 * project already holds, group the beats by act, then insert what is missing act by act. The
 * project's rows are the sole memory between runs: the metadata written with each new row is what
 * the next run reads back. A failed query or insert ends the call with a StoryScaffoldError.
 */
#include "features/projects/data/services/story_template_scaffold_service.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/tables/documents_table.h"
#include "features/plotting/domain/templates/story_template.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/documents/domain/node_id.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/json/json.h"

namespace tellwick::plotting {

using database::DocumentEntry;
using database::DocumentsTableCompanion;
using database::Value;

namespace {

StoryScaffoldError databaseFailure(const database::DatabaseError& e) {
  return StoryScaffoldError{StoryScaffoldError::Kind::database, e.message(), e};
}

// The first root item, in query order, that is a folder titled exactly "Manuscript".
std::optional<DocumentEntry> manuscriptIn(const std::vector<DocumentEntry>& roots) {
  // The match is case-sensitive and looks at the title of root folders, so a renamed Manuscript
  // folder counts as absent.
  const auto it =
      std::find_if(roots.begin(), roots.end(), [](const DocumentEntry& d) { return d.isFolder && d.title == "Manuscript"; });
  return it == roots.end() ? std::nullopt : std::optional<DocumentEntry>(*it);
}

// One past the largest sortOrder, or 0 without children. Orders 3, 7 and 5 give 8; gaps are not
// refilled. The first child seeds the maximum, so -5 and -2 give -1 rather than 1.
std::int64_t nextPosition(const std::vector<DocumentEntry>& children) {
  std::optional<std::int64_t> largest;
  for (const auto& d : children) largest = std::max(largest.value_or(d.sortOrder), d.sortOrder);
  return largest ? *largest + 1 : 0;
}

std::string beatMarkdown(const StoryBeat& beat) {
  std::string markdown = "# " + beat.name + "\n\n";
  if (beat.tip && !beat.tip->empty()) markdown += "> " + *beat.tip + "\n\n";
  return markdown;
}

}  // namespace

Result<int, StoryScaffoldError> StoryTemplateScaffoldService::scaffoldBeats(const std::string& projectId,
                                                                            const StoryTemplate& storyTemplate) const {
  const database::DocumentOperations documents(*db_);

  auto roots = documents.getRootDocuments(projectId);
  if (!roots) return fail(databaseFailure(roots.error()));
  auto manuscript = manuscriptIn(roots.value());
  if (!manuscript) {
    // Asks the repository for the default folders and then queries again, because the roots read
    // above predate any folder it adds. A second miss is reported as missingManuscript, not as a
    // database error.
    if (auto ensured = projects_->ensureDefaultBinderStructure(projectId); !ensured) {
      return fail(databaseFailure(ensured.error()));
    }
    roots = documents.getRootDocuments(projectId);
    if (!roots) return fail(databaseFailure(roots.error()));
    manuscript = manuscriptIn(roots.value());
  }
  if (!manuscript) {
    return fail(StoryScaffoldError{StoryScaffoldError::Kind::missingManuscript,
                                   "Could not find or create Manuscript folder for project " + projectId, std::nullopt});
  }

  auto manuscriptChildren = documents.getChildDocuments(manuscript->id);
  if (!manuscriptChildren) return fail(databaseFailure(manuscriptChildren.error()));
  // Read once and counted up in memory, so act folders created in this run follow the present
  // children in order.
  std::int64_t nextFolderPosition = nextPosition(manuscriptChildren.value());

  // What an earlier run of the same template left, found by its metadata.
  auto all = documents.getDocumentsByProject(projectId);
  if (!all) return fail(databaseFailure(all.error()));
  std::set<std::int64_t> existingBeats;
  std::map<std::int64_t, std::string> actFolders;
  for (const auto& d : all.value()) {
    // Rows whose metadata is absent, unparsable or not an object are passed over rather than
    // failing the run; they cannot be recognised as rows of this template.
    if (!d.metadata) continue;
    auto parsed = parseJson(std::string_view(*d.metadata));
    if (!parsed || !parsed.value().is_object()) continue;
    const Json& meta = parsed.value();
    const auto source = meta.find("storyBeatSource");
    if (source == meta.end() || !source->is_string() || source->get<std::string>() != storyTemplate.id) continue;
    // The whole project is searched, so a beat that was moved out of its act folder is still found
    // and not inserted again.
    if (const auto beat = meta.find("storyBeatNumber"); beat != meta.end() && beat->is_number_integer()) {
      existingBeats.insert(beat->get<std::int64_t>());
    }
    if (const auto act = meta.find("storyActNumber"); act != meta.end() && act->is_number_integer() && d.isFolder) {
      actFolders[act->get<std::int64_t>()] = d.id;
    }
  }

  // The groups hold pointers into storyTemplate.beats, which must stay unchanged during the call,
  // and keep the template's order within an act.
  std::map<int, std::vector<const StoryBeat*>> beatsByAct;  // ascending act numbers
  for (const auto& beat : storyTemplate.beats) beatsByAct[beat.actNumber].push_back(&beat);
  // A template with a single act gets no act folder; its beats go straight into Manuscript.
  const bool useActFolders = beatsByAct.size() >= 2;

  const DateTime now = DateTime::nowUtc();
  int inserted = 0;

  for (const auto& [act, beats] : beatsByAct) {
    std::string parentId = manuscript->id;
    std::int64_t beatDepth = manuscript->depth + 1;

    if (useActFolders) {
      if (const auto found = actFolders.find(act); found != actFolders.end()) {
        parentId = found->second;
      } else {
        DocumentsTableCompanion folder;
        folder.id = projects::createNodeId();
        folder.projectId = projectId;
        folder.parentId = manuscript->id;
        folder.title = "Act " + std::to_string(act);
        folder.content = std::string();
        folder.contentVersion = std::int64_t{0};
        folder.synopsis = Value<std::string>::null();
        folder.documentType = std::string("folder");
        folder.sortOrder = nextFolderPosition;
        folder.depth = manuscript->depth + 1;
        folder.isExpanded = true;
        folder.isFolder = true;
        folder.includeInCompile = false;
        folder.status = std::string("draft");
        folder.wordCount = std::int64_t{0};
        folder.characterCount = std::int64_t{0};
        folder.metadata = dumpJson(Json{{"storyBeatSource", storyTemplate.id}, {"storyActNumber", act}});
        folder.createdAt = now;
        folder.updatedAt = now;
        if (auto written = documents.insertDocument(folder); !written) return fail(databaseFailure(written.error()));
        parentId = folder.id.value();
        ++nextFolderPosition;
        ++inserted;
      }
      // Beats lie one level deeper when an act folder is between: with Manuscript at depth 0, a
      // new folder is at 1 and its beats at 2.
      beatDepth = manuscript->depth + 2;
    }

    // Queried after the folder step, so a new folder starts its beats at 0 and a reused one
    // continues after its last child.
    auto siblings = documents.getChildDocuments(parentId);
    if (!siblings) return fail(databaseFailure(siblings.error()));
    std::int64_t nextBeatPosition = nextPosition(siblings.value());

    for (const StoryBeat* beat : beats) {
      if (existingBeats.contains(beat->number)) continue;
      DocumentsTableCompanion doc;
      doc.id = projects::createNodeId();
      doc.projectId = projectId;
      doc.parentId = parentId;
      doc.title = beat->name;
      doc.content = editor::DocumentSerializer::fromMarkdown(beatMarkdown(*beat));
      doc.contentVersion = std::int64_t{1};
      doc.synopsis = beat->description;
      doc.documentType = std::string("beat");
      doc.sortOrder = nextBeatPosition;
      doc.depth = beatDepth;
      doc.isExpanded = false;
      doc.isFolder = false;
      doc.includeInCompile = false;
      doc.status = std::string("draft");
      doc.wordCount = std::int64_t{0};
      doc.characterCount = std::int64_t{0};
      doc.metadata = dumpJson(Json{{"storyBeatSource", storyTemplate.id}, {"storyBeatNumber", beat->number}});
      doc.createdAt = now;
      doc.updatedAt = now;
      if (auto written = documents.insertDocument(doc); !written) return fail(databaseFailure(written.error()));
      ++nextBeatPosition;
      ++inserted;
    }
  }
  return inserted;
}

}  // namespace tellwick::plotting
