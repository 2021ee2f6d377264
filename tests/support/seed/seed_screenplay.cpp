/*
 * Seeds a library with one screenplay project that the editor can reopen at its scene.
 * seedNovelProject makes the project and its folders, the scene goes under the manuscript folder,
 * and two locations are added to the same project. The navigation memory is then pointed at the
 * scene, and the ids a run needs are printed last.
 */
#include "support/seed/seed_writers.h"

namespace seedtool {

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
  // The same string is stored and counted, so the saved word and character counts fit the content.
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
    // The counter is raised before use, so the ids end in 1 and 2.
    l.id = "seed-script-place" + std::to_string(++n);
    l.projectId = script.id;
    l.name = name;
    l.createdAt = l.updatedAt = DateTime::now();
    if (!places.createLocation(l)) return seedFail(QStringLiteral("a location could not be stored"));
  }
  // The store is loaded before NavigationMemory receives it. The document id saved below has to
  // equal row.id above, or the memory would name a scene that was not stored.
  auto preferences = std::make_shared<JsonFilePreferenceStore>(configDir());
  if (!preferences->load()) return seedFail(QStringLiteral("the preferences could not be read"));
  NavigationMemory::init(preferences);
  NavigationMemory::save(QString::fromStdString(script.id), QString::fromLatin1(NavigationMemory::editor),
                         QStringLiteral("seed-script-scene"));
  QTextStream(stdout) << "project=" << QString::fromStdString(script.id) << '\n' << "scene=seed-script-scene\n";
  sync::SyncService::resetForTesting();
  return 0;
}

}  // namespace seedtool
