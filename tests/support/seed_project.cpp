// A small tool over the application's own database layer, for the checks
// and screenshots that run the real binary. It opens the library exactly as
// start-up does (data folder from TELLWICK_DATA_ROOT, the key from the
// system key store), so the two must run in the same key-store session.
//
//   tellwick_seed seed MANUSCRIPT.md [OPEN]
//       a novel project: the manuscript's first three chapters in the
//       Manuscript folder, a screenplay scene with a dual-dialogue card and
//       a tabletop document with every card; the editor reopens the
//       document OPEN names (chapter1, the default, screenplay, tabletop).
//       Five coloured tags, linked to the chapters and the scene; two smart
//       collections; bookmarks from the first chapter to the second and to
//       the tabletop document and one back from the third; three characters,
//       two relationships, an inn where the first chapter is set and a
//       timeline event linked to it; with TELLWICK_SEED_SWITCHER set also
//       three more characters, two locations and an idea board.
//       Two share links, one for the first chapter with comments and one
//       revoked. Three reviewers' tracked changes (passes 1, 2 and 3) in the
//       second chapter's first long paragraph. Prints "project=<id>", "<name>=<document id>",
//       "share_comment=<token>" and "share_revoked=<token>" lines. With
//       TELLWICK_SEED_DESIGN set to a game system ("dnd5e") the project takes
//       that system's module design with the editor's design preview on.
//   tellwick_seed writing TYPE [USER_ID]
//       the writing sample of TYPE (novel, short_story, screenplay, research,
//       poetry, blog) through the application's own seeding, for USER_ID
//       ("local" by default); seeding again replaces it under the same ids.
//       Prints "project=<id>".
//   tellwick_seed sample KEY [USER_ID]
//       the game-system sample of KEY (dnd5e, pathfinder2e, osr, ...) through
//       the application's own seeding, for USER_ID ("local" by default);
//       KEY qob_full writes the sample module "The Shattered Crown".
//       Prints "project=<id>".
//   tellwick_seed planning
//       a novel project for the planning screens: in the Manuscript folder
//       the folders "Act One" (two chapters) and "Act Two" (two scenes and
//       a beat), a note in the Notes folder, and the plotlines "Main Plot"
//       and "The Smuggler" with a few plot points; the idea boards
//       "Saltmarsh" (a dozen pins, pictures the tool paints and placeholders,
//       a stroke, a rectangle, an arrow and a text) and an empty "Characters";
//       for the graph, four characters of different roles with relationships,
//       two connected locations, two allied organizations, a tag and two
//       timeline events. Prints "project=<id>".
//   tellwick_seed boards PROJECT_ID
//       prints "<caption>|<x>|<y>" for each pin of the project's boards.
//   tellwick_seed timeline [empty]
//       a novel project for the Timeline destination: two chapters, three
//       plotlines, a default Gregorian calendar and eight events dated in it,
//       with labelled connections, an optional event and one linked to the
//       chapter; "empty" leaves the events out; "views" spreads the events
//       over three years (one undated) and casts two characters in them, for
//       the List and Spreadsheet views. Prints "project=<id>".
//   tellwick_seed calendar
//       a novel project with the Gregorian calendar (its default) and an
//       18-month one, stored by the local user, and five timeline events in
//       March 2024 of the Gregorian one. Prints "project=<id>".
//   tellwick_seed tabletop
//       a tabletop project on dnd5e with the chapter "The Vault" (two short
//       paragraphs around a dnd5e stat block linked to "Brannoc the Smith",
//       whose "statBlockData" holds the same data), three characters, two
//       locations, the item entries "Brass Lantern" and "Silver Key", and a whole module
//       (tests/support/module_world.h): a cast with drawn avatars (one
//       whose file is deleted), locations with map pictures,
//       organizations, relationships, timeline events in a default
//       calendar, an entry of every compendium kind and the chapters
//       "Arrival" and "Into the Deep" at the top of the binder holding
//       every kind of tabletop block with references to the cast; a second
//       tabletop project "Starfall Station" without chapters; and a novel project
//       with the chapter "Chapter One" holding the headings "Chapter 1" and
//       "Chapter 2" with a paragraph under each, and three characters; last
//       a qob module "Brightmoor Crossing" without compendium entries whose
//       chapter "The Crossroads" holds two paragraphs. The editor reopens
//       each project's chapter. Prints "project=<id>", "chapter=<id>",
//       "novel=<id>", "novel_chapter=<id>", "module_empty=<id>", "qob=<id>",
//       "qob_chapter=<id>" and "stat_block=<node id>".
//   tellwick_seed screenplay
//       a screenplay project "Harbour Lights" whose scene "Scene One" (a
//       transition and an action line, in the screenplay layout) the editor
//       reopens, and the locations "Harbour Office" and "Lighthouse
//       Gallery". Prints "project=<id>" and "scene=<id>".
//   tellwick_seed goal PROJECT_ID TARGET
//       a daily words goal of TARGET words for the project, started today
//       at its word count. Prints "goal=<id>".
//   tellwick_seed calendars PROJECT_ID
//       prints "<name>|<user id>|<month count>" per calendar of the project.
//   tellwick_seed plotpoints PROJECT_ID
//       prints one line per plot point of the project, by scene and
//       plotline: "<scene title>|<plotline name>|<synopsis>|<notes>|<key
//       moment 0 or 1>".
//       With TELLWICK_SEED_OUTLINER set, the chapters get statuses, labels,
//       targets, synopses and points of view, and a part folder "Book Two"
//       holds six scenes that have them too, for the outliner.
//       With TELLWICK_SEED_STATUSES set, the chapters and the scene carry
//       writing statuses, colour labels and synopses (the status board).
//   tellwick_seed show DOCUMENT_ID
//       prints "content_version=<n>" and "status=<stored status>", then the
//       document's plain text.
//   tellwick_seed block DOCUMENT_ID NODE_ID
//       prints "<key>=<text>" for each text at the top level of the
//       document's block NODE_ID, in stored order, then
//       "fields.<key>=<text>" for each text of its "fields".
//   tellwick_seed metadata DOCUMENT_ID
//       prints the document's stored metadata, one line of JSON.
//   tellwick_seed snapshots DOCUMENT_ID
//       prints the name of each of the document's snapshots, one a line.
//   tellwick_seed compendium
//       a tabletop project of the game system qob with the module id
//       "sunken-crypt": one compendium entry of every kind with filled
//       fields (the table, item, recipe, quest and shop in older stored
//       shapes; the quest giver, shopkeeper and a creature are characters of
//       the project, the encounter's treasure the item), the chapter "The Crypt Below" holding blocks linked to the
//       item, quest and room entry entries, and a legacy faction document
//       with its organization; and a second tabletop project of the system
//       dnd5e without entries. Prints "project=<id>", "empty_project=<id>",
//       "chapter=<id>", "faction=<id>" and "<kind's stored text>=<id>" lines.
//   tellwick_seed shares PROJECT_ID
//       prints one line per share link of the project, newest first:
//       "<document id or ->|<stored permission>|<revoked 0 or 1>".
//   tellwick_seed changes DOCUMENT_ID
//       prints one line per tracked change of the document, oldest first:
//       "<id>|<stored status>".
//   tellwick_seed rows PROJECT_ID
//       prints one line per live row of the project, in the binder's order
//       (depth first): "<depth>|<sort order>|<type>|<content version>|<parent
//       title>|<title>".
//   tellwick_seed cast PROJECT_ID
//       prints the name of each of the project's characters, one a line.
//
// Exit status 0 on success; 1 with a message on standard error otherwise.

#include "features/research/data/research_repository.h"
#include "features/research/domain/web_clip_page.h"
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QFile>
#include <QFuture>
#include <QTextStream>
#include <algorithm>
#include <tuple>
#include <functional>
#include <map>
#include <cstdio>
#include <memory>
#include <tuple>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/plotline_operations.h"
#include "core/database/operations/tracked_change_operations.h"
#include "features/calendar/data/presets/calendar_presets.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/goals/data/repositories/goal_repository.h"
#include "features/goals/data/sessions/writing_session_operations.h"
#include <QRandomGenerator>
#include <QUuid>
#include "features/timeline/data/repositories/timeline_repository.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/models/organization_model.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "core/router/navigation_memory.h"
#include "core/security/local_database_encryption_bootstrapper.h"
#include "core/sync/sync_service.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/plotting/data/repositories/outliner_column_preferences.h"
#include "features/projects/bloc/tabletop_auto_theme.h"
#include "features/plotting/data/models/plot_point_model.h"
#include "features/plotting/data/models/plotline_model.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/collections/data/collection_repository.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "features/idea_boards/presentation/widgets/drawing/stroke_geometry.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/scratchpad/data/repositories/scratchpad_repository.h"
#include "features/samples/data/system_samples.h"
#include "features/samples/data/writing_samples.h"
#include "features/samples/data/ymra_test_project.h"
#include "features/tags/data/tag_repository.h"
#include "features/bookmarks/data/repositories/bookmark_repository.h"
#include "features/collaboration/data/share_repository.h"
#include "features/characters/data/models/character_model.h"
#include "features/characters/data/models/relationship_model.h"
#include "features/locations/data/models/location_model.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/calendar/data/presets/calendar_presets.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "platform/json/json.h"
#include "platform/paths/app_paths.h"
#include "platform/sql/database.h"
#include "platform/prefs/json_file_preference_store.h"
#include "support/module_world.h"

namespace {

using namespace tellwick;

int seedFail(const QString& message) {
  QTextStream(stderr) << "tellwick_seed: " << message << '\n';
  return 1;
}

template <class T>
T seedWait(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return future.result();
}

// The first `count` chapters ("# " headings) of a Markdown manuscript.
std::vector<std::pair<QString, QString>> seedChapters(const QString& markdown, int count) {
  std::vector<std::pair<QString, QString>> chapters;
  for (const QString& line : markdown.split(u'\n')) {
    if (line.startsWith(QLatin1String("# "))) {
      if (static_cast<int>(chapters.size()) == count) break;
      chapters.emplace_back(line.mid(2).trimmed(), QString());
    }
    if (!chapters.empty()) chapters.back().second += line + u'\n';
  }
  return chapters;
}

Json seedPara(const char* id, const char* text, const char* kind = nullptr) {
  Json node{{"type", "paragraph"}, {"id", id}, {"text", text}};
  if (kind) node["exportBlockType"] = kind;
  return node;
}

// The chapter's first body paragraph with a character reference over its
// first word and a green annotation over the next two, as a writer marks them.
std::string seedMarkChapter(const std::string& content) {
  auto parsed = parseJson(std::string_view(content));
  if (!parsed) return content;
  Json json = parsed.value();
  if (!json.is_object() || !json.contains("nodes") || !json["nodes"].is_array()) return content;
  for (Json& node : json["nodes"]) {
    if (node.value("type", std::string()) != "paragraph") continue;
    Json& text = node["text"];
    if (text.is_string()) text = Json{{"text", text.get<std::string>()}, {"spans", Json::array()}};
    const std::string plain = text.value("text", std::string());
    const std::size_t first = plain.find(' ');
    const std::size_t second = first == std::string::npos ? first : plain.find(' ', first + 1);
    const std::size_t third = second == std::string::npos ? second : plain.find(' ', second + 1);
    if (third == std::string::npos) continue;
    auto span = [](std::size_t start, std::size_t end, Json attribution) {
      return Json{{"start", start}, {"end", end}, {"attribution", std::move(attribution)}};
    };
    text["spans"].push_back(span(0, first - 1, Json{{"type", "entity_ref"}, {"entityType", "character"}, {"entityId", "ferrywoman"}}));
    text["spans"].push_back(
        span(first + 1, third - 1, Json{{"type", "annotation"}, {"colorKey", "green"}, {"annotationGroupId", "seed"}}));
    break;
  }
  return dumpJson(json);
}

// Three reviewers' changes of passes 1, 2 and 3 over the chapter's first
// paragraph of at least eight words: its second word inserted, its fourth
// struck, its seventh inserted, as another client of the account syncs them.
std::optional<QString> seedTrackedChanges(database::AppDatabase& db, const std::string& projectId,
                                          const std::string& documentId, const std::string& content) {
  auto parsed = parseJson(std::string_view(content));
  if (!parsed || !parsed.value().contains("nodes")) return QStringLiteral("the chapter for tracked changes is unreadable");
  for (const Json& node : parsed.value()["nodes"]) {
    if (node.value("type", std::string()) != "paragraph" || !node.contains("text")) continue;
    const Json& text = node["text"];
    const QString plain = QString::fromStdString(text.is_string() ? text.get<std::string>() : text.value("text", std::string()));
    std::vector<std::pair<int, int>> words;  // start and length, the space after included
    for (int at = 0; at < plain.size();) {
      const int space = plain.indexOf(u' ', at);
      const int end = space < 0 ? int(plain.size()) : space + 1;
      words.emplace_back(at, end - at);
      at = end;
    }
    if (words.size() < 8) continue;
    struct Mark {
      std::size_t word;
      const char* type;
      const char* author;
      std::int64_t pass;
    };
    const Mark marks[] = {{1, "insertion", "Rosa Hale", 1}, {3, "deletion", "Ian Marsh", 2}, {6, "insertion", "Rosa Hale", 3}};
    const DateTime made = DateTime::nowUtc();
    int n = 0;
    for (const Mark& mark : marks) {
      const auto [start, length] = words[mark.word];
      const std::string span = plain.mid(start, length).toStdString();
      database::TrackedChangesTableCompanion row;
      row.id = "seed-change-" + std::to_string(++n);
      row.documentId = documentId;
      row.projectId = projectId;
      row.changeType = std::string(mark.type);
      row.nodeId = node.value("id", std::string());
      row.offset = std::int64_t{start};
      row.length = std::int64_t{length};
      if (std::string_view(mark.type) == "insertion") {
        row.newText = span;
      } else {
        row.oldText = span;
      }
      row.authorId = std::string(mark.author) == "Rosa Hale" ? std::string("seed-reviewer-rosa") : std::string("seed-reviewer-ian");
      row.authorName = std::string(mark.author);
      row.revisionPass = mark.pass;
      row.status = std::string("pending");
      row.createdAt = made.addSeconds(n);
      if (!db.trackedChangesTable().insert(row)) return QStringLiteral("a tracked change could not be stored");
    }
    return std::nullopt;
  }
  return QStringLiteral("the chapter has no paragraph for tracked changes");
}

std::string seedScreenplay() {
  Json nodes = Json::array({
      seedPara("sc1", "INT. LIGHTHOUSE - NIGHT", "sceneHeading"),
      seedPara("sc1a", "Rain hammers the glass. ANNA climbs the last steps, a lantern in her fist.", "action"),
      seedPara("sc1c", "ANNA", "characterName"),
      seedPara("sc1d", "Ben? The light went out an hour ago.", "dialogue"),
      seedPara("sc1p", "(quietly)", "parenthetical"),
      seedPara("sc1d2", "Tell me you can hear me.", "dialogue"),
      [] {
        Json cue = seedPara("sc1c2", "BEN", "characterName");
        cue["isDualDialogue"] = true;
        return cue;
      }(),
      seedPara("sc1d3", "Up here. Mind the ninth step.", "dialogue"),
      Json{{"type", "dual_dialogue"},
           {"id", "sc1dual"},
           {"character1", "anna"},
           {"dialogue1", "We have to go now!"},
           {"character2", "ben"},
           {"dialogue2", "Not without the map."}},
      seedPara("sc2", "EXT. HARBOUR - CONTINUOUS", "sceneHeading"),
      seedPara("sc2a", "The boats strain at their ropes. Far out, a second light answers.", "action"),
      seedPara("sc2t", "CUT TO:", "transition"),
  });
  return dumpJson(Json{{"version", 1}, {"nodes", nodes}});
}

std::string seedTabletop() {
  QFile file(QStringLiteral(":/seed/block_cards.json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

struct SeedLibrary {
  std::unique_ptr<database::AppDatabase> db;
};

// The library opened as start-up opens it; the error in the user's words.
std::optional<QString> seedOpen(SeedLibrary& library) {
  auto& service = sync::SyncService::instance();
  service.bindEncryptionBootstrapper(std::make_shared<security::LocalDatabaseEncryptionBootstrapper>());
  service.configureEncryptedDatabaseFactory();
  const auto opened = seedWait(service.initializeLocalOnly());
  if (!opened) return QStringLiteral("the library could not be opened: ") + QString::fromStdString(opened.error().describe());
  auto handle = service.database();
  if (!handle) return QStringLiteral("the library is not open");
  library.db = database::AppDatabase::powersync((*handle)->connection(), *handle);
  return std::nullopt;
}

// A project (a novel unless told otherwise) with its default folders; the root folders by title, the
// Manuscript folder also under "manuscript". The error in the user's words.
struct SeedProject {
  std::string id;
  std::map<std::string, std::string> folders;
};
std::optional<QString> seedNovelProject(SeedLibrary& library, const char* title, const char* description,
                                        SeedProject& made, projects::ProjectType type = projects::ProjectType::novel) {
  projects::ProjectRepository projectsRepo(*library.db);
  auto project = projectsRepo.createProject(title, std::string(description), type);
  if (!project) return QStringLiteral("the project could not be stored");
  made.id = project.value().id;
  if (!projectsRepo.ensureDefaultBinderStructure(made.id, projects::projectTypeStoredName(type)))
    return QStringLiteral("the binder folders could not be stored");
  auto roots = database::DocumentOperations(*library.db).getRootDocuments(made.id);
  if (!roots) return QStringLiteral("the binder could not be read");
  for (const auto& row : roots.value()) {
    if (!row.isFolder) continue;
    made.folders[row.title] = row.id;
    if (row.folderType == std::optional<std::string>("manuscript")) made.folders["manuscript"] = row.id;
  }
  if (!made.folders.contains("manuscript")) return QStringLiteral("the project has no Manuscript folder");
  return std::nullopt;
}

int writingCommand(const QString& type, const QString& userId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto preferences = std::make_shared<JsonFilePreferenceStore>(configDir());
  if (!preferences->load()) return seedFail(QStringLiteral("the preferences could not be read"));
  auto seeded = samples::createWritingSeedProject(*library.db, preferences, userId, type);
  if (!seeded) return seedFail(seeded.error().message);
  QTextStream(stdout) << "project=" << QString::fromStdString(seeded.value().projectId) << '\n';
  return 0;
}

int systemSampleCommand(const QString& key, const QString& userId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto preferences = std::make_shared<JsonFilePreferenceStore>(configDir());
  if (!preferences->load()) return seedFail(QStringLiteral("the preferences could not be read"));
  auto seeded = key == QLatin1String("qob_full")
                    ? samples::createYmraTestProject(*library.db, preferences, userId)
                    : samples::createSystemTestProject(*library.db, preferences, key, userId);
  if (!seeded) return seedFail(seeded.error().message);
  QTextStream(stdout) << "project=" << QString::fromStdString(seeded.value().projectId) << '\n';
  return 0;
}

int seedCommand(const QString& manuscriptPath, const QString& open) {
  QFile manuscript(manuscriptPath);
  if (!manuscript.open(QIODevice::ReadOnly)) return seedFail(QStringLiteral("cannot read ") + manuscriptPath);
  // TELLWICK_SEED_CHAPTERS: how many of the manuscript's chapters (default 3).
  const int chapterCount = qEnvironmentVariableIntValue("TELLWICK_SEED_CHAPTERS");
  const auto chapters = seedChapters(QString::fromUtf8(manuscript.readAll()), chapterCount > 0 ? chapterCount : 3);
  if (chapters.empty()) return seedFail(QStringLiteral("no chapters (\"# \" headings) in ") + manuscriptPath);
  const std::string tabletop = seedTabletop();
  if (tabletop.empty()) return seedFail(QStringLiteral("the tabletop fixture is missing"));

  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  SeedProject seeded;
  if (auto error = seedNovelProject(library, "The Lantern Road", "A story in three tellings.", seeded))
    return seedFail(*error);
  const std::string projectId = seeded.id;
  const database::DocumentOperations documents(*library.db);
  const std::optional<std::string> manuscriptFolder = seeded.folders["manuscript"];

  std::vector<std::pair<std::string, std::string>> made;
  auto add = [&](const std::string& key, const QString& title, const std::string& content,
                 const std::optional<Json>& metadata, std::int64_t order) -> bool {
    database::DocumentsTableCompanion row;
    row.id = "seed-" + key;
    row.projectId = projectId;
    row.parentId = *manuscriptFolder;
    row.title = title.toStdString();
    row.content = content;
    row.documentType = std::string("chapter");
    // The counts the editor would store, so the binder and the picker show them.
    const ContentCounts counts = editing::calculateContentCounts(content, std::nullopt);
    row.wordCount = std::int64_t{counts.words};
    row.characterCount = std::int64_t{counts.characters};
    row.sortOrder = order;
    row.depth = std::int64_t{1};
    if (metadata) row.metadata = dumpJson(*metadata);
    if (!documents.insertDocument(row)) return false;
    made.emplace_back(key, "seed-" + key);
    return true;
  };
  std::int64_t order = 0;
  std::string secondChapter;
  for (const auto& [title, text] : chapters) {
    std::string content = editor::DocumentSerializer::fromMarkdown(text);
    if (order == 0) content = seedMarkChapter(content);
    if (order == 1) secondChapter = content;
    if (!add("chapter" + std::to_string(order + 1), title, content, std::nullopt, order))
      return seedFail(QStringLiteral("a chapter could not be stored"));
    ++order;
  }
  if (!add("screenplay", QStringLiteral("The Lighthouse (script)"), seedScreenplay(),
           Json{{"layoutPresetId", "screenplay"}}, order++) ||
      !add("tabletop", QStringLiteral("The Sunken Keep"), tabletop, std::nullopt, order++))
    return seedFail(QStringLiteral("a document could not be stored"));

  // A document the split view's second pane shows read-only (a beat), with a link to tap.
  if (!qgetenv("TELLWICK_SEED_READER").isEmpty()) {
    database::DocumentsTableCompanion row;
    row.id = "seed-reading";
    row.projectId = projectId;
    row.parentId = *manuscriptFolder;
    row.title = "Reading copy";
    row.content = editor::DocumentSerializer::fromMarkdown(std::string(
        "[The harbour guide for every traveller on the road](https://example.com/harbour-guide)\n\n"
        "The lantern swung above the quay while the ferrymen argued about the tide.\n\n"
        "Nobody on the boats believed the storm would come before the market closed."));
    row.documentType = std::string("beat");
    row.sortOrder = order++;
    row.depth = std::int64_t{1};
    if (!documents.insertDocument(row)) return seedFail(QStringLiteral("the reading copy could not be stored"));
  }

  if (!qgetenv("TELLWICK_SEED_OUTLINER").isEmpty()) {
    struct Planned {
      const char* title;
      const char* status;
      const char* label;
      std::int64_t words;
      std::int64_t target;
      const char* pov;
      const char* synopsis;
    };
    const Planned chapters[] = {
        {nullptr, "final", "green", 0, 3000, "Mara", "Mara leaves the harbour town before dawn."},
        {nullptr, "revised", "blue", 0, 2500, "Ian", "The road splits at the old mill; Ian takes the ferry."},
        {nullptr, "revised", "red", 0, 4000, "Mara", "A storm keeps them at the inn, and a stranger knows her name."},
    };
    for (std::size_t i = 0; i < std::size(chapters) && i < made.size(); ++i) {
      database::DocumentsTableCompanion change;
      change.status = std::string(chapters[i].status);
      change.colorLabel = std::string(chapters[i].label);
      change.targetWordCount = chapters[i].target;
      change.synopsis = std::string(chapters[i].synopsis);
      change.metadata = dumpJson(Json{{"pov", chapters[i].pov}});
      if (!documents.updateDocument(made[i].second, change)) return seedFail(QStringLiteral("a chapter could not be planned"));
    }
    database::DocumentsTableCompanion part;
    part.id = std::string("seed-part2");
    part.projectId = projectId;
    part.parentId = *manuscriptFolder;
    part.title = std::string("Book Two: The Crossing");
    part.documentType = std::string("folder");
    part.isFolder = true;
    part.sortOrder = order++;
    part.depth = std::int64_t{1};
    part.metadata = dumpJson(Json{{"sectionType", "part"}});
    if (!documents.insertDocument(part)) return seedFail(QStringLiteral("the part folder could not be stored"));
    const Planned scenes[] = {
        {"The Ferryman", "revised", "red", 1840, 2000, "Ian", "The ferryman asks for a coin he has never seen."},
        {"Fog on the Water", "draft", "orange", 960, 1500, "Mara", "Mara hears bells under the water."},
        {"The Drowned Chapel", "draft", "red", 2210, 2000, "Ian", "A chapel roof breaks the surface at low tide."},
        {"Lantern Signals", "final", "purple", 1530, 1500, "Mara", "Three lights on the far shore answer hers."},
        {"What the Tide Left", "revised", "yellow", 420, 1800, "", "Driftwood carved with the family's mark."},
        {"Landfall", "draft", "red", 0, 0, "Ian", ""},
    };
    std::int64_t sceneOrder = 0;
    for (const Planned& scene : scenes) {
      database::DocumentsTableCompanion row;
      row.id = "seed-scene" + std::to_string(sceneOrder + 1);
      row.projectId = projectId;
      row.parentId = std::string("seed-part2");
      row.title = std::string(scene.title);
      row.documentType = std::string("scene");
      row.status = std::string(scene.status);
      row.colorLabel = std::string(scene.label);
      row.wordCount = scene.words;
      row.targetWordCount = scene.target;
      if (*scene.synopsis) row.synopsis = std::string(scene.synopsis);
      if (*scene.pov) row.metadata = dumpJson(Json{{"pov", scene.pov}});
      row.sortOrder = sceneOrder++;
      row.depth = std::int64_t{2};
      if (!documents.insertDocument(row)) return seedFail(QStringLiteral("a scene could not be stored"));
    }
  }
  // Writing statuses, labels and synopses for the status board's cards.
  if (!qgetenv("TELLWICK_SEED_STATUSES").isEmpty()) {
    const struct {
      const char* id;
      const char* status;
      const char* label;
      const char* synopsis;
    } seedCards[] = {
        {"seed-chapter1", "draft", "red", "Mara walks the harbour road at dusk and meets the lamplighter."},
        {"seed-chapter2", "revised", "blue", "The storm closes the pass; the travellers shelter at the inn."},
        {"seed-chapter3", "final", "green", "A letter from the keep changes what the lantern means."},
        {"seed-screenplay", "revised", "purple", "The lighthouse scene, told as a script."},
    };
    for (const auto& card : seedCards) {
      database::DocumentsTableCompanion change;
      change.status = std::string(card.status);
      change.colorLabel = std::string(card.label);
      change.synopsis = std::string(card.synopsis);
      if (!library.db->documentsTable().update(change, database::Where{"id = ?", {std::string(card.id)}}))
        return seedFail(QStringLiteral("a card's status could not be stored"));
    }
  }

  // Tags, so the binder shows its dots and filter bar.
  tags::TagRepository tagRepo(*library.db);
  const std::pair<const char*, const char*> seedTags[] = {
      {"Draft", "#E53935"}, {"Revise", "#FB8C00"}, {"Subplot", "#43A047"}, {"Research", "#1E88E5"}, {"Final", "#8E24AA"}};
  std::vector<std::string> tagIds;
  for (const auto& [name, color] : seedTags) {
    auto tag = tagRepo.createTag(name, std::string(color), projectId);
    if (!tag) return seedFail(QStringLiteral("a tag could not be stored"));
    tagIds.push_back(tag.value().id);
  }
  const std::pair<const char*, int> seedLinks[] = {{"seed-chapter1", 0}, {"seed-chapter1", 2}, {"seed-chapter1", 3},
                                                   {"seed-chapter2", 1}, {"seed-chapter3", 4}, {"seed-chapter3", 0},
                                                   {"seed-screenplay", 2}};
  for (const auto& [document, tag] : seedLinks) {
    auto linked = tagRepo.addTagToDocument(document, tagIds[static_cast<std::size_t>(tag)]);
    // A short manuscript has fewer chapters.
    if (!linked && linked.error().kind != tags::TagError::Kind::noSuchDocument)
      return seedFail(QStringLiteral("a tag link could not be stored"));
  }

  // Two smart collections: the drafts tagged "Draft", and the documents that name the lighthouse.
  collections::CollectionRepository collectionRepo(*library.db);
  collections::FilterCriteria draftTagged;
  draftTagged.tagIds.insert(tagIds[0]);
  draftTagged.statuses.insert(binder::DocumentStatus::draft);
  collections::FilterCriteria lighthouse;
  lighthouse.textSearch = "lighthouse";
  lighthouse.documentTypes.insert(binder::DocumentType::chapter);
  if (!collectionRepo.createCollection(projectId, "Tagged drafts", draftTagged) ||
      !collectionRepo.createCollection(projectId, "The lighthouse", lighthouse))
    return seedFail(QStringLiteral("a collection could not be stored"));

  // What the quick switcher lists beside the documents, only when asked: the application gives each
  // character and location a binder twin, which would move the rows other checks click.
  if (qEnvironmentVariableIsSet("TELLWICK_SEED_SWITCHER")) {
    characters::CharacterRepositoryImpl characterRepo(*library.db);
    const std::pair<const char*, characters::CharacterRole> seedCharacters[] = {
        {"Lana Marsh", characters::CharacterRole::protagonist},
        {"Captain Ilan Roe", characters::CharacterRole::antagonist},
        {"Old Lanyard", characters::CharacterRole::supporting}};
    int n = 0;
    for (const auto& [name, role] : seedCharacters) {
      characters::CharacterEntity c;
      c.id = "seed-character" + std::to_string(++n);
      c.projectId = projectId;
      c.name = name;
      c.role = role;
      c.createdAt = c.updatedAt = DateTime::now();
      if (!characterRepo.createCharacter(c)) return seedFail(QStringLiteral("a character could not be stored"));
    }
    locations::LocationRepositoryImpl locationRepo(*library.db);
    const std::pair<const char*, const char*> seedLocations[] = {{"Lantern Quay", "harbour"}, {"The Salt Lanes", "district"}};
    n = 0;
    for (const auto& [name, type] : seedLocations) {
      locations::LocationEntity l;
      l.id = "seed-location" + std::to_string(++n);
      l.projectId = projectId;
      l.name = name;
      l.type = type;
      l.createdAt = l.updatedAt = DateTime::now();
      if (!locationRepo.createLocation(l)) return seedFail(QStringLiteral("a location could not be stored"));
    }
    if (!idea_boards::IdeaBoardRepository(*library.db).createBoard(projectId, "Lantern plot ideas"))
      return seedFail(QStringLiteral("the idea board could not be stored"));
  }
  // Links between the chapters, and planning rows that name the first one, for the side panels.
  bookmarks::BookmarkRepository bookmarkRepo(*library.db);
  const std::tuple<const char*, const char*, const char*> seedBookmarks[] = {
      {"seed-chapter1", "seed-chapter2", "Where the road forks"},
      {"seed-chapter1", "seed-tabletop", ""},
      {"seed-chapter3", "seed-chapter1", ""}};
  for (const auto& [source, target, label] : seedBookmarks) {
    auto linked = bookmarkRepo.createBookmark(label, source, target, projectId);
    if (!linked && linked.error().kind != bookmarks::BookmarkError::Kind::noSuchDocument)
      return seedFail(QStringLiteral("a bookmark could not be stored"));
  }
  // Two share links: the first chapter for reading and comments for 30
  // days, and a project-wide one made a minute earlier and revoked.
  const DateTime shareTime = DateTime::now();
  auto revokedShare =
      collaboration::ShareRepository(*library.db, [&] { return shareTime.addSeconds(-60); })
          .createLink(projectId, std::nullopt, collaboration::SharePermission::readOnly, std::nullopt);
  collaboration::ShareRepository shares(*library.db, [&] { return shareTime; });
  auto chapterShare = shares.createLink(projectId, std::string("seed-chapter1"),
                                        collaboration::SharePermission::readComment, shareTime.addSeconds(2592000));
  if (!revokedShare || !chapterShare || !shares.revokeLink(revokedShare.value().id))
    return seedFail(QStringLiteral("a share link could not be stored"));
  // Reviewers' tracked changes in the second chapter.
  if (!secondChapter.empty()) {
    if (auto error = seedTrackedChanges(*library.db, projectId, "seed-chapter2", secondChapter)) return seedFail(*error);
  }
  const DateTime now = DateTime::nowUtc();
  for (const auto& [id, name] : {std::pair{"seed-mara", "Mara Quill"}, std::pair{"seed-tobin", "Tobin Ash"},
                                 std::pair{"seed-warden", "The Warden"}}) {
    characters::CharacterEntity person;
    person.id = id;
    person.projectId = projectId;
    person.name = name;
    person.createdAt = person.updatedAt = now;
    if (!library.db->characters().insert(characters::CharacterModel::fromEntity(person).toCompanion()))
      return seedFail(QStringLiteral("a character could not be stored"));
  }
  const std::tuple<const char*, const char*, characters::RelationshipType, std::optional<std::string>, int>
      seedRelationships[] = {{"seed-mara", "seed-tobin", characters::RelationshipType::friend_, std::nullopt, 4},
                             {"seed-warden", "seed-mara", characters::RelationshipType::rival, "Sworn rival", 5}};
  int relationshipCount = 0;
  for (const auto& [a, b, type, label, intensity] : seedRelationships) {
    characters::RelationshipEntity tie;
    tie.id = "seed-tie-" + std::to_string(++relationshipCount);
    tie.projectId = projectId;
    tie.sourceCharacterId = a;
    tie.targetCharacterId = b;
    tie.type = type;
    tie.customLabel = label;
    tie.strength = intensity;
    tie.createdAt = tie.updatedAt = now;
    if (!library.db->relationships().insert(characters::RelationshipModel::fromEntity(tie).toCompanion(true)))
      return seedFail(QStringLiteral("a relationship could not be stored"));
  }
  locations::LocationEntity inn;
  inn.id = "seed-inn";
  inn.projectId = projectId;
  inn.name = "The Lantern Inn";
  inn.sceneIds = {"seed-chapter1"};
  inn.characterIds = {"seed-mara"};
  inn.createdAt = inn.updatedAt = now;
  if (!library.db->locations().insert(locations::LocationModel::fromEntity(inn).toCompanion()))
    return seedFail(QStringLiteral("the location could not be stored"));
  timeline::NewTimelineEvent event;
  event.projectId = projectId;
  event.title = "The lantern goes out";
  event.characterIds = {"seed-mara"};
  event.locationIds = {"seed-inn"};
  event.linkedDocumentId = "seed-chapter1";
  if (!timeline::TimelineRepository(*library.db).createEvent(event))
    return seedFail(QStringLiteral("the timeline event could not be stored"));

  // The editor reopens that document when the project opens.
  if (std::none_of(made.begin(), made.end(), [&](const auto& entry) { return entry.first == open.toStdString(); }))
    return seedFail(QStringLiteral("no document named ") + open);
  auto preferences = std::make_shared<JsonFilePreferenceStore>(configDir());
  if (!preferences->load()) return seedFail(QStringLiteral("the preferences could not be read"));
  // A tabletop system named: the project takes that system's module design, preview on, as a new
  // tabletop project does.
  if (const QByteArray system = qgetenv("TELLWICK_SEED_DESIGN"); !system.isEmpty()) {
    if (!projects::applyAutoTheme(*preferences, projectId, system.toStdString()))
      return seedFail(QStringLiteral("the design theme could not be stored"));
  }
  // The outliner shows the progress bars too.
  if (!qgetenv("TELLWICK_SEED_OUTLINER").isEmpty()) {
    auto columns = plotting::OutlinerColumnConfig::defaults();
    columns.visibleColumns.emplace_back("progress");
    if (!plotting::OutlinerColumnPreferences(preferences).save(projectId, columns))
      return seedFail(QStringLiteral("the outliner's columns could not be stored"));
  }
  // The scratchpad's character, location and scene blocks; its first-run tip counts as seen.
  scratchpad::ScratchpadRepository scratchpads(*library.db, *preferences);
  const std::string notes =
      "Ideas for act two\n\nCharacter: Elena Vasquez\nRetired detective, mid-50s\nTags: protagonist, detective\n\n"
      "Location: Harborview Cottage\nA weathered cottage on the cliffs\nRegion: Cliffside District\n\n"
      "Scene: The Discovery\nElena finds a locked box washed\nashore during a morning walk.\n\n";
  if (!scratchpads.saveContent(projectId, notes)) return seedFail(QStringLiteral("the scratchpad could not be stored"));
  scratchpads.markTipShown(projectId);
  NavigationMemory::init(preferences);
  NavigationMemory::save(QString::fromStdString(projectId), QString::fromLatin1(NavigationMemory::editor),
                         QStringLiteral("seed-") + open);

  // The research viewers' items, with TELLWICK_SEED_RESEARCH set: a painted picture, a three-page PDF
  // and a Markdown note, imported into the Research folder as the binder imports them.
  if (!qgetenv("TELLWICK_SEED_RESEARCH").isEmpty()) {
    const auto folder = seeded.folders.find("Research");
    if (folder == seeded.folders.end()) return seedFail(QStringLiteral("the project has no Research folder"));
    QTemporaryDir scratch;
    QImage picture(900, 600, QImage::Format_RGB32);
    {
      QPainter painter(&picture);
      QLinearGradient sky(0, 0, 0, 600);
      sky.setColorAt(0, QColor(0x8f, 0xb8, 0xde));
      sky.setColorAt(1, QColor(0xf3, 0xd9, 0xb1));
      painter.fillRect(picture.rect(), sky);
      painter.setBrush(QColor(0x3b, 0x5e, 0x4a));
      painter.setPen(Qt::NoPen);
      painter.drawEllipse(QPointF(250, 720), 520, 300);
      painter.setBrush(QColor(0x2a, 0x44, 0x38));
      painter.drawEllipse(QPointF(720, 760), 480, 300);
    }
    const QString picturePath = scratch.filePath(QStringLiteral("harbour.png"));
    picture.save(picturePath, "PNG");
    const QString pdfPath = scratch.filePath(QStringLiteral("tide-tables.pdf"));
    {
      // Shapes only: the tool runs without a GUI application, which text would need for its fonts.
      QPdfWriter writer(pdfPath);
      QPainter painter(&writer);
      for (int page = 1; page <= 3; ++page) {
        if (page > 1) writer.newPage();
        painter.fillRect(QRect(600, 600, 7000, 500), QColor(0x1e, 0x5a, 0x8a));
        for (int bar = 0; bar < 12; ++bar)
          painter.fillRect(QRect(600 + bar * 580, 2000 + (bar * page * 37) % 900, 420, 4000), QColor(0x6f, 0x9f, 0xc8));
      }
    }
    const QString notesPath = scratch.filePath(QStringLiteral("lamplighters.md"));
    {
      QFile notes(notesPath);
      if (!notes.open(QIODevice::WriteOnly)) return seedFail(QStringLiteral("the research note could not be written"));
      notes.write("# The lamplighters' guild\n\n*Founded* after the great storm.\n\n- Oil from the north\n- Wicks of flax\n");
    }
    auto storage = std::make_shared<research::ResearchFileStorage>();
    research::ResearchRepository repository(
        std::shared_ptr<database::AppDatabase>(library.db.get(), [](database::AppDatabase*) {}), storage);
    const struct {
      const char* key;
      QString type;
      QString path;
      QString title;
    } items[] = {{"research_image", QStringLiteral("image/png"), picturePath, QStringLiteral("The harbour at dusk")},
                 {"research_pdf", QStringLiteral("application/pdf"), pdfPath, QStringLiteral("Tide tables")},
                 {"research_text", QStringLiteral("text/markdown"), notesPath, QStringLiteral("The lamplighters' guild")}};
    for (const auto& item : items) {
      auto stored = repository.importFile(item.type, folder->second, projectId, item.path, item.title);
      if (!stored) return seedFail(QStringLiteral("a research item could not be stored: ") + stored.error());
      made.emplace_back(item.key, stored.value().id);
    }
    // A clipped web page, converted as the clipper converts a fetched one (the binary never fetches loopback pages).
    const QString clipAddress = QStringLiteral("https://harbour.example/lamplighters");
    const auto clip = research::convertWebPage(
        QStringLiteral("<title>The Lamplighters of the Harbour Road</title><nav>Home</nav><article>"
                       "<h2>At dusk</h2><p>Every evening the <b>lamplighters</b> walked the harbour road.</p>"
                       "<ul><li>Oil from the north</li><li>Wicks of flax</li></ul>"
                       "<blockquote><p>Light the last lantern first.</p></blockquote></article>"),
        clipAddress, QStringLiteral("harbour.example"));
    if (!clip) return seedFail(QStringLiteral("the web page could not be converted"));
    auto clipped = repository.importWebPage(clip->markdown, folder->second, projectId, clipAddress, clip->title);
    if (!clipped) return seedFail(QStringLiteral("the clipped page could not be stored: ") + clipped.error());
    made.emplace_back("research_web-clip", clipped.value().id);
  }

  QTextStream out(stdout);
  out << "project=" << QString::fromStdString(projectId) << '\n';
  for (const auto& [key, id] : made) out << QString::fromStdString(key) << '=' << QString::fromStdString(id) << '\n';
  out << "share_comment=" << QString::fromStdString(chapterShare.value().token) << '\n';
  out << "share_revoked=" << QString::fromStdString(revokedShare.value().token) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// A picture the seed paints itself: a sky over hills in the given hue.
std::string seedPicture(int hue) {
  QImage image(320, 240, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 240);
  sky.setColorAt(0, QColor::fromHsv(hue, 90, 240));
  sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 120, 250));
  painter.fillRect(image.rect(), sky);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromHsv((hue + 180) % 360, 120, 110));
  painter.drawPolygon(QPolygon({QPoint(0, 240), QPoint(90, 130), QPoint(170, 190), QPoint(320, 100), QPoint(320, 240)}));
  painter.end();
  QByteArray jpeg;
  QBuffer out(&jpeg);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "JPEG", 85);
  return jpeg.toBase64().toStdString();
}

// Two idea boards: "Saltmarsh" with a dozen pins (pictures and placeholders),
// strokes and shapes, and an empty "Characters".
std::optional<QString> seedBoards(database::AppDatabase& db, const std::string& projectId) {
  idea_boards::IdeaBoardRepository boards(db);
  auto board = boards.createBoard(projectId, "Saltmarsh");
  if (!board || !boards.createBoard(projectId, "Characters")) return QStringLiteral("a board could not be stored");
  const char* captions[] = {"The marsh town", "Jory's boat", "Night market", "Lantern stall", "The ferry",
                            "Storm clouds", "Wardens' tower", "Tide tables", "Mara", "Salt flats",
                            "The lighthouse", "Landfall"};
  std::vector<idea_boards::IdeaBoardPinEntity> placed;
  for (int i = 0; i < 12; ++i) {
    idea_boards::NewPin pin{.caption = captions[i]};
    if (i % 3 != 2) pin.imageBase64 = seedPicture(i * 30);
    if (i == 5) pin.colorHex = "5C6BC0";
    auto made = boards.createPin(board.value().id, projectId, pin);
    if (!made) return QStringLiteral("a pin could not be stored");
    placed.push_back(made.value().copyWith({.canvasX = 60.0 + (i % 4) * 200, .canvasY = 60.0 + (i / 4) * 190,
                                            .canvasWidth = 180.0, .canvasHeight = i % 2 ? 140.0 : 160.0,
                                            .zIndex = std::int64_t(i)}));
  }
  if (!boards.batchUpdatePinPositions(placed)) return QStringLiteral("the pins could not be placed");
  idea_boards::StrokePoints wave;
  for (int i = 0; i <= 40; ++i) wave.emplace_back(900 + 40 * std::sin(i / 4.0), 70 + i * 6.5);
  const std::vector<idea_boards::CanvasDrawingEntity> drawings{
      {.id = "seed-stroke", .boardId = board.value().id, .pointsJson = idea_boards::encodePoints(wave),
       .strokeColorHex = "FFE91E63", .strokeWidth = 4},
      {.id = "seed-rect", .boardId = board.value().id, .type = idea_boards::CanvasDrawingType::rectangle, .x = 40,
       .y = 40, .width = 420, .height = 390, .strokeColorHex = "FF2196F3", .strokeWidth = 3},
      {.id = "seed-arrow", .boardId = board.value().id, .type = idea_boards::CanvasDrawingType::arrow, .x = 1000,
       .y = 480, .width = -90, .height = -60, .endX = 910, .endY = 420, .strokeColorHex = "FF9C27B0",
       .strokeWidth = 3},
      {.id = "seed-text", .boardId = board.value().id, .type = idea_boards::CanvasDrawingType::text, .x = 850,
       .y = 370, .width = 200, .height = 30, .strokeColorHex = "FF00897B", .textContent = "Where it all turns",
       .fontSize = 16}};
  for (const auto& d : drawings)
    if (!boards.createDrawing(d, projectId)) return QStringLiteral("a drawing could not be stored");
  return std::nullopt;
}

// "<caption>|<x>|<y>" for each pin of the project's boards, then
// "drawing|<type>|<fill or ->|<text or ->" for each drawing.
int boardsCommand(const QString& projectId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  idea_boards::IdeaBoardRepository boards(*library.db);
  auto list = boards.getBoards(projectId.toStdString());
  if (!list) return seedFail(QStringLiteral("the boards could not be read"));
  QTextStream out(stdout);
  for (const auto& board : list.value()) {
    auto pins = boards.getPins(board.id);
    if (!pins) return seedFail(QStringLiteral("the pins could not be read"));
    for (const auto& pin : pins.value())
      out << QString::fromStdString(pin.caption) << '|' << pin.canvasX.value_or(-1) << '|' << pin.canvasY.value_or(-1)
          << '\n';
    auto drawings = boards.getDrawingsForBoard(board.id);
    if (!drawings) return seedFail(QStringLiteral("the drawings could not be read"));
    for (const auto& d : drawings.value())
      out << "drawing|" << QString::fromStdString(idea_boards::toString(d.type)) << '|'
          << QString::fromStdString(d.fillColorHex.value_or("-")) << '|'
          << QString::fromStdString(d.textContent.value_or("-")) << '\n';
  }
  sync::SyncService::resetForTesting();
  return 0;
}

int planningCommand() {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  SeedProject seeded;
  if (auto error = seedNovelProject(library, "The Salt Road", "Two smugglers and a storm.", seeded))
    return seedFail(*error);
  const std::string projectId = seeded.id;
  const database::DocumentOperations documents(*library.db);
  if (!seeded.folders.contains("Notes")) return seedFail(QStringLiteral("the project has no Notes folder"));
  const std::string manuscriptFolder = seeded.folders["manuscript"];
  const std::string notesFolder = seeded.folders["Notes"];

  auto add = [&](const std::string& id, const std::string& parent, const std::string& title, const std::string& type,
                 bool folder, std::int64_t order, std::int64_t depth) -> bool {
    database::DocumentsTableCompanion row;
    row.id = "plan-" + id;
    row.projectId = projectId;
    row.parentId = parent;
    row.title = title;
    row.content = editor::DocumentSerializer::fromMarkdown(title + " begins here.");
    row.documentType = folder ? std::string("folder") : type;
    row.isFolder = folder;
    row.sortOrder = order;
    row.depth = depth;
    return documents.insertDocument(row).ok();
  };
  const bool stored = add("act1", manuscriptFolder, "Act One", "folder", true, 0, 1) &&
                      add("act2", manuscriptFolder, "Act Two", "folder", true, 1, 1) &&
                      add("arrival", "plan-act1", "Arrival at Saltmarsh", "chapter", false, 0, 2) &&
                      add("market", "plan-act1", "The Night Market", "chapter", false, 1, 2) &&
                      add("storm", "plan-act2", "The Storm Breaks", "scene", false, 0, 2) &&
                      add("landfall", "plan-act2", "Landfall", "scene", false, 1, 2) &&
                      add("turn", "plan-act2", "The Betrayal", "beat", false, 2, 2) &&
                      add("note", notesFolder, "Tide tables", "note", false, 0, 1);
  if (!stored) return seedFail(QStringLiteral("a document could not be stored"));

  const database::PlotlineOperations plotlines(*library.db);
  const DateTime now = DateTime::nowUtc();
  const std::tuple<const char*, const char*, const char*, plotting::PlotlineType> lines[] = {
      {"plan-main", "Main Plot", "#2196F3", plotting::PlotlineType::main},
      {"plan-smuggler", "The Smuggler", "#E91E63", plotting::PlotlineType::subplot}};
  std::int64_t order = 0;
  for (const auto& [id, name, color, type] : lines) {
    plotting::PlotlineEntity line{.id = id, .projectId = projectId, .name = name, .color = color, .type = type,
                                  .sortOrder = order++, .createdAt = now, .updatedAt = now};
    if (!plotlines.insertPlotline(plotting::toCompanion(line))) return seedFail(QStringLiteral("a plotline could not be stored"));
  }
  const std::tuple<const char*, const char*, const char*, const char*, bool> points[] = {
      {"plan-arrival", "plan-main", "Mara reaches the marsh town", "", false},
      {"plan-market", "plan-smuggler", "Jory sells the stolen charts", "Keep his limp", false},
      {"plan-storm", "plan-main", "The ferry is lost in the storm", "", true},
      {"plan-turn", "plan-smuggler", "Jory hands Mara to the wardens", "", true}};
  int n = 0;
  for (const auto& [scene, line, synopsis, notes, key] : points) {
    plotting::PlotPointEntity point{.id = "plan-point-" + std::to_string(++n), .projectId = projectId,
                                    .sceneId = scene, .plotlineId = line, .synopsis = synopsis, .notes = notes,
                                    .isKeyMoment = key, .createdAt = now, .updatedAt = now};
    if (!plotlines.upsertPlotPoint(plotting::toCompanion(point))) return seedFail(QStringLiteral("a plot point could not be stored"));
  }
  // A cast, places, two organizations, a tag and timeline events for the graph, through the typed
  // tables: the repositories would give each a binder twin, which would move the rows the plot grid
  // check clicks.
  using Role = characters::CharacterRole;
  const std::tuple<const char*, const char*, Role> cast[] = {{"plan-mara", "Mara Quell", Role::protagonist},
                                                             {"plan-jory", "Jory Flint", Role::antagonist},
                                                             {"plan-wren", "Wren Ashby", Role::supporting},
                                                             {"plan-hale", "Captain Hale", Role::minor}};
  for (const auto& [id, name, role] : cast) {
    characters::CharacterEntity person;
    person.id = id;
    person.projectId = projectId;
    person.name = name;
    person.role = role;
    person.createdAt = person.updatedAt = now;
    if (!library.db->characters().insert(characters::CharacterModel::fromEntity(person).toCompanion()))
      return seedFail(QStringLiteral("a character could not be stored"));
  }
  const std::tuple<const char*, const char*, characters::RelationshipType, int> ties[] = {
      {"plan-mara", "plan-jory", characters::RelationshipType::rival, 5},
      {"plan-mara", "plan-wren", characters::RelationshipType::friend_, 4},
      {"plan-hale", "plan-jory", characters::RelationshipType::professional, 2}};
  n = 0;
  for (const auto& [a, b, type, strength] : ties) {
    characters::RelationshipEntity tie{.id = "plan-tie-" + std::to_string(++n), .projectId = projectId,
                                       .sourceCharacterId = a, .targetCharacterId = b, .type = type,
                                       .strength = strength, .createdAt = now, .updatedAt = now};
    if (!library.db->relationships().insert(characters::RelationshipModel::fromEntity(tie).toCompanion(true)))
      return seedFail(QStringLiteral("a relationship could not be stored"));
  }
  const std::tuple<const char*, const char*, std::vector<std::string>, std::vector<std::string>,
                   std::vector<std::string>>
      placesToSeed[] = {{"plan-saltmarsh", "Saltmarsh", {"plan-arrival", "plan-market"}, {"plan-mara", "plan-jory"},
                         {"plan-ferry"}},
                        {"plan-ferry", "The Ferry Landing", {"plan-storm", "plan-landfall"}, {"plan-hale"}, {}}};
  for (const auto& [id, name, scenes, people, connected] : placesToSeed) {
    locations::LocationEntity place;
    place.id = id;
    place.projectId = projectId;
    place.name = name;
    place.sceneIds = scenes;
    place.characterIds = people;
    place.connectedLocationIds = connected;
    place.createdAt = place.updatedAt = now;
    if (!library.db->locations().insert(locations::LocationModel::fromEntity(place).toCompanion()))
      return seedFail(QStringLiteral("a location could not be stored"));
  }
  for (const auto& [id, name, type, ally] :
       {std::tuple{"plan-wardens", "The Wardens", organizations::OrganizationType::military, "plan-guild"},
        std::tuple{"plan-guild", "Ferrymen's Guild", organizations::OrganizationType::guild, ""}}) {
    organizations::OrganizationEntity group;
    group.id = id;
    group.projectId = projectId;
    group.name = name;
    group.type = type;
    if (*ally) group.alliedOrganizationIds = {ally};
    if (std::string(id) == "plan-wardens") {
      group.memberIds = {"plan-jory"};
      group.headquarterIds = {"plan-saltmarsh"};
    } else {
      group.leaderIds = {"plan-hale"};
    }
    group.createdAt = group.updatedAt = now;
    if (!library.db->organizations().insert(organizations::OrganizationModel::fromEntity(group).toCompanion()))
      return seedFail(QStringLiteral("an organization could not be stored"));
  }
  tags::TagRepository tagRepo(*library.db);
  auto tag = tagRepo.createTag("Foreshadowing", std::string("#009688"), projectId);
  if (!tag || !tagRepo.addTagToDocument("plan-market", tag.value().id) ||
      !tagRepo.addTagToDocument("plan-turn", tag.value().id))
    return seedFail(QStringLiteral("the tag could not be stored"));
  timeline::TimelineRepository timelineRepo(*library.db);
  const std::tuple<const char*, const char*, std::vector<std::string>, const char*> events[] = {
      {"The charts are stolen", "plan-smuggler", {"plan-jory"}, "plan-market"},
      {"The ferry goes down", "plan-main", {"plan-mara", "plan-hale"}, "plan-storm"}};
  for (const auto& [title, line, people, scene] : events) {
    timeline::NewTimelineEvent event;
    event.projectId = projectId;
    event.title = title;
    event.plotlineId = std::string(line);
    event.characterIds = people;
    event.locationIds = {"plan-ferry"};
    event.linkedDocumentId = std::string(scene);
    if (!timelineRepo.createEvent(event)) return seedFail(QStringLiteral("a timeline event could not be stored"));
  }
  if (auto error = seedBoards(*library.db, projectId)) return seedFail(*error);
  QTextStream(stdout) << "project=" << QString::fromStdString(projectId) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

int timelineCommand(bool empty, bool views = false) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  SeedProject seeded;
  if (auto error = seedNovelProject(library, "The Lighthouse Year", "A keeper vanishes.", seeded))
    return seedFail(*error);
  const std::string projectId = seeded.id;
  if (!empty) {
    database::DocumentsTableCompanion chapter;
    chapter.id = "timeline-chapter";
    chapter.projectId = projectId;
    chapter.parentId = seeded.folders["manuscript"];
    chapter.title = "Arrival at the Harbour";
    chapter.content = editor::DocumentSerializer::fromMarkdown(std::string("The ship docks before dawn."));
    chapter.documentType = std::string("chapter");
    chapter.isFolder = false;
    chapter.sortOrder = 0;
    chapter.depth = 1;
    if (!database::DocumentOperations(*library.db).insertDocument(chapter).ok())
      return seedFail(QStringLiteral("the chapter could not be stored"));
    // A second chapter no event links to: opening the linked one is told from opening another.
    chapter.id = "timeline-chapter-2";
    chapter.title = "The Lantern Room";
    chapter.content = editor::DocumentSerializer::fromMarkdown(std::string("Mara climbs the stair to the lamp at last."));
    chapter.sortOrder = 1;
    if (!database::DocumentOperations(*library.db).insertDocument(chapter).ok())
      return seedFail(QStringLiteral("the second chapter could not be stored"));
    const database::PlotlineOperations plotlines(*library.db);
    const DateTime now = DateTime::nowUtc();
    const std::tuple<const char*, const char*, const char*> lines[] = {
        {"tl-main", "Main plot", "#3F51B5"}, {"tl-love", "Mara & Tomas", "#E91E63"}, {"tl-mystery", "The lighthouse", "#009688"}};
    std::int64_t order = 0;
    for (const auto& [id, name, color] : lines) {
      plotting::PlotlineEntity line{.id = id, .projectId = projectId, .name = name, .color = color,
                                    .sortOrder = order++, .createdAt = now, .updatedAt = now};
      if (!plotlines.insertPlotline(plotting::toCompanion(line))) return seedFail(QStringLiteral("a plotline could not be stored"));
    }
    calendar::CalendarSystemEntity gregorian = calendar::CalendarPresets::gregorian("tl-calendar", "local-user", projectId);
    gregorian.isDefault = true;
    if (!calendar::CalendarRepository(*library.db).createCalendarFromEntity(gregorian).ok())
      return seedFail(QStringLiteral("the calendar could not be stored"));
    timeline::TimelineRepository events(*library.db);
    struct Seeded {
      const char* title;
      const char* plotline;
      int month;
      int day;
      const char* description;
    };
    const Seeded rows[] = {{"Arrival at the harbour", "tl-main", 2, 1, "The ship docks before dawn."},
                           {"The sealed letter", "tl-main", 2, 2, "A courier finds Mara at the inn."},
                           {"Council of lamps", "tl-main", 2, 5, ""},
                           {"A dance refused", "tl-love", 2, 3, "Tomas asks; Mara leaves early."},
                           {"Letters by the window", "tl-love", 5, 14, "Maybe: an exchange of notes."},
                           {"The missing keeper", "tl-mystery", 2, 2, "The lighthouse goes dark."},
                           {"Salt on the stairs", "tl-mystery", 2, 4, ""},
                           {"The keeper's log", "tl-mystery", 2, 6, "Pages torn out in a hurry."}};
    std::vector<timeline::TimelineEventEntity> made;
    for (const Seeded& row : rows) {
      timeline::NewTimelineEvent e;
      e.projectId = projectId;
      e.title = row.title;
      e.description = row.description;
      e.plotlineId = std::string(row.plotline);
      e.year = 1204;
      e.month = row.month;
      e.day = row.day;
      e.calendarSystemId = std::string("tl-calendar");
      e.storyDate = gregorian.formatDate(1204, row.month, row.day);
      auto created = events.createEvent(e);
      if (!created) return seedFail(QStringLiteral("an event could not be stored"));
      made.push_back(created.value());
    }
    if (views) {
      const DateTime at = DateTime::nowUtc();
      for (const auto& [id, name] : {std::pair{"tl-mara", "Mara Quell"}, std::pair{"tl-tomas", "Tomas Reed"}}) {
        characters::CharacterEntity person;
        person.id = id;
        person.projectId = projectId;
        person.name = name;
        person.role = characters::CharacterRole::protagonist;
        person.createdAt = person.updatedAt = at;
        if (!library.db->characters().insert(characters::CharacterModel::fromEntity(person).toCompanion()))
          return seedFail(QStringLiteral("a character could not be stored"));
      }
      const int years[] = {1203, 1203, 1204, 1204, 0, 1205, 1205, 1205};
      for (std::size_t i = 0; i < made.size(); ++i) {
        if (years[i] == 0) {
          made[i].year.reset();
          made[i].month.reset();
          made[i].day.reset();
          made[i].storyDate = "Some summer";
        } else {
          made[i].year = years[i];
          made[i].storyDate = gregorian.formatDate(years[i], *made[i].month, *made[i].day);
        }
        made[i].characterIds = i % 2 == 0 ? std::vector<std::string>{"tl-mara"}
                                          : std::vector<std::string>{"tl-mara", "tl-tomas"};
        if (i == 5) made[i].characterIds = {"tl-tomas"};
      }
    }
    made[0].linkedDocumentId = std::string("timeline-chapter");
    made[0].duration = std::string("one night");
    made[0].connections = {{made[1].id, "leads to"}, {made[5].id, ""}};
    made[2].connections = {{made[7].id, "reveals"}};
    made[4].isRequired = false;
    made[6].connections = {{made[4].id, ""}};
    for (std::size_t i = 0; i < made.size(); ++i) {
      if ((views || i % 2 == 0) && !events.updateEvent(made[i]).ok())
        return seedFail(QStringLiteral("an event could not be linked"));
    }
  }
  QTextStream(stdout) << "project=" << QString::fromStdString(projectId) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

int plotPointsCommand(const QString& projectId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  const database::PlotlineOperations plotlines(*library.db);
  auto points = plotlines.getPlotPointsForProject(projectId.toStdString());
  auto lines = plotlines.getPlotlinesForProject(projectId.toStdString());
  if (!points || !lines) return seedFail(QStringLiteral("the plot points could not be read"));
  std::map<std::string, std::string> lineNames;
  for (const auto& line : lines.value()) lineNames[line.id] = line.name;
  std::vector<std::string> out;
  for (const auto& point : points.value()) {
    auto scene = database::DocumentOperations(*library.db).getDocumentById(point.sceneId);
    const std::string title = scene && scene.value() ? scene.value()->title : point.sceneId;
    out.push_back(title + '|' + lineNames[point.plotlineId] + '|' + point.synopsis + '|' + point.notes + '|' +
                  (point.isKeyMoment ? "1" : "0"));
  }
  std::sort(out.begin(), out.end());
  QTextStream stream(stdout);
  for (const std::string& line : out) stream << QString::fromStdString(line) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// A novel with a Gregorian calendar and an 18-month one stored straight through
// the repository, as a signed-out writer's (the local user), and timeline
// events dated in March 2024 of the Gregorian one.
int calendarProjectCommand() {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  SeedProject seeded;
  if (auto error = seedNovelProject(library, "The Salt Road", "Two smugglers and a storm.", seeded))
    return seedFail(*error);
  const std::string projectId = seeded.id;
  calendar::CalendarRepository calendars(*library.db);
  calendar::CalendarSystemEntity earth = calendar::CalendarPresets::gregorian("seed-gregorian", "local", projectId);
  earth.isDefault = true;
  calendar::CalendarSystemEntity long18 = calendar::CalendarPresets::simpleFantasy("seed-long", "local", projectId);
  long18.name = "Long Reckoning";
  long18.months.clear();
  for (int k = 1; k <= 18; ++k) {
    long18.months.push_back(calendar::MonthDefinition{"Span " + std::to_string(k), "S" + std::to_string(k), 20, 20, k - 1});
  }
  if (!calendars.createCalendarFromEntity(earth) || !calendars.createCalendarFromEntity(long18)) {
    return seedFail(QStringLiteral("a calendar could not be stored"));
  }
  timeline::TimelineRepository events(*library.db);
  const std::pair<const char*, std::int64_t> dated[] = {
      {"The ferry leaves", 4}, {"Storm warning", 15}, {"The lighthouse goes dark", 15}, {"Landfall", 15}, {"The trial", 21}};
  for (const auto& [title, day] : dated) {
    timeline::NewTimelineEvent e;
    e.projectId = projectId;
    e.title = title;
    e.calendarSystemId = earth.id;
    e.year = 2024;
    e.month = 2;
    e.day = day;
    if (!events.createEvent(e)) return seedFail(QStringLiteral("an event could not be stored"));
  }
  QTextStream(stdout) << "project=" << QString::fromStdString(projectId) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// The quick-insert runs' projects: a tabletop module and a novel, each with a
// chapter the editor reopens and a small cast.
std::optional<std::string> seedTabletopProject(SeedLibrary& library, const char* title, const char* system,
                                               const char* moduleId);

int tabletopCommand() {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  const auto tabletopId = seedTabletopProject(library, "The Gilded Vault", "dnd5e", nullptr);
  if (!tabletopId) return seedFail(QStringLiteral("the tabletop project could not be stored"));
  SeedProject novel;
  if (auto error = seedNovelProject(library, "The Ferryman's Daughter", "A river and a debt.", novel))
    return seedFail(*error);
  // The home lists projects as made: the second module comes last, after the novel.
  const auto emptyModule = seedTabletopProject(library, "Starfall Station", "dnd5e", nullptr);
  if (!emptyModule) return seedFail(QStringLiteral("the second tabletop project could not be stored"));
  const auto addNote = [&](const std::string& id, const std::string& projectId, const std::string& parent,
                           const char* title, const Json& nodes) {
    database::DocumentsTableCompanion row;
    row.id = id;
    row.projectId = projectId;
    row.parentId = parent;
    row.title = title;
    row.content = dumpJson(Json{{"version", 1}, {"nodes", nodes}});
    row.documentType = std::string("chapter");
    row.sortOrder = 0;
    row.depth = std::int64_t{1};
    return bool(database::DocumentOperations(*library.db).insertDocument(row));
  };
  // The second module's only text is a note in its Lore folder, which is no chapter (a document in
  // the Manuscript folder would be one).
  if (auto emptyRoots = database::DocumentOperations(*library.db).getRootDocuments(*emptyModule)) {
    for (const auto& row : emptyRoots.value()) {
      if (!row.isFolder || row.folderType != std::optional<std::string>("lore")) continue;
      if (!addNote("seed-starfall-note", *emptyModule, row.id, "Docking Notes",
                   Json::array({seedPara("s1", "The station turns; nobody has written the first chapter yet.")})))
        return seedFail(QStringLiteral("the note could not be stored"));
    }
  }
  auto tabletopRoots = database::DocumentOperations(*library.db).getRootDocuments(*tabletopId);
  if (!tabletopRoots) return seedFail(QStringLiteral("the tabletop binder could not be read"));
  std::optional<std::string> tabletopFolder;
  for (const auto& row : tabletopRoots.value()) {
    if (row.isFolder && row.folderType == std::optional<std::string>("manuscript")) tabletopFolder = row.id;
  }
  const database::DocumentOperations documents(*library.db);
  const auto addChapter = [&](const std::string& id, const std::string& projectId, std::optional<std::string> parent,
                              const char* title, const Json& nodes) {
    const std::string content = dumpJson(Json{{"version", 1}, {"nodes", nodes}});
    database::DocumentsTableCompanion row;
    row.id = id;
    row.projectId = projectId;
    if (parent) row.parentId = *parent;
    row.title = title;
    row.content = content;
    row.documentType = std::string("chapter");
    const ContentCounts counts = editing::calculateContentCounts(content, std::nullopt);
    row.wordCount = std::int64_t{counts.words};
    row.characterCount = std::int64_t{counts.characters};
    row.sortOrder = 0;
    row.depth = std::int64_t{parent ? 1 : 0};
    return bool(documents.insertDocument(row));
  };
  // The smith's stat block, linked to his character, whose copy of it matches.
  const Json brannoc{{"_system", "dnd5e"},
                     {"name", "Brannoc the Smith"},
                     {"size", "Medium"},
                     {"creatureType", "Humanoid"},
                     {"alignment", "lawful neutral"},
                     {"ac", "14 (leather apron)"},
                     {"hp", "32 (5d8 + 10)"},
                     {"speed", "30 ft."},
                     {"abilities", "STR 16 (+3), DEX 10 (+0), CON 14 (+2), INT 11 (+0), WIS 12 (+1), CHA 9 (-1)"},
                     {"skills", "Athletics +5, Insight +3"},
                     {"senses", "passive Perception 11"},
                     {"languages", "Common, Dwarvish"},
                     {"challenge", "1"},
                     {"actions", "Hammer. Melee Weapon Attack: +5 to hit, one target. Hit: 7 (1d8 + 3) bludgeoning damage."}};
  const Json vault = Json::array({seedPara("v1", "The vault door stands open and the lamps are cold."),
                                  Json{{"type", "stat_block"},
                                       {"id", "seed-vault-stat"},
                                       {"system", "dnd5e"},
                                       {"fields", brannoc},
                                       {"linkedCharacterId", "seed-npc1"}},
                                  seedPara("v2", "Brannoc waits by the forge with his hammer.")});
  const Json chapters = Json::array(
      {Json{{"type", "header1"}, {"id", "c1"}, {"text", "Chapter 1"}},
       seedPara("c1p", "The ferry left before dawn, and Nell was on it."),
       Json{{"type", "header1"}, {"id", "c2"}, {"text", "Chapter 2"}},
       seedPara("c2p", "By noon the river had turned the colour of slate.")});
  if (!addChapter("seed-vault", *tabletopId, tabletopFolder, "The Vault", vault) ||
      !addChapter("seed-novel-chapter", novel.id, novel.folders["manuscript"], "Chapter One", chapters))
    return seedFail(QStringLiteral("a chapter could not be stored"));

  characters::CharacterRepositoryImpl cast(*library.db);
  locations::LocationRepositoryImpl places(*library.db);
  const struct {
    const std::string* project;
    const char* prefix;
    std::vector<const char*> names;
  } people[] = {{&*tabletopId, "seed-npc", {"Brannoc the Smith", "Ysolde Vane", "Captain Harrow"}},
                {&novel.id, "seed-cast", {"Nell Ashby", "Tobias Crane", "The Ferryman"}}};
  for (const auto& group : people) {
    int n = 0;
    for (const char* name : group.names) {
      characters::CharacterEntity c;
      c.id = group.prefix + std::to_string(++n);
      c.projectId = *group.project;
      c.name = name;
      if (c.id == "seed-npc1") c.customFields = Json{{"statBlockData", brannoc}};
      c.createdAt = c.updatedAt = DateTime::now();
      if (!cast.createCharacter(c)) return seedFail(QStringLiteral("a character could not be stored"));
    }
  }
  int n = 0;
  for (const char* name : {"The Gilded Vault", "Harrow's Landing"}) {
    locations::LocationEntity l;
    l.id = "seed-place" + std::to_string(++n);
    l.projectId = *tabletopId;
    l.name = name;
    l.createdAt = l.updatedAt = DateTime::now();
    if (!places.createLocation(l)) return seedFail(QStringLiteral("a location could not be stored"));
  }

  // The module the export packs: the world, and two chapters at the top of
  // the binder holding every kind of tabletop block; a second module has none.
  testing::ModuleWorld world;
  if (auto error = testing::writeModuleWorld(*library.db, *tabletopId, {},
                                             QDir(applicationSupportDir()).filePath(QStringLiteral("module-images")), world))
    return seedFail(*error);
  for (int chapter = 0; chapter < 2; ++chapter) {
    Json nodes = Json::array({Json{{"type", "header1"}, {"id", "mh" + std::to_string(chapter)},
                                   {"text", chapter ? "Into the Deep" : "Arrival"}}});
    for (int n = 0; n < 14; ++n) {
      const std::size_t who = static_cast<std::size_t>(n) % world.npcModuleIds.size();
      const std::string id = "m" + std::to_string(chapter) + "n" + std::to_string(n);
      nodes.push_back(testing::moduleParagraph(id + "p", "waits by the water.", world.npcModuleIds[who], world.npcNames[who]));
      nodes.push_back(testing::moduleBlockNode(n, id, world.npcModuleIds[who], world.npcNames[who]));
    }
    if (auto error = testing::writeModuleChapter(*library.db, *tabletopId, "seed-module-" + std::to_string(chapter),
                                                 chapter ? "Into the Deep" : "Arrival", chapter, nodes))
      return seedFail(*error);
  }
  // Two named items for the block picker, beside the world's entry of each kind.
  const ttrpg::CompendiumLinkService link(*library.db);
  for (const char* name : {"Brass Lantern", "Silver Key"}) {
    if (!link.createFromInlineBlock(ttrpg::CompendiumDocumentType::item, QString::fromUtf8(name), *tabletopId,
                                    editor::BlockFields{{QStringLiteral("name"), QString::fromUtf8(name)}}))
      return seedFail(QStringLiteral("a compendium entry could not be stored"));
  }
  // With TELLWICK_SEED_EDIT_DIALOGS set, one Lore document per edited block kind ("Edit Callout" ...),
  // each block between two paragraphs; the five field-map blocks linked to entries of their own.
  if (!qgetenv("TELLWICK_SEED_EDIT_DIALOGS").isEmpty()) {
    std::optional<std::string> lore;
    if (auto roots = documents.getRootDocuments(*tabletopId)) {
      for (const auto& row : roots.value()) {
        if (row.isFolder && row.folderType == std::optional<std::string>("lore")) lore = row.id;
      }
    }
    const auto linked = [&](ttrpg::CompendiumDocumentType kind, const char* title, const Json& fields) -> Json {
      Json node = Json::object();
      auto id = link.createFromInlineBlock(kind, QString::fromUtf8(title), *tabletopId, std::nullopt, fields);
      if (id) node["linkedCompendiumId"] = id.value();
      node["fields"] = fields;
      return node;
    };
    using K = ttrpg::CompendiumDocumentType;
    const std::pair<const char*, Json> blocks[] = {
        {"Callout", Json{{"type", "callout_box"}, {"calloutType", "tip"},
                         {"text", "Let the players hear the water before they see it."}}},
        {"Footnote", Json{{"type", "footnote_def"}, {"footnoteNumber", 1},
                          {"bodyText", "The keep appears on no map after the flood."}}},
        {"GM Note", Json{{"type", "dm_note"}, {"gmTitle", "The Ferrywoman's Secret"},
                         {"noteText", "Mara drowned the keep's lord herself."}}},
        {"NPC Dialogue", Json{{"type", "npc_dialogue"}, {"npcName", "Mara"}, {"dialogueText", "The river keeps what it takes."}}},
        {"Dual Dialogue", Json{{"type", "dual_dialogue"}, {"character1", "ANNA"}, {"dialogue1", "We have to go now!"},
                               {"character2", "BEN"}, {"dialogue2", "Not without the map."}}},
        {"Room Entry", Json{{"type", "room_entry"}, {"roomName", "The Flooded Hall"},
                            {"readAloud", "Cold water laps at your ankles."}, {"description", "Columns rise from black water."},
                            {"monsters", "Two giant eels"}, {"treasure", "A chest of silver coins"}}},
        {"Random Table", Json{{"type", "random_table"}, {"dieType", "d6"}, {"title", "Flooded Finds"},
                              {"rows", Json::array({"A rusty key", "A silver bell", "A drowned journal"})}}},
        {"Ability", linked(K::ability, "Storm Step",
                           Json{{"name", "Storm Step"}, {"effect", "Move through lightning to a spot you can see."},
                                {"levels", "3"}})},
        {"Affiliation", linked(K::affiliation, "River Guild",
                               Json{{"affiliation_name", "River Guild"}, {"affiliation_type", "Reputation"},
                                    {"change", "3"}, {"reason", "Returned the drowned map."}})},
        {"Quest", linked(K::quest, "Find the Drowned Map",
                         Json{{"name", "Find the Drowned Map"}, {"quest_type", "main"},
                              {"description", "The map lies in the flooded vault."},
                              {"tasks", R"([{"description":"Reach the vault","completion_criteria":"Stand in the hall"}])"}})},
        {"Item", linked(K::item, "Lantern of Revealing",
                        Json{{"name", "Lantern of Revealing"}, {"rarity", "legendary"}, {"item_type", "equipment"},
                             {"description", "Shows what hides in the dark."}, {"weight", "2 lb"}})},
        {"Recipe", linked(K::recipe, "Healing Draught",
                          Json{{"name", "Healing Draught"}, {"output_item", "Healing Potion"}, {"output_quantity", "4"},
                               {"ingredients", R"([{"item_name":"River Moss","quantity":"2"}])"}})},
    };
    const char* types[] = {"", "", "", "", "", "", "", "ability", "affiliation", "quest", "item", "recipe"};
    int n = 0;
    for (const auto& [name, given] : blocks) {
      Json block = given;
      if (types[n][0]) block["type"] = types[n];
      block["id"] = "seed-edit-block-" + std::to_string(n);
      block["isCollapsed"] = false;
      const std::string title = std::string("Edit ") + name;
      if (!addChapter("seed-edit-" + std::to_string(n), *tabletopId, lore, title.c_str(),
                      Json::array({seedPara(("ea" + std::to_string(n)).c_str(), "Above the block."), block,
                                   seedPara(("eb" + std::to_string(n)).c_str(), "Below the block.")})))
        return seedFail(QStringLiteral("an edit document could not be stored"));
      ++n;
    }
  }

  // A module without a compendium on Quests of Brightmoor, fourth on the home.
  const auto qobModule = seedTabletopProject(library, "Brightmoor Crossing", "qob", nullptr);
  if (!qobModule) return seedFail(QStringLiteral("the qob module could not be stored"));
  std::optional<std::string> qobFolder;
  if (auto roots = documents.getRootDocuments(*qobModule)) {
    for (const auto& row : roots.value()) {
      if (row.isFolder && row.folderType == std::optional<std::string>("manuscript")) qobFolder = row.id;
    }
  }
  if (!addChapter("seed-qob-chapter", *qobModule, qobFolder, "The Crossroads",
                  Json::array({seedPara("q1", "Four roads meet under a leaning signpost."),
                               seedPara("q2", "A crow watches from the post.")})))
    return seedFail(QStringLiteral("the qob chapter could not be stored"));

  auto preferences = std::make_shared<JsonFilePreferenceStore>(configDir());
  if (!preferences->load()) return seedFail(QStringLiteral("the preferences could not be read"));
  NavigationMemory::init(preferences);
  NavigationMemory::save(QString::fromStdString(*qobModule), QString::fromLatin1(NavigationMemory::editor),
                         QStringLiteral("seed-qob-chapter"));
  NavigationMemory::save(QString::fromStdString(*tabletopId), QString::fromLatin1(NavigationMemory::editor),
                         QStringLiteral("seed-vault"));
  NavigationMemory::save(QString::fromStdString(novel.id), QString::fromLatin1(NavigationMemory::editor),
                         QStringLiteral("seed-novel-chapter"));
  NavigationMemory::save(QString::fromStdString(*emptyModule), QString::fromLatin1(NavigationMemory::editor),
                         QStringLiteral("seed-starfall-note"));
  QTextStream out(stdout);
  out << "project=" << QString::fromStdString(*tabletopId) << '\n' << "chapter=seed-vault\n"
      << "novel=" << QString::fromStdString(novel.id) << '\n' << "novel_chapter=seed-novel-chapter\n"
      << "module_empty=" << QString::fromStdString(*emptyModule) << '\n'
      << "qob=" << QString::fromStdString(*qobModule) << '\n' << "qob_chapter=seed-qob-chapter\n"
      << "stat_block=seed-vault-stat\n";
  sync::SyncService::resetForTesting();
  return 0;
}

// The quick-insert pickers' run: a screenplay whose scene the editor reopens
// in the screenplay layout, and two locations to head a scene with.
int screenplayCommand() {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  SeedProject script;
  if (auto error = seedNovelProject(library, "Harbour Lights", "A night at the docks.", script,
                                    projects::ProjectType::screenplay))
    return seedFail(*error);
  database::DocumentsTableCompanion row;
  row.id = "seed-script-scene";
  row.projectId = script.id;
  row.parentId = script.folders["manuscript"];
  row.title = "Scene One";
  const std::string content =
      dumpJson(Json{{"version", 1},
                    {"nodes", Json::array({seedPara("s1", "FADE IN:", "transition"),
                                           seedPara("s2", "Rain on the harbour wall.", "action")})}});
  row.content = content;
  row.metadata = dumpJson(Json{{"layoutPresetId", "screenplay"}});
  const ContentCounts counts = editing::calculateContentCounts(content, std::nullopt);
  row.wordCount = std::int64_t{counts.words};
  row.characterCount = std::int64_t{counts.characters};
  row.documentType = std::string("chapter");
  row.sortOrder = 0;
  row.depth = std::int64_t{1};
  if (!database::DocumentOperations(*library.db).insertDocument(row))
    return seedFail(QStringLiteral("the scene could not be stored"));
  locations::LocationRepositoryImpl places(*library.db);
  int n = 0;
  for (const char* name : {"Harbour Office", "Lighthouse Gallery"}) {
    locations::LocationEntity l;
    l.id = "seed-script-place" + std::to_string(++n);
    l.projectId = script.id;
    l.name = name;
    l.createdAt = l.updatedAt = DateTime::now();
    if (!places.createLocation(l)) return seedFail(QStringLiteral("a location could not be stored"));
  }
  auto preferences = std::make_shared<JsonFilePreferenceStore>(configDir());
  if (!preferences->load()) return seedFail(QStringLiteral("the preferences could not be read"));
  NavigationMemory::init(preferences);
  NavigationMemory::save(QString::fromStdString(script.id), QString::fromLatin1(NavigationMemory::editor),
                         QStringLiteral("seed-script-scene"));
  QTextStream(stdout) << "project=" << QString::fromStdString(script.id) << '\n' << "scene=seed-script-scene\n";
  sync::SyncService::resetForTesting();
  return 0;
}

// The paragraphs of the design project's first prose chapter.
constexpr int kDesignLampParagraphs = 260;

// One prose and one tabletop project, each with chapters to lay out, for the
// design workspace.
// With `longChapters` set the prose book has that many chapters of about
// 2,000 words instead, so its compile lasts long enough to be seen.
int designCommand(bool withLayout = false, int longChapters = 0) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  struct Book {
    const char* title;
    const char* blurb;
    projects::ProjectType type;
    const char* prefix;
    std::vector<std::pair<const char*, const char*>> chapters;
  };
  const Book books[] = {
      {"Lanterns at Dusk", "A lamplighter's last winter.", projects::ProjectType::novel, "seed-design-prose",
       {{"The Long Street", "The lamps came on one by one along the river, and Wren counted them as she walked."},
        {"Frost on the Glass", "By morning the windows had grown ferns of ice, and the town held its breath."}}},
      {"The Drowned Vault", "A delve beneath the tide.", projects::ProjectType::ttrpgModule, "seed-design-module",
       {{"Adventure Background", "Long ago the vault of the sea-kings sank beneath the bay."},
        {"The Flooded Stair", "Water stands knee-deep on the steps; the walls weep salt."}}},
  };
  QTextStream out(stdout);
  std::vector<std::string> longTitles;
  const std::string longText =
      "The lamps came on one by one along the river, and Wren counted them as she walked home past the "
      "shuttered stalls, the ferry steps and the chandler's window where the brass bells hung in rows.";
  for (int c = 0; c < longChapters; ++c) longTitles.push_back("Chapter " + std::to_string(c + 1));
  for (const Book& book : books) {
    SeedProject project;
    if (auto error = seedNovelProject(library, book.title, book.blurb, project, book.type)) return seedFail(*error);
    int order = 0;
    std::vector<std::pair<const char*, const char*>> chapters = book.chapters;
    if (longChapters > 0 && book.type == projects::ProjectType::novel) {
      chapters.clear();
      for (const std::string& title : longTitles) chapters.emplace_back(title.c_str(), longText.c_str());
    }
    for (const auto& [title, text] : chapters) {
      database::DocumentsTableCompanion row;
      row.id = std::string(book.prefix) + "-chapter" + std::to_string(order + 1);
      row.projectId = project.id;
      row.parentId = project.folders["manuscript"];
      row.title = title;
      Json nodes = Json::array({seedPara("p1", text)});
      if (longChapters > 0 && book.type == projects::ProjectType::novel) {
        for (int p = 2; p <= 60; ++p) nodes.push_back(seedPara(("p" + std::to_string(p)).c_str(), text));
      } else if (!withLayout && order == 0 && book.type == projects::ProjectType::novel) {
        // A chapter of several pages to customize one of: short paragraphs
        // of one line each, numbered, so a page begins with a whole one and
        // a lost line would show.
        for (int n = 2; n <= kDesignLampParagraphs; ++n) {
          const std::string id = "p" + std::to_string(n);
          const std::string line = "Lamp " + std::to_string(n) + " on the Long Street was lit at dusk.";
          nodes.push_back(seedPara(id.c_str(), line.c_str()));
        }
      }
      const std::string content = dumpJson(Json{{"version", 1}, {"nodes", nodes}});
      row.content = content;
      const ContentCounts counts = editing::calculateContentCounts(content, std::nullopt);
      row.wordCount = std::int64_t{counts.words};
      row.characterCount = std::int64_t{counts.characters};
      row.documentType = std::string("chapter");
      row.sortOrder = order++;
      row.depth = std::int64_t{1};
      if (!database::DocumentOperations(*library.db).insertDocument(row))
        return seedFail(QStringLiteral("a chapter could not be stored"));
    }
    out << (book.type == projects::ProjectType::novel ? "prose=" : "module=") << QString::fromStdString(project.id)
        << '\n';
    if (withLayout && book.type == projects::ProjectType::novel) {
      // The first chapter laid out by hand on three pages: a heading frame
      // and a rule on each.
      const QString documentId = QString::fromLatin1(book.prefix) + QStringLiteral("-chapter1");
      page_layout::LayoutRepository layouts(*library.db);
      const DateTime at = DateTime::utc(2031, 3, 5);
      for (int n = 1; n <= 3; ++n) {
        page_layout::LayoutPage page;
        page.id = QStringLiteral("seed-layout-page%1").arg(n);
        page.documentId = documentId;
        page.projectId = QString::fromStdString(project.id);
        page.pageNumber = n;
        page.createdAt = page.updatedAt = at;
        if (!layouts.createPage(page).ok()) return seedFail(QStringLiteral("a layout page could not be stored"));
        for (int k = 0; k < 2; ++k) {
          page_layout::LayoutElement e;
          e.id = QStringLiteral("seed-layout-page%1-e%2").arg(n).arg(k);
          e.pageId = page.id;
          e.projectId = page.projectId;
          e.type = k == 0 ? page_layout::LayoutElementType::textFrame : page_layout::LayoutElementType::ruleLine;
          e.x = 63;
          e.y = k == 0 ? 54 : 120;
          e.width = 315;
          e.height = k == 0 ? 48 : 2;
          e.zIndex = k;
          if (k == 0) e.contentJson = QStringLiteral("{\"text\":\"Page %1\"}").arg(n);
          e.createdAt = e.updatedAt = at;
          if (!layouts.createElement(e).ok()) return seedFail(QStringLiteral("a layout element could not be stored"));
        }
      }
      out << "document=" << documentId << '\n';
    }
  }
  sync::SyncService::resetForTesting();
  return 0;
}

// The layout rows of a document: per page its number, then its elements'
// types, one page a line ("2|textFrame,textFrame"); then the project's custom
// templates' names ("template|<name>").
int layoutRowsCommand(const QString& projectId, const QString& documentId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  page_layout::LayoutRepository layouts(*library.db);
  auto pages = layouts.getPagesForDocument(documentId);
  if (!pages) return seedFail(QStringLiteral("the layout pages could not be read"));
  QTextStream out(stdout);
  for (const page_layout::LayoutPage& page : pages.value()) {
    auto elements = layouts.getElementsForPage(page.id);
    if (!elements) return seedFail(QStringLiteral("the layout elements could not be read"));
    QStringList types;
    for (const page_layout::LayoutElement& e : elements.value())
      types << page_layout::toString(e.type).section(u'.', -1);
    types.sort();
    out << page.pageNumber << '|' << types.join(u',') << '\n';
  }
  auto templates = layouts.getTemplatesForProject(projectId);
  if (!templates) return seedFail(QStringLiteral("the layout templates could not be read"));
  for (const page_layout::LayoutTemplate& t : templates.value()) {
    if (!t.isBuiltIn) out << "template|" << t.name << '\n';
  }
  sync::SyncService::resetForTesting();
  return 0;
}

// Each laid-out element of the document: page, type, stored content and
// style, one a line in page and stacking order.
int layoutContentCommand(const QString& documentId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  page_layout::LayoutRepository layouts(*library.db);
  auto pages = layouts.getPagesForDocument(documentId);
  if (!pages) return seedFail(QStringLiteral("the layout pages could not be read"));
  QTextStream out(stdout);
  for (const page_layout::LayoutPage& page : pages.value()) {
    auto elements = layouts.getElementsForPage(page.id);
    if (!elements) return seedFail(QStringLiteral("the layout elements could not be read"));
    for (const page_layout::LayoutElement& e : elements.value()) {
      out << page.pageNumber << '|' << page_layout::toString(e.type).section(u'.', -1) << '|'
          << e.contentJson.value_or(QString()) << '|' << e.styleJson.value_or(QString()) << '\n';
    }
  }
  sync::SyncService::resetForTesting();
  return 0;
}

// The project's calendars: name, user id and month count, one a line.
int calendarsCommand(const QString& projectId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  calendar::CalendarRepository calendars(*library.db);
  auto list = calendars.getCalendarsForProject(projectId.toStdString());
  if (!list) return seedFail(QStringLiteral("the calendars could not be read"));
  std::vector<std::string> out;
  for (const calendar::CalendarSystemEntity& c : list.value()) {
    out.push_back(c.name + '|' + c.userId + '|' + std::to_string(c.months.size()));
  }
  std::sort(out.begin(), out.end());
  QTextStream stream(stdout);
  for (const std::string& line : out) stream << QString::fromStdString(line) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// A daily words goal of the project with TARGET words, started at the
// project's stored word count today, for the goal bar under the editor.
int goalCommand(const QString& projectId, const QString& target) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  goals::GoalRepositoryImpl goals(*library.db);
  const std::string project = projectId.toStdString();
  const auto words = goals.getProjectWordCount(project);
  if (!words) return seedFail(QStringLiteral("the project's word count could not be read"));
  const DateTime now = DateTime::now();
  goals::GoalEntity goal;
  goal.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  goal.projectId = project;
  goal.type = goals::GoalType::daily;
  goal.targetWords = target.toLongLong();
  goal.startingWords = goal.currentWords = words.value();
  goal.startDate = DateTime::local(now.year(), now.month(), now.day());
  goal.endDate = DateTime::local(now.year(), now.month(), now.day(), 23, 59, 59);
  goal.createdAt = goal.updatedAt = now;
  if (!goals.createGoal(goal)) return seedFail(QStringLiteral("the goal could not be stored"));
  QTextStream(stdout) << "goal=" << QString::fromStdString(goal.id) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// Writing sessions, as sync would bring them: one to five a day on each of
// the last DAYS days up to yesterday (none today, so the streak reads on
// from yesterday), on the project's documents, in the mornings and evenings.
int sessionsCommand(const QString& projectId, const QString& days) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  const std::string project = projectId.toStdString();
  auto documents = database::DocumentOperations(*library.db).getDocumentsByProject(project);
  if (!documents) return seedFail(QStringLiteral("the project's documents could not be read"));
  std::vector<std::string> ids;
  for (const auto& d : documents.value()) {
    if (!d.isFolder) ids.push_back(d.id);
  }
  goals::WritingSessionOperations sessions(*library.db);
  QRandomGenerator random(42);
  const QDate today = QDate::currentDate();
  int made = 0;
  for (int back = days.toInt(); back >= 1; --back) {
    if (random.bounded(10) < 2 && back > 1) continue;  // a day off now and then, never yesterday
    const QDate day = today.addDays(-back);
    const int count = 1 + int(random.bounded(5));
    for (int i = 0; i < count; ++i) {
      database::WritingSession row;
      row.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
      row.projectId = project;
      if (!ids.empty()) row.documentId = ids[size_t(random.bounded(int(ids.size())))];
      const int hour = i % 2 == 0 ? 6 + int(random.bounded(4)) : 19 + int(random.bounded(4));
      row.startTime = DateTime::local(day.year(), day.month(), day.day(), hour, int(random.bounded(60))).toUtc();
      row.endTime = row.startTime.addSeconds(60 * (15 + random.bounded(75)));
      row.wordsWritten = 80 + random.bounded(900);
      row.wordsDeleted = random.bounded(80);
      row.netWords = row.wordsWritten - row.wordsDeleted;
      row.createdAt = row.endTime;
      if (!sessions.insertSession(row)) return seedFail(QStringLiteral("a session could not be stored"));
      ++made;
    }
  }
  QTextStream(stdout) << "sessions=" << made << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// A cast of every role for the character hub, their relationships, and a
// few locations and organizations, all through the repositories, so each gets
// its binder twin. One character has an avatar file in the documents folder's
// "avatars" folder and a filled profile, one has no name.
int worldCommand(const QString& projectId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  const std::string project = projectId.toStdString();
  characters::CharacterRepositoryImpl cast(*library.db);
  characters::RelationshipRepositoryImpl ties(*library.db);
  locations::LocationRepositoryImpl places(*library.db);
  organizations::OrganizationRepositoryImpl groups(*library.db);
  const DateTime now = DateTime::now();
  using Role = characters::CharacterRole;
  const struct {
    const char* name;
    Role role;
    const char* occupation;  // null: none
  } people[] = {{"Mara Vey", Role::protagonist, "Lighthouse keeper"},
                {"Tomas Reed", Role::protagonist, "Cartographer"},
                {"The Grey Warden", Role::antagonist, "Smuggler king"},
                {"Ilse Marr", Role::antagonist, nullptr},
                {"Oren Blackwood", Role::supporting, "Harbour master"},
                {"Wren", Role::supporting, ""},
                {"Jonah Pike", Role::supporting, "Ferryman"},
                {"Captain Hale", Role::minor, nullptr},
                {"Old Peg", Role::minor, "Fishmonger"},
                {"", Role::minor, nullptr},
                {"Father Aldous", Role::mentioned, "Priest of the tide chapel"},
                {"The Drowned Girl", Role::mentioned, nullptr}};
  std::vector<std::string> ids;
  int n = 0;
  for (const auto& person : people) {
    characters::CharacterEntity c;
    c.id = "seed-character-" + std::to_string(n++);
    c.projectId = project;
    c.name = person.name;
    c.role = person.role;
    if (person.occupation) c.occupation = std::string(person.occupation);
    c.createdAt = c.updatedAt = now;
    if (c.name == "Mara Vey") {
      const QString folder = documentsDir() + QStringLiteral("/avatars");
      QDir().mkpath(folder);
      const QString file = folder + QLatin1Char('/') + QString::fromStdString(c.id) + QStringLiteral("_1.png");
      QImage face(256, 256, QImage::Format_RGB32);
      QPainter painter(&face);
      QLinearGradient sky(0, 0, 0, 256);
      sky.setColorAt(0, QColor(0x3B, 0x5B, 0x8C));
      sky.setColorAt(1, QColor(0xE8, 0xB0, 0x6A));
      painter.fillRect(face.rect(), sky);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0x2A, 0x22, 0x1E));
      painter.drawEllipse(QRectF(88, 52, 80, 92));
      painter.drawRoundedRect(QRectF(52, 150, 152, 140), 60, 60);
      painter.end();
      if (!face.save(file)) return seedFail(QStringLiteral("the avatar could not be written"));
      c.avatarPath = file.toStdString();
      // A filled profile.
      c.age = 34;
      c.gender = "Woman";
      c.physicalDescription = "Tall and weathered, salt in her dark braid, a burn scar across her left palm.";
      c.backstory = "Raised in the lighthouse after the wreck that took her parents.";
    }
    auto made = cast.createCharacter(c);
    if (!made) return seedFail(QStringLiteral("a character could not be stored"));
    ids.push_back(c.id);
  }
  using Type = characters::RelationshipType;
  // Several types, one custom, two one-way, for the relationship map.
  const struct {
    int from, to;
    Type type;
    bool bidirectional;
    std::int64_t strength;
    const char* label;  // null: none
  } links[] = {{0, 1, Type::romantic, true, 5, nullptr},      {0, 2, Type::enemy, false, 5, nullptr},
               {0, 10, Type::mentor, true, 3, nullptr},       {4, 0, Type::friend_, true, 4, nullptr},
               {2, 3, Type::ally, true, 2, nullptr},          {6, 1, Type::professional, false, 3, nullptr},
               {8, 5, Type::family, true, 3, nullptr},        {7, 2, Type::custom, true, 2, "Owes a debt"}};
  n = 0;
  for (const auto& link : links) {
    characters::RelationshipEntity r{.id = "seed-relationship-" + std::to_string(n++), .projectId = project,
                                     .sourceCharacterId = ids[static_cast<std::size_t>(link.from)],
                                     .targetCharacterId = ids[static_cast<std::size_t>(link.to)], .type = link.type,
                                     .isBidirectional = link.bidirectional, .strength = link.strength,
                                     .createdAt = now, .updatedAt = now};
    if (link.label) r.customLabel = std::string(link.label);
    if (!ties.createRelationship(r)) return seedFail(QStringLiteral("a relationship could not be stored"));
  }
  // A dozen places of several types; the lighthouse has three pictures in
  // the data folder, connections, scenes, tags and two linked boards.
  const QString pictures = applicationSupportDir() + QStringLiteral("/location_images");
  QDir().mkpath(pictures);
  std::vector<std::string> images;
  for (int i = 0; i < 3; ++i) {
    QImage picture(640, 400, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 400);
    sky.setColorAt(0, QColor::fromHsv(200 + i * 40, 120, 200));
    sky.setColorAt(1, QColor::fromHsv(30 + i * 20, 90, 230));
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2A, 0x30, 0x3A));
    painter.drawRect(QRectF(0, 300, 640, 100));
    painter.setBrush(QColor(0xF2, 0xEE, 0xE4));
    painter.drawRect(QRectF(280 + i * 30, 120, 50, 180));
    painter.end();
    const QString file = pictures + QStringLiteral("/lighthouse_%1.png").arg(i);
    if (!picture.save(file)) return seedFail(QStringLiteral("a location picture could not be written"));
    images.push_back(file.toStdString());
  }
  const struct {
    const char* name;
    const char* type;
    const char* description;
  } placesToSeed[] = {
      {"Saltmere Lighthouse", "building", "A white tower on the northern cliffs, its lamp dark for twenty years."},
      {"The Drowned Quarter", "town", "Streets the sea took back; rooftops show at low tide."},
      {"Kingdom of Vesh", "country", "A salt-rich kingdom ruled from the coast."},
      {"Greywater Reach", "region", "Fens and tidal flats between the river mouths."},
      {"Port Alder", "city", "The busiest harbour of the Reach."},
      {"Hollowmere", "village", "A fishing village of forty souls."},
      {"The Keeper's Room", "room", "Charts, a narrow bed and the logbook."},
      {"Gull Rocks", "outdoor", "A reef that wrecks a ship each winter."},
      {"The Tide Chapel", "landmark", "Bells ring only when the tide is turning."},
      {"The Glass Sea", "fictional", "A sea that remembers every ship it drowned."},
      {"Old Mill", "other", "A mill above the harbour, its wheel long still."},
      {"Smugglers' Cave", "City", "Typed with a capital, as a writer would."}};
  n = 0;
  for (const auto& place : placesToSeed) {
    locations::LocationEntity l;
    l.id = "seed-location-" + std::to_string(n++);
    l.projectId = project;
    l.name = place.name;
    l.type = place.type;
    l.description = std::string(place.description);
    l.createdAt = l.updatedAt = now;
    if (l.id == "seed-location-0") {
      l.significance = "Where Mara first sees the signal that should not exist.";
      l.history = "Built by the first harbour guild; abandoned after the storm of the long night.";
      l.atmosphere = "Wind in the gallery, salt on the glass.";
      l.imagePaths = images;
      l.primaryImagePath = images[1];
      l.connectedLocationIds = {"seed-location-6", "seed-location-7", "seed-location-4"};
      l.sceneIds = {"chapter-1", "chapter-3"};
      l.tags = {"coast", "act one", "mystery"};
    }
    if (!places.createLocation(l)) return seedFail(QStringLiteral("a location could not be stored"));
  }
  idea_boards::IdeaBoardRepository boards(*library.db);
  std::vector<std::string> boardIds;
  for (const char* title : {"Lighthouse mysteries", "Storm night timeline"}) {
    auto board = boards.createBoard(project, title);
    if (!board || !boards.createLink(board->id, "seed-location-0", "location", project))
      return seedFail(QStringLiteral("a board could not be linked"));
    boardIds.push_back(board->id);
  }
  // Mara's Links tab: a stat block, her own relationships list, custom
  // fields, notes, tags and both boards. Her two variants join the cast
  // only when asked for, so the hub and the map keep their cast.
  {
    auto stored = cast.getCharacter(ids[0]);
    if (!stored || !stored.value()) return seedFail(QStringLiteral("Mara could not be read back"));
    characters::CharacterEntity mara = *stored.value();
    const Json block = {{"_system", "dnd5e"},
                        {"name", "Mara Vey"},
                        {"size", "Medium"},
                        {"creatureType", "Humanoid"},
                        {"alignment", "neutral good"},
                        {"ac", "13 (leather armor)"},
                        {"hp", "27 (5d8 + 5)"},
                        {"speed", "30 ft., swim 20 ft."},
                        {"abilities", "STR 10, DEX 14, CON 12, INT 13, WIS 16, CHA 11"},
                        {"skills", "Perception +5, Athletics +2"},
                        {"senses", "passive Perception 15"},
                        {"languages", "Common, Vesh"},
                        {"cr", "1"},
                        {"traits", ""}};
    const auto local = [](const char* id, const char* name, const char* type, const char* description) {
      return Json{{"id", id},
                  {"characterName", name},
                  {"type", type},
                  {"description", description ? Json(description) : Json(nullptr)}};
    };
    mara.customFields = Json{
        {"statBlockData", block},
        {"_relationships", Json::array({local("6b1f7c3e-2d4a-4e8b-9f01-a2b3c4d5e6f7", "Tomas Reed", "romantic",
                                              "Met over a torn sea chart"),
                                        local("0c9d8e7f-6a5b-4c3d-8e2f-1a0b9c8d7e6f", "The Grey Warden", "enemy",
                                              nullptr),
                                        local("3e4f5a6b-7c8d-4e9f-a0b1-c2d3e4f5a6b7", "Father Aldous", "mentor",
                                              "Taught her the tide bells")})},
        {"Signal colour", "Green over red"},
        {"Boat", "The Gull's Wing"},
        {"Lamp hours", "Dusk to dawn"}};
    mara.notes = "Keeps a second logbook no one has read. Lies about the night of the wreck.";
    mara.tags = {"keeper", "act one", "unreliable witness"};
    if (!cast.updateCharacter(mara)) return seedFail(QStringLiteral("Mara's links could not be stored"));
    for (const std::string& board : boardIds) {
      if (!boards.createLink(board, mara.id, "character", project))
        return seedFail(QStringLiteral("a board could not be linked to Mara"));
    }
    if (!qgetenv("TELLWICK_SEED_VARIANTS").isEmpty()) {
      int v = 0;
      for (const char* name : {"Mara Vey, storm night", "Young Mara"}) {
        characters::CharacterEntity variant;
        variant.id = "seed-variant-" + std::to_string(v++);
        variant.projectId = project;
        variant.name = name;
        variant.backstory = mara.backstory;
        variant.customFields = Json{{"parentCharacterId", mara.id}, {"parentCharacterName", mara.name}};
        if (v == 1) variant.customFields["statBlockData"] = block;
        variant.createdAt = variant.updatedAt = now;
        if (!cast.createCharacter(variant)) return seedFail(QStringLiteral("a variant could not be stored"));
      }
    }
  }
  // A tabletop-module project shows the module id card.
  if (!qgetenv("TELLWICK_SEED_TABLETOP").isEmpty() &&
      !library.db->connection().execute("UPDATE projects SET project_type = 'ttrpg_module' WHERE id = ?", {project}))
    return seedFail(QStringLiteral("the project type could not be stored"));
  // A parent with two sub-organizations, allies, a rival that was deleted,
  // leaders given by character ids and by outside UUIDs, and a headquarters.
  const struct {
    const char* name;
    organizations::OrganizationType type;
    const char* parent;  // index into the ids below, or null
    const char* motto;
    const char* description;
  } groupsToSeed[] = {
      {"The Tidewatch", organizations::OrganizationType::guild, nullptr, "The light before the storm",
       "Keepers of the coast's lighthouses, sworn to warn every ship of the reef."},
      {"Brotherhood of the Grey Sail", organizations::OrganizationType::criminal, nullptr, nullptr,
       "Smugglers who run brandy past the Tidewatch's lamps."},
      {"Lantern Keepers", organizations::OrganizationType::academic, "0", nullptr, nullptr},
      {"Harbour Watch", organizations::OrganizationType::military, "0", nullptr, nullptr}};
  n = 0;
  for (const auto& g : groupsToSeed) {
    organizations::OrganizationEntity o;
    o.id = "seed-organization-" + std::to_string(n++);
    o.projectId = project;
    o.name = g.name;
    o.type = g.type;
    if (g.parent) o.parentOrganizationId = std::string("seed-organization-") + g.parent;
    if (g.motto) o.motto = std::string(g.motto);
    if (g.description) o.description = std::string(g.description);
    if (n == 1) {
      o.fullName = std::string("The Honourable Company of the Tidewatch");
      o.aliases = {"the Watch", "Lampmen"};
      o.foundingDate = std::string("Year 812");
      o.publicAgenda = std::string("Keep every lamp lit and every wreck reported.");
      o.alliedOrganizationIds = {"seed-organization-3"};
      o.rivalOrganizationIds = {"seed-organization-1", "seed-organization-deleted"};
      o.leaderIds = {ids[0], "5d8e2b7a-41c3-4f0e-9a6d-2c1b7e9f3a40"};
      o.memberIds = {ids[1], ids[4]};
      o.headquarterIds = {"seed-location-0"};
    }
    o.createdAt = o.updatedAt = now;
    if (!groups.createOrganization(o)) return seedFail(QStringLiteral("an organization could not be stored"));
  }
  QTextStream out(stdout);
  out << "characters=" << ids.size() << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// A tabletop project with the given game system and module id (none: no module).
std::optional<std::string> seedTabletopProject(SeedLibrary& library, const char* title, const char* system,
                                               const char* moduleId) {
  projects::ProjectRepository projectsRepo(*library.db);
  auto project = projectsRepo.createProject(title, std::nullopt, projects::ProjectType::ttrpgModule);
  if (!project) return std::nullopt;
  const std::string id = project.value().id;
  if (!projectsRepo.ensureDefaultBinderStructure(id, projects::projectTypeStoredName(projects::ProjectType::ttrpgModule))) return std::nullopt;
  Json metadata = project.value().metadata && project.value().metadata->is_object() ? *project.value().metadata
                                                                                    : Json::object();
  metadata["ttrpgSystem"] = system;
  if (moduleId) metadata["ymra"] = Json{{"moduleId", moduleId}};
  if (!projectsRepo.updateProjectMetadata(id, metadata)) return std::nullopt;
  return id;
}

int compendiumCommand() {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  const auto projectId = seedTabletopProject(library, "The Sunken Crypt", "qob", "sunken-crypt");
  const auto emptyId = seedTabletopProject(library, "Starfall Station", "dnd5e", nullptr);
  if (!projectId || !emptyId) return seedFail(QStringLiteral("the tabletop projects could not be stored"));
  const ttrpg::CompendiumLinkService link(*library.db);
  using ttrpg::CompendiumDocumentType;
  const struct {
    CompendiumDocumentType kind;
    const char* name;
    editor::BlockFields fields;
  } entries[] = {
      // Older shapes each form reads: a value map, a one-text table, one-text
      // ingredients with a result item.
      {CompendiumDocumentType::item, "Emerald Pendant",
       {{"name", "Emerald Pendant"},
        {"description", "A green stone on a tarnished chain, cold even in the hand."},
        {"item_type", "treasure"},
        {"rarity", "rare"},
        {"flavor_text", "It hums when the bell tolls."},
        {"weight", "0.1"},
        {"value", R"({"amount":250,"currency":"gp"})"},
        {"attunement", "Requires attunement by a bellringer"},
        {"properties", R"(["Magical","Fragile"])"},
        {"tags", R"(["crypt","loot"])"},
        {"notes", "Hobb wants it back."}}},
      // The quest in its older shape only: tasks as one text, loose reward keys.
      {CompendiumDocumentType::quest, "The Drowned Bell",
       {{"name", "The Drowned Bell"},
        {"description", "Ring the drowned bell before the tide turns."},
        {"quest_type", "side"},
        {"source_npc", "seed-crypt-hobb"},
        {"tasks_text", "Find the sexton\nRing the bell at midnight"},
        {"reward_upgrade_points", "25"},
        {"reward_currency", "12.5"},
        {"reward_reputation", "  The Bellringers "}}},
      // Its treasure names the pendant; written after the loop, once the pendant has its id.
      {CompendiumDocumentType::encounter, "Goblin Ambush",
       {{"name", "Goblin Ambush"},
        {"overview", "Goblins wait among the pews for anyone carrying light."},
        {"encounter_type", "combat"},
        {"difficulty", "medium"},
        {"tier", "2"},
        {"creatures", R"([{"name":"Goblin Cutter","count":3,"tactics":"Douse the lights, then rush"},{"entity_ref":"seed-crypt-spider","count":1}])"},
        {"terrain_hazards", "Knee-deep water, Slick stones , Darkness"}}},
      // An older one-line inventory and a linked shopkeeper.
      {CompendiumDocumentType::shop, "Marrow's Curios",
       {{"name", "Marrow's Curios"},
        {"description", "A damp stall of salvaged relics by the crypt stairs."},
        {"npc_name", "Old Marrow"},
        {"npc_ref", "seed-crypt-marrow"},
        {"inventory_text", "Lantern, 5 gp, common\nRope\nBrine Charm, 2.5, uncommon"},
        {"services", "Repairs, Appraisal"}}},
      {CompendiumDocumentType::table, "Crypt Noises",
       {{"description", "What the party hears while resting in the crypt."},
        {"dice_expression", "d6"},
        {"entries_text", "1-2: Dripping water\n3: A distant bell\n4: Scratching behind the walls\n5: A whisper\n6: Silence"},
        {"tags", R"(["crypt","ambience"])"},
        {"notes", "Roll once per hour of rest."}}},
      {CompendiumDocumentType::handout, "Torn Map",
       {{"content", "X marks the flooded vault."},
        {"handout_type", "map"},
        {"description", "X marks the flooded vault."},
        {"file", "maps/sunken_crypt_torn.png"},
        {"reveal_condition", "Found on the drowned sexton"},
        {"tags", R"(["map"])"},
        {"notes", "The lower half is missing."}}},
      {CompendiumDocumentType::ability, "Tide Step",
       {{"name", "Tide Step"},
        {"levels", "3"},
        {"effect", "Step through the water to any point you can see, leaving a wake behind."},
        {"usage_type", R"(["Manual"])"},
        {"speed_type", R"(["Quick"])"},
        {"target_types", R"(["Self","Area"])"},
        {"charges_by_level", "[1,2,3]"},
        {"recharge_condition", "shortRest"},
        {"upgrade_point_cost", "[0,2,4]"},
        {"usage_cost_options", R"([{"Energy":2},{"Energy":3,"Tide":1},{"Energy":4,"Tide":2}])"},
        {"requirement_options",
         R"([{"skill_requirements":[{"field":"ATHLETICS","score":3}],"prerequisite_abilities":[{"ability_name":"Deep Lungs","level":1}]}])"},
        {"skill_check_options", R"(["ATHLETICS","SURVIVAL"])"},
        {"opposing_skill_options", R"(["SENSE"])"},
        {"ranges_by_level",
         R"([{"minimum":0,"standard":5,"maximum":10},{"minimum":0,"standard":10,"maximum":20},{"minimum":5,"standard":15,"maximum":30}])"},
        {"number_of_targets_by_level", "[1,2,3]"},
        {"level_values", R"([{"die1":"1d6"},{"die1":"1d8","counter":2},{"die1":"2d6","additionalEffect1":"Knock prone"}])"},
        {"notes", "Cannot be used on dry land."}}},
      {CompendiumDocumentType::recipe, "Salt Tonic",
       {{"name", "Salt Tonic"},
        {"description", "A bitter draught that lets the drinker breathe brine."},
        {"category", "Potions"},
        {"ingredients_text", "2x Sea salt\n3 X Kelp\nRainwater"},
        {"result_item", "Salt Tonic"},
        {"result_quantity", "2"},
        {"difficulty", "Standard"},
        {"skill_requirement", R"({"skill_name":"MEDICAL","min_value":2})"},
        {"crafting_time", "1 hour"},
        {"tags", R"(["potion"])"}}},
      {CompendiumDocumentType::spell, "Brine Bolt",
       {{"name", "Brine Bolt"}, {"level", "2"}, {"effect", "A bolt of brine strikes one target."}, {"levels", "2"}}},
      {CompendiumDocumentType::hazard, "Rising Water",
       {{"name", "Rising Water"},
        {"description", "The nave floods a hand's breadth every hour."},
        {"hazard_type", "Environmental Hazard"},
        {"tier", "2"},
        {"damageEntries", R"([{"damageType":"cold","dice":"2d6"},{"damageType":"force","dice":"1d4"}])"},
        {"conditionEntries", R"([{"conditionRef":"Chilled","stacks":2}])"},
        {"triggerType", "timed"},
        {"areaShape", "sphere"},
        {"tags", R"(["water","crypt"])"}}},
      {CompendiumDocumentType::feat, "Deep Lungs",
       {{"name", "Deep Lungs"}, {"description", "Hold your breath for ten minutes."}, {"feat_level", "4th"},
        {"traits", "General, Skill"}, {"action_cost", "[free-action]"}, {"prerequisites", "None"},
        {"trigger", "You go under water"}, {"frequency", "Once per long rest"}, {"special", "Not while frightened."},
        {"notes", "Given by the Sexton."}}},
      {CompendiumDocumentType::statBlock, "Crypt Ghoul",
       {{"system", "qob"}, {"name", "Crypt Ghoul"}, {"hp", "22"},
        {"description", "A drowned thing that hunts by the sound of the bell."}, {"item_type", "weapon"},
        {"damage", "1d8 cold"}, {"notes", "Flees from open flame."}}},
      {CompendiumDocumentType::affiliation, "Bellringers",
       {{"name", "Bellringers"}, {"affiliation_name", "The Bellringers"}, {"affiliation_type", "Standing"},
        {"change", "+2"}, {"reason", "Rang the drowned bell at midnight."}, {"notes", "Rises again if Hobb lives."}}},
      {CompendiumDocumentType::roomEntry, "The Flooded Nave",
       {{"roomName", "The Flooded Nave"}, {"readAloud", "Black water laps at the pews."}, {"description", "Knee-deep water."},
        {"monsters", "2 crypt ghouls"}, {"treasure", "Emerald Pendant"}, {"notes", "The water rises each hour."}}},
      {CompendiumDocumentType::dmNote, "Bell Timing",
       {{"gmTitle", "Bell Timing"}, {"noteText", "The bell tolls at midnight."}, {"notes", "Speed up if the party rests."}}},
      {CompendiumDocumentType::npcDialogue, "Sexton Hobb",
       {{"npcName", "Sexton Hobb"}, {"dialogueText", "Mind the water, it remembers."}, {"notes", "Lies about the key."}}},
  };
  // The quest giver, the shopkeeper and a creature the entries name.
  characters::CharacterRepositoryImpl crypt(*library.db);
  for (const auto& [id, name] : {std::pair{"seed-crypt-hobb", "Sexton Hobb"}, std::pair{"seed-crypt-marrow", "Old Marrow"},
                                 std::pair{"seed-crypt-spider", "Giant Spider"}}) {
    characters::CharacterEntity c;
    c.id = id;
    c.projectId = *projectId;
    c.name = name;
    c.createdAt = c.updatedAt = DateTime::now();
    if (!crypt.createCharacter(c)) return seedFail(QStringLiteral("a character could not be stored"));
  }
  QTextStream out(stdout);
  std::map<CompendiumDocumentType, std::string> made;
  for (const auto& e : entries) {
    auto id = link.createEntry(e.kind, QString::fromUtf8(e.name), *projectId, QStringLiteral("sunken-crypt"));
    if (!id) return seedFail(QStringLiteral("a compendium entry could not be stored"));
    link.syncToCompendium(id.value(), e.fields);
    made[e.kind] = id.value();
    out << QString::fromUtf8(ttrpg::compendiumTypeEntityType(e.kind)) << '=' << QString::fromStdString(id.value()) << '\n';
  }

  // The encounter's treasure: the pendant by its entity id.
  const database::DocumentOperations entryRows(*library.db);
  if (auto pendant = entryRows.getDocumentById(made[CompendiumDocumentType::item]); pendant && pendant.value()) {
    if (auto meta = ttrpg::compendiumMetadataOf(pendant.value()->metadata)) {
      for (const auto& e : entries) {
        if (e.kind != CompendiumDocumentType::encounter) continue;
        editor::BlockFields fields = e.fields;
        fields.insert(QStringLiteral("treasure"), meta->ymraEntityId);
        link.syncToCompendium(made[e.kind], fields);
      }
    }
  }

  // A chapter whose blocks are linked to three of the entries.
  const auto blockOf = [&](const char* type, const char* nodeId, CompendiumDocumentType kind) {
    Json node = Json{{"type", type}, {"id", nodeId}, {"linkedCompendiumId", made[kind]}, {"isCollapsed", false}};
    return node;
  };
  Json item = blockOf("item", "seed-item", CompendiumDocumentType::item);
  item["fields"] = Json{{"name", "Emerald Pendant"}, {"rarity", "rare"}};
  Json quest = blockOf("quest", "seed-quest", CompendiumDocumentType::quest);
  quest["fields"] = Json{{"name", "The Drowned Bell"}};
  Json room = blockOf("room_entry", "seed-room", CompendiumDocumentType::roomEntry);
  for (const char* key : {"roomName", "readAloud", "description", "monsters", "treasure"}) room[key] = "";
  room["roomName"] = "The Flooded Nave";
  const Json chapter = Json{{"version", 1},
                            {"nodes", Json::array({seedPara("seed-c1", "The party wades into the crypt."), item, quest,
                                                   room, seedPara("seed-c2", "Somewhere below, a bell tolls.")})}};
  const std::string chapterId = "seed-compendium-chapter";
  const std::string factionId = "seed-faction-document";
  database::DocumentsTableCompanion row;
  row.id = chapterId;
  row.projectId = *projectId;
  row.title = "The Crypt Below";
  row.content = dumpJson(chapter);
  const database::DocumentOperations documents(*library.db);
  if (auto roots = documents.getRootDocuments(*projectId)) {
    for (const auto& root : roots.value()) {
      if (root.isFolder && root.folderType == std::optional<std::string>("manuscript")) {
        row.parentId = root.id;
        row.depth = 1;
      }
    }
  }
  if (!documents.insertDocument(row)) return seedFail(QStringLiteral("the chapter could not be stored"));

  // A legacy faction document mirrored by an organization.
  database::DocumentsTableCompanion faction;
  faction.id = factionId;
  faction.projectId = *projectId;
  faction.title = "The Bellringers' Guild";
  faction.documentType = std::string("organization");
  faction.metadata = dumpJson(Json{{"ymraEntityType", "faction"}, {"ymraEntityId", "org_bellringers_guild"}});
  if (!documents.insertDocument(faction)) return seedFail(QStringLiteral("the faction document could not be stored"));
  organizations::OrganizationRepositoryImpl groups(*library.db);
  organizations::OrganizationEntity guild;
  guild.id = "seed-faction-organization";
  guild.projectId = *projectId;
  guild.documentId = factionId;
  guild.name = "The Bellringers' Guild";
  guild.createdAt = guild.updatedAt = DateTime::now();
  if (!groups.createOrganization(guild)) return seedFail(QStringLiteral("the organization could not be stored"));

  out << "project=" << QString::fromStdString(*projectId) << '\n'
      << "empty_project=" << QString::fromStdString(*emptyId) << '\n'
      << "chapter=" << QString::fromStdString(chapterId) << '\n'
      << "faction=" << QString::fromStdString(factionId) << '\n';
  return 0;
}

int showCommand(const QString& documentId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto row = database::DocumentOperations(*library.db).getDocumentById(documentId.toStdString());
  if (!row) return seedFail(QStringLiteral("the document could not be read"));
  if (!row.value()) return seedFail(QStringLiteral("no document ") + documentId);
  QTextStream out(stdout);
  out << "content_version=" << row.value()->contentVersion << '\n';
  out << "status=" << QString::fromStdString(row.value()->status) << '\n';
  out << editor::DocumentSerializer::extractPlainText(row.value()->content) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// The document's stored metadata, one line of JSON ("{}" when it has none).
int metadataCommand(const QString& documentId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto row = database::DocumentOperations(*library.db).getDocumentById(documentId.toStdString());
  if (!row || !row.value()) return seedFail(QStringLiteral("no document ") + documentId);
  QTextStream out(stdout);
  out << QString::fromStdString(row.value()->metadata.value_or("{}")) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

int blockCommand(const QString& documentId, const QString& nodeId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto row = database::DocumentOperations(*library.db).getDocumentById(documentId.toStdString());
  if (!row || !row.value()) return seedFail(QStringLiteral("no document ") + documentId);
  auto content = parseJson(QString::fromStdString(row.value()->content));
  if (!content || !content.value().is_object() || !content.value()["nodes"].is_array())
    return seedFail(QStringLiteral("the document holds no blocks"));
  QTextStream out(stdout);
  for (const Json& node : content.value()["nodes"]) {
    if (!node.is_object() || node.value("id", std::string()) != nodeId.toStdString()) continue;
    for (auto it = node.begin(); it != node.end(); ++it) {
      if (it.value().is_string()) out << QString::fromStdString(it.key()) << '=' << toQString(it.value().get<std::string>()) << '\n';
    }
    // A block's own field texts, as "fields.<key>=<text>".
    if (const auto fields = node.find("fields"); fields != node.end() && fields->is_object()) {
      for (auto it = fields->begin(); it != fields->end(); ++it) {
        if (it.value().is_string()) out << "fields." << QString::fromStdString(it.key()) << '=' << toQString(it.value().get<std::string>()) << '\n';
      }
    }
    sync::SyncService::resetForTesting();
    return 0;
  }
  return seedFail(QStringLiteral("no block ") + nodeId);
}

int snapshotsCommand(const QString& documentId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto snapshots = binder::SnapshotRepository(*library.db).getSnapshots(documentId.toStdString());
  if (!snapshots) return seedFail(QStringLiteral("the snapshots could not be read"));
  QTextStream out(stdout);
  for (const binder::SnapshotEntity& snapshot : snapshots.value()) out << QString::fromStdString(snapshot.name) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

int sharesCommand(const QString& projectId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto links = collaboration::ShareRepository(*library.db).getLinksForProject(projectId.toStdString());
  if (!links) return seedFail(QStringLiteral("the share links could not be read"));
  QTextStream out(stdout);
  for (const collaboration::ShareLinkEntity& link : links.value()) {
    out << QString::fromStdString(link.documentId.value_or("-")) << '|'
        << QString::fromStdString(std::string(collaboration::storedPermissionText(link.permission))) << '|'
        << (link.isRevoked ? 1 : 0) << '\n';
  }
  sync::SyncService::resetForTesting();
  return 0;
}

int changesCommand(const QString& documentId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto changes = database::TrackedChangeOperations(*library.db).getTrackedChangesForDocument(documentId.toStdString());
  if (!changes) return seedFail(QStringLiteral("the tracked changes could not be read: ") + QString::fromStdString(changes.error().message()));
  QTextStream out(stdout);
  for (const database::TrackedChangeRow& change : changes.value()) {
    out << QString::fromStdString(change.id) << '|' << QString::fromStdString(change.status) << '\n';
  }
  sync::SyncService::resetForTesting();
  return 0;
}

int rowsCommand(const QString& projectId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto rows = database::DocumentOperations(*library.db).getDocumentsByProject(projectId.toStdString());
  if (!rows) return seedFail(QStringLiteral("the project's rows could not be read"));
  std::map<std::string, const database::DocumentEntry*> byId;
  for (const auto& row : rows.value()) byId[row.id] = &row;
  // Parents before children, siblings by sort order.
  std::vector<const database::DocumentEntry*> ordered;
  std::function<void(const std::optional<std::string>&)> visit = [&](const std::optional<std::string>& parent) {
    for (const auto& row : rows.value()) {
      const bool top = !row.parentId || !byId.contains(*row.parentId);
      if (parent ? row.parentId == parent : top) {
        ordered.push_back(&row);
        visit(row.id);
      }
    }
  };
  visit(std::nullopt);
  QTextStream out(stdout);
  for (const auto* row : ordered) {
    const auto parent = row->parentId ? byId.find(*row->parentId) : byId.end();
    out << row->depth << '|' << row->sortOrder << '|' << QString::fromStdString(row->documentType) << '|'
        << row->contentVersion << '|' << (parent != byId.end() ? QString::fromStdString(parent->second->title) : QString())
        << '|' << QString::fromStdString(row->title) << '\n';
  }
  sync::SyncService::resetForTesting();
  return 0;
}

// The project's characters, one name a line, as the Characters hub and the relationship map list them.
int castCommand(const QString& projectId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto cast = characters::CharacterRepositoryImpl(*library.db).getCharacters(projectId.toStdString());
  if (!cast) return seedFail(QStringLiteral("the project's characters could not be read"));
  QTextStream out(stdout);
  for (const auto& character : cast.value()) out << QString::fromStdString(character.name) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// The stored text of the project's document titled `title` (a document the app made, whose id the tool
// does not know).
int textCommand(const QString& projectId, const QString& title) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto rows = database::DocumentOperations(*library.db).getDocumentsByProject(projectId.toStdString());
  if (!rows) return seedFail(QStringLiteral("the project's rows could not be read"));
  const auto row = std::find_if(rows.value().begin(), rows.value().end(),
                                [&](const auto& entry) { return entry.title == title.toStdString(); });
  if (row == rows.value().end()) return seedFail(QStringLiteral("no document titled ") + title);
  QTextStream out(stdout);
  out << editor::DocumentSerializer::extractPlainText(row->content) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String("seed"))
    return seedCommand(args[2], args.size() == 4 ? args[3] : QStringLiteral("chapter1"));
  if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String("writing"))
    return writingCommand(args[2], args.size() == 4 ? args[3] : QStringLiteral("local"));
  if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String("sample"))
    return systemSampleCommand(args[2], args.size() == 4 ? args[3] : QStringLiteral("local"));
  if (args.size() == 2 && args[1] == QLatin1String("planning")) return planningCommand();
  if (args.size() == 3 && args[1] == QLatin1String("boards")) return boardsCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("plotpoints")) return plotPointsCommand(args[2]);
  if (args.size() == 2 && args[1] == QLatin1String("calendar")) return calendarProjectCommand();
  if (args.size() == 3 && args[1] == QLatin1String("calendars")) return calendarsCommand(args[2]);
  if (args.size() == 2 && args[1] == QLatin1String("tabletop")) return tabletopCommand();
  if (args.size() == 2 && args[1] == QLatin1String("screenplay")) return screenplayCommand();
  if (args.size() == 2 && args[1] == QLatin1String("design")) return designCommand();
  if (args.size() == 2 && args[1] == QLatin1String("layout")) return designCommand(true);
  if (args.size() == 2 && args[1] == QLatin1String("design-long")) return designCommand(false, 240);
  if (args.size() == 4 && args[1] == QLatin1String("layoutrows")) return layoutRowsCommand(args[2], args[3]);
  if (args.size() == 3 && args[1] == QLatin1String("layoutcontent")) return layoutContentCommand(args[2]);
  if ((args.size() == 2 || args.size() == 3) && args[1] == QLatin1String("timeline"))
    return timelineCommand(args.size() == 3 && args[2] == QLatin1String("empty"),
                           args.size() == 3 && args[2] == QLatin1String("views"));
  if (args.size() == 3 && args[1] == QLatin1String("show")) return showCommand(args[2]);
  if (args.size() == 4 && args[1] == QLatin1String("block")) return blockCommand(args[2], args[3]);
  if (args.size() == 3 && args[1] == QLatin1String("metadata")) return metadataCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("snapshots")) return snapshotsCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("rows")) return rowsCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("cast")) return castCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("shares")) return sharesCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("changes")) return changesCommand(args[2]);
  if (args.size() == 4 && args[1] == QLatin1String("text")) return textCommand(args[2], args[3]);
  if (args.size() == 3 && args[1] == QLatin1String("world")) return worldCommand(args[2]);
  if (args.size() == 2 && args[1] == QLatin1String("compendium")) return compendiumCommand();
  if (args.size() == 4 && args[1] == QLatin1String("goal")) return goalCommand(args[2], args[3]);
  if (args.size() == 4 && args[1] == QLatin1String("sessions")) return sessionsCommand(args[2], args[3]);
  return seedFail(
      QStringLiteral("usage: tellwick_seed seed MANUSCRIPT.md [OPEN] | writing TYPE [USER_ID] | sample KEY [USER_ID] | planning | plotpoints PROJECT_ID | boards PROJECT_ID | "
                     "screenplay | timeline [empty|views] | calendar | calendars PROJECT_ID | show DOCUMENT_ID | metadata DOCUMENT_ID | "
                     "snapshots DOCUMENT_ID | "
                     "rows PROJECT_ID | cast PROJECT_ID | shares PROJECT_ID | changes DOCUMENT_ID | text PROJECT_ID TITLE | world PROJECT_ID | compendium | "
                     "goal PROJECT_ID TARGET | sessions PROJECT_ID DAYS"));
}
