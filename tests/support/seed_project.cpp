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
//       Five coloured tags, linked to the chapters and the scene.
//       Prints "project=<id>" and "<name>=<document id>" lines. With
//       TELLWICK_SEED_DESIGN set to a game system ("dnd5e") the project takes
//       that system's module design with the editor's design preview on.
//       With TELLWICK_SEED_STATUSES set, the chapters and the scene carry
//       writing statuses, colour labels and synopses (the status board).
//   tellwick_seed show DOCUMENT_ID
//       prints "content_version=<n>" and "status=<stored status>", then the
//       document's plain text.
//   tellwick_seed snapshots DOCUMENT_ID
//       prints the name of each of the document's snapshots, one a line.
//   tellwick_seed rows PROJECT_ID
//       prints one line per live row of the project, in the binder's order
//       (depth first): "<depth>|<sort order>|<type>|<content version>|<parent
//       title>|<title>".
//
// Exit status 0 on success; 1 with a message on standard error otherwise.

#include <QCoreApplication>
#include <QFile>
#include <QFuture>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <map>
#include <cstdio>
#include <memory>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/router/navigation_memory.h"
#include "core/security/local_database_encryption_bootstrapper.h"
#include "core/sync/sync_service.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/projects/bloc/tabletop_auto_theme.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/tags/data/tag_repository.h"
#include "platform/json/json.h"
#include "platform/paths/app_paths.h"
#include "platform/prefs/json_file_preference_store.h"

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

int seedCommand(const QString& manuscriptPath, const QString& open) {
  QFile manuscript(manuscriptPath);
  if (!manuscript.open(QIODevice::ReadOnly)) return seedFail(QStringLiteral("cannot read ") + manuscriptPath);
  const auto chapters = seedChapters(QString::fromUtf8(manuscript.readAll()), 3);
  if (chapters.empty()) return seedFail(QStringLiteral("no chapters (\"# \" headings) in ") + manuscriptPath);
  const std::string tabletop = seedTabletop();
  if (tabletop.empty()) return seedFail(QStringLiteral("the tabletop fixture is missing"));

  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  projects::ProjectRepository projectsRepo(*library.db);
  auto project = projectsRepo.createProject("The Lantern Road", std::string("A story in three tellings."),
                                            projects::ProjectType::novel);
  if (!project) return seedFail(QStringLiteral("the project could not be stored"));
  const std::string projectId = project.value().id;
  if (!projectsRepo.ensureDefaultBinderStructure(projectId, std::string("novel")))
    return seedFail(QStringLiteral("the binder folders could not be stored"));

  const database::DocumentOperations documents(*library.db);
  auto roots = documents.getRootDocuments(projectId);
  if (!roots) return seedFail(QStringLiteral("the binder could not be read"));
  std::optional<std::string> manuscriptFolder;
  for (const auto& row : roots.value()) {
    if (row.isFolder && row.folderType == std::optional<std::string>("manuscript")) manuscriptFolder = row.id;
  }
  if (!manuscriptFolder) return seedFail(QStringLiteral("the project has no Manuscript folder"));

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
  for (const auto& [title, text] : chapters) {
    std::string content = editor::DocumentSerializer::fromMarkdown(text);
    if (order == 0) content = seedMarkChapter(content);
    if (!add("chapter" + std::to_string(order + 1), title, content, std::nullopt, order))
      return seedFail(QStringLiteral("a chapter could not be stored"));
    ++order;
  }
  if (!add("screenplay", QStringLiteral("The Lighthouse (script)"), seedScreenplay(),
           Json{{"layoutPresetId", "screenplay"}}, order++) ||
      !add("tabletop", QStringLiteral("The Sunken Keep"), tabletop, std::nullopt, order++))
    return seedFail(QStringLiteral("a document could not be stored"));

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
  NavigationMemory::init(preferences);
  NavigationMemory::save(QString::fromStdString(projectId), QString::fromLatin1(NavigationMemory::editor),
                         QStringLiteral("seed-") + open);

  QTextStream out(stdout);
  out << "project=" << QString::fromStdString(projectId) << '\n';
  for (const auto& [key, id] : made) out << QString::fromStdString(key) << '=' << QString::fromStdString(id) << '\n';
  sync::SyncService::resetForTesting();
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String("seed"))
    return seedCommand(args[2], args.size() == 4 ? args[3] : QStringLiteral("chapter1"));
  if (args.size() == 3 && args[1] == QLatin1String("show")) return showCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("snapshots")) return snapshotsCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("rows")) return rowsCommand(args[2]);
  return seedFail(QStringLiteral(
      "usage: tellwick_seed seed MANUSCRIPT.md [OPEN] | show DOCUMENT_ID | snapshots DOCUMENT_ID | rows PROJECT_ID"));
}
