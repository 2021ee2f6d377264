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
//   tellwick_seed show DOCUMENT_ID
//       prints "content_version=<n>", then the document's plain text.
//   tellwick_seed snapshots DOCUMENT_ID
//       prints the name of each of the document's snapshots, one a line.
//   tellwick_seed rows PROJECT_ID
//       prints one line per live row of the project, in the binder's order
//       (depth first): "<depth>|<sort order>|<type>|<content version>|<parent
//       title>|<title>".
//
// Exit status 0 on success; 1 with a message on standard error otherwise.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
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
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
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

// A cast of every role for the character hub, their relationships, and a
// few locations and organizations, all through the repositories, so each gets
// its binder twin. One character has an avatar file in the documents folder's
// "avatars" folder, one has no name.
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
    }
    auto made = cast.createCharacter(c);
    if (!made) return seedFail(QStringLiteral("a character could not be stored"));
    ids.push_back(c.id);
  }
  using Type = characters::RelationshipType;
  const struct {
    int from, to;
    Type type;
  } links[] = {{0, 1, Type::romantic}, {0, 2, Type::enemy}, {0, 10, Type::mentor}, {4, 0, Type::friend_},
               {2, 3, Type::ally},     {6, 1, Type::professional}, {8, 5, Type::family}};
  n = 0;
  for (const auto& link : links) {
    characters::RelationshipEntity r{.id = "seed-relationship-" + std::to_string(n++), .projectId = project,
                                     .sourceCharacterId = ids[static_cast<std::size_t>(link.from)],
                                     .targetCharacterId = ids[static_cast<std::size_t>(link.to)], .type = link.type,
                                     .createdAt = now, .updatedAt = now};
    if (!ties.createRelationship(r)) return seedFail(QStringLiteral("a relationship could not be stored"));
  }
  n = 0;
  for (const char* name : {"Saltmere Lighthouse", "The Drowned Quarter"}) {
    locations::LocationEntity l;
    l.id = "seed-location-" + std::to_string(n++);
    l.projectId = project;
    l.name = name;
    l.type = "building";
    l.createdAt = l.updatedAt = now;
    if (!places.createLocation(l)) return seedFail(QStringLiteral("a location could not be stored"));
  }
  n = 0;
  for (const char* name : {"The Tidewatch", "Brotherhood of the Grey Sail"}) {
    organizations::OrganizationEntity o;
    o.id = "seed-organization-" + std::to_string(n++);
    o.projectId = project;
    o.name = name;
    o.type = n == 1 ? organizations::OrganizationType::guild : organizations::OrganizationType::criminal;
    o.createdAt = o.updatedAt = now;
    if (!groups.createOrganization(o)) return seedFail(QStringLiteral("an organization could not be stored"));
  }
  QTextStream out(stdout);
  out << "characters=" << ids.size() << '\n';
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
  if (args.size() == 3 && args[1] == QLatin1String("world")) return worldCommand(args[2]);
  return seedFail(QStringLiteral(
      "usage: tellwick_seed seed MANUSCRIPT.md [OPEN] | show DOCUMENT_ID | snapshots DOCUMENT_ID | rows PROJECT_ID"
      " | world PROJECT_ID"));
}
