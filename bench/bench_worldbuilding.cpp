// Speed of the character repository on an encrypted library (synced schema,
// upload queue and all), median of repeated runs:
//   1. getCharacters of a project of 2,000 characters with full profiles
//      (every list filled, custom fields holding a stat block) (goal: 40 ms);
//   2. one searchCharacters over a project of 50,000 characters (goal: 100 ms);
//   3. getVariants over 100,000 characters in 50 projects, 20 of them
//      variants of the parent (goal: 200 ms);
//   4. one createCharacter into a "Characters" folder that already holds
//      1,000 twins: the row, its binder document and the link (goal: 5 ms);
//   5. the character hub over the 2,000 characters in a 1280 x 800 window:
//      one character typed into its search field until the list has
//      repainted (goal: 20 ms);
//   6. the same hub with 10,000 relationships: from the commit of one
//      character by a second connection to the repainted list (goal: 100 ms),
//      and the reloads that 1,000 single-row writes in one turn cause (one);
//   7. the relationship map of 300 characters and 3,000 relationships (a
//      tenth custom with labels, half one-way) in a 1280 x 800 window: one
//      pointer move of a dragged node until the frame is painted, and one
//      Ctrl+wheel step of zoom until the frame is painted (goals: 16 ms).
//   8. a project of 5,000 locations with one location's profile open: 100
//      single-row writes by a second connection in one burst, from the
//      burst's end through the one reload (project, list, the route's
//      location) until the profile has repainted (goal: 50 ms).
// The run ends with the medians beside their goals.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QUuid>
#include <QWheelEvent>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "median_reporter.h"
#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/document_operations.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/characters/data/models/character_model.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/characters/presentation/screens/character_hub_wrapper.h"
#include "features/characters/presentation/widgets/character_card_list.h"
#include "features/characters/presentation/widgets/relationship_graph.h"
#include "features/locations/data/models/location_model.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/locations/presentation/screens/location_profile_wrapper.h"
#include "core/theme/app_theme.h"
#include "platform/sql/database.h"

namespace {

using namespace tellwick;

// The library's own connection and the second one opened on the same file by the outside-write
// benchmarks are both given this key; with two different keys the second could not read what the
// first wrote.
constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";
// An odd count, so the median is the time of one real repetition and not a mean of the two middle
// ones.
constexpr int kRepetitions = 7;

// Builds the same entity for the same arguments, so repeated runs read equal data. The caller has
// to keep the ids unique; n feeds the name, the full name, the age and the name in the stat block.
characters::CharacterEntity fullCharacter(const std::string& id, const std::string& project, int n) {
  characters::CharacterEntity c;
  c.id = id;
  c.projectId = project;
  c.name = "Character " + std::to_string(n);
  c.fullName = "Full name of character " + std::to_string(n);
  c.aliases = {"Alias one", "Alias two", "Alias three"};
  c.role = characters::CharacterRole::minor;
  c.physicalDescription = std::string(300, 'p');
  // Ages run from 20 to 79 and then start again: n = 59 gives 79, n = 60 gives 20.
  c.age = 20 + n % 60;
  c.personalityTraits = {"brave", "stubborn", "curious", "loyal"};
  c.backstory = std::string(1200, 'b');
  c.motivation = "To find the lost archive";
  c.catchphrases = {"Not today.", "Again!"};
  c.tags = {"main", "north", "guild"};
  c.customFields = Json::object();
  // A nested object with an array inside, so a read has to decode more than flat strings from the
  // custom fields.
  c.customFields["statBlockData"] = Json{{"name", c.name},       {"_system", "dnd5e"}, {"ac", 15},
                                         {"hp", "27 (5d8+5)"},   {"speed", "30 ft."},  {"str", 14},
                                         {"dex", 12},            {"con", 13},          {"int", 10},
                                         {"wis", 11},            {"cha", 9},           {"cr", "1"},
                                         {"actions", Json::array({Json{{"name", "Sword"}, {"desc", std::string(120, 'a')}}})}};
  c.customFields["mood"] = "grim";
  c.createdAt = c.updatedAt = DateTime::local(2024, 3, 1, 8, 30);
  return c;
}

// An encrypted database in a temporary directory of its own. Members are destroyed in reverse
// order, so db goes before the handle it points into, and the directory is removed last, once the
// file is closed; keep the order of the fields.
struct Library {
  QTemporaryDir dir;
  std::unique_ptr<sync::SyncDatabase> handle;
  std::unique_ptr<database::AppDatabase> db;
  std::string error;

  // A failure is kept in error instead of being thrown. When initialize fails, db is still null,
  // so error has to be looked at before db is used.
  Library() {
    handle = sync::sqlCipherDatabaseFactory(sync::powerSyncSchema(), dir.filePath("library.db"), kBenchKey);
    if (auto opened = handle->initialize(); !opened) {
      error = opened.error().describe();
      return;
    }
    db = database::AppDatabase::powersync(handle->connection(), handle.get());
    if (auto ready = db->ensureOpen(); !ready) error = ready.error().message();
  }

  // Rows written straight through the table, in one transaction.
  void fill(const std::function<characters::CharacterEntity(int)>& make, int count) {
    // Does nothing on a library that failed to open, which also keeps the null db from being
    // dereferenced below.
    if (!error.empty()) return;
    // One transaction for the whole fill, as a commit per row would make 100,000 rows very slow to
    // set up. The first insert that fails ends the loop, and its message goes into error.
    auto done = database::runInTransaction(*db, [&]() -> Result<void, database::DatabaseError> {
      for (int i = 0; i < count; ++i) {
        auto inserted = db->characters().insert(characters::CharacterModel::fromEntity(make(i)).toCompanion());
        if (!inserted) return fail(inserted.error());
      }
      return {};
    });
    if (!done) error = done.error().message();
    (void)handle->connection().execute("DELETE FROM ps_crud");  // the fill is not what is measured
  }
};

// One library per read, filled on first use and kept for the run.
Library& filledLibrary(const std::string& name, int count,
                       const std::function<characters::CharacterEntity(int)>& make) {
  // Google Benchmark calls a benchmark function again for each repetition, and also while it looks
  // for an iteration count. The static map keeps those calls from filling the library anew. The
  // name alone is the key: count and make are ignored once the slot exists.
  static std::map<std::string, std::unique_ptr<Library>> libraries;
  auto& slot = libraries[name];
  if (!slot) {
    // The slot is taken before the fill, so a library whose fill failed stays in the map with its
    // error and is not tried again.
    slot = std::make_unique<Library>();
    slot->fill(make, count);
  }
  return *slot;
}

Library& getLibrary() {
  return filledLibrary("get", 2000, [](int i) { return fullCharacter("full-" + std::to_string(i), "full", i); });
}

Library& searchLibrary() {
  return filledLibrary("search", 50000, [](int i) {
    auto c = fullCharacter("s-" + std::to_string(i), "search", i);
    // Drops the 1,200-character text, which keeps 50,000 rows smaller; the 300-character
    // description and the custom fields stay.
    c.backstory.reset();
    return c;
  });
}

Library& variantLibrary() {
  return filledLibrary("variants", 100000, [](int i) {
    characters::CharacterEntity c;
    c.id = "v-" + std::to_string(i);
    // Row i goes to project i % 50. The variants are rows 1, 5001, 10001 and so on up to 95001, so
    // all twenty lie in project-1 while their parent v-0 lies in project-0.
    c.projectId = "project-" + std::to_string(i % 50);
    c.name = "Character " + std::to_string(i);
    c.customFields = Json::object();
    // Every 5,000th row names the parent: 20 variants in all.
    c.customFields["parentCharacterId"] = i % 5000 == 1 ? "v-0" : "v-" + std::to_string(i + 7);
    // The rows that are not variants carry parent fields too, with the id seven rows on (row 2
    // names v-9), which can never be v-0. The read must therefore compare the id, as the mere
    // presence of a parent says nothing.
    c.customFields["parentCharacterName"] = "Someone";
    c.createdAt = c.updatedAt = DateTime::local(2024, 3, 1);
    return c;
  });
}

using Read = std::function<Result<std::vector<characters::CharacterEntity>, database::DatabaseError>(
    characters::CharacterRepository&)>;

// Times one read of the repository; `expected` rows, or at least one when 0.
void timeRead(benchmark::State& state, Library& lib, const Read& read, std::size_t expected) {
  // SkipWithError marks the run as failed but does not leave the function, hence the return here
  // and at the other checks.
  if (!lib.error.empty()) return state.SkipWithError(lib.error.c_str());
  // Made before the loop, so the repository's construction is not in the figure.
  characters::CharacterRepositoryImpl repo(*lib.db);
  for (auto _ : state) {
    auto list = read(repo);
    // Checked inside the timed loop, where comparing a size costs next to nothing beside the read.
    // A read that fails or gives the wrong number of rows ends the run instead of reporting a fast
    // but meaningless time.
    if (!list || (expected ? list.value().size() != expected : list.value().empty())) {
      return state.SkipWithError("the read did not give the rows the library holds");
    }
    benchmark::DoNotOptimize(list);
  }
}

void BM_GetCharacters(benchmark::State& state) {
  timeRead(state, getLibrary(), [](auto& repo) { return repo.getCharacters("full"); }, 2000);
}

void BM_SearchCharacters(benchmark::State& state) {
  // The stored names are written "Character", so the capitals match only if the search ignores
  // case. Eleven names hold the text that way, 4999 and 49990 to 49999; the 0 asks timeRead for at
  // least one row, not an exact count.
  timeRead(state, searchLibrary(), [](auto& repo) { return repo.searchCharacters("search", "CHARACTER 4999"); }, 0);
}

void BM_GetVariants(benchmark::State& state) {
  timeRead(state, variantLibrary(), [](auto& repo) { return repo.getVariants("v-0"); }, 20);
}

void BM_CreateCharacterWithTwin(benchmark::State& state) {
  // Static, so the folder and its twins are set up once. The characters created by earlier
  // repetitions stay in it: with 50 iterations and seven repetitions, 350 have been added by the
  // end.
  static Library lib;
  static bool filled = false;
  if (!lib.error.empty()) return state.SkipWithError(lib.error.c_str());
  const database::DocumentOperations docs(*lib.db);
  if (!filled) {
    filled = true;
    auto folder = database::DocumentsTableCompanion::insert("folder", "twins", "Characters");
    folder.isFolder = true;
    if (!docs.insertDocument(folder)) return state.SkipWithError("folder insert failed");
    for (int i = 0; i < 1000; ++i) {
      // The twins are binder documents of type "character" under the folder, with sort orders 0 to
      // 999, so a new character's document joins a folder that is already full.
      auto twin = database::DocumentsTableCompanion::insert("twin-" + std::to_string(i), "twins", "Twin");
      twin.parentId = std::string("folder");
      twin.documentType = std::string("character");
      twin.sortOrder = std::int64_t{i};
      twin.depth = std::int64_t{1};
      if (!docs.insertDocument(twin)) return state.SkipWithError("twin insert failed");
    }
  }
  characters::CharacterRepositoryImpl repo(*lib.db);
  int n = 0;
  for (auto _ : state) {
    // A fresh UUID per call, because n starts at 0 again in the next repetition while the rows of
    // the last one are still there. Building the entity falls inside the timed part.
    auto made = repo.createCharacter(
        fullCharacter(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), "twins", n++));
    if (!made) return state.SkipWithError(made.error().message().c_str());
  }
}

// The hub over a library, shown in a 1280 x 800 window; `painted` counts the list's paints.
struct ShownHub {
  std::unique_ptr<characters::CharacterHubWrapper> hub;
  int painted = 0;

  // Returns after the first load and paint, or after the wait's limit, so that this work stays out
  // of a benchmark's loop. The paint callback holds this object's address, so a ShownHub must not
  // be copied or moved.
  ShownHub(Library& lib, const std::string& project) {
    characters::CharacterHubServices services;
    services.characters = std::make_shared<characters::CharacterRepositoryImpl>(*lib.db);
    services.relationships = std::make_shared<characters::RelationshipRepositoryImpl>(*lib.db);
    services.theme = [] { return AppTheme::lightTheme(); };
    hub = std::make_unique<characters::CharacterHubWrapper>(QString::fromStdString(project), std::move(services));
    hub->resize(1280, 800);
    hub->show();
    QObject::connect(hub->cardList(), &characters::CharacterCardList::painted, hub.get(), [this] { ++painted; });
    waitFor([&] { return !hub->isLoading() && painted > 0; });
  }
  // Runs the event loop until the condition holds (at most 5 s).
  static bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before events are run, so one that already holds returns at once.
    // Each pass gives the event loop at most about 5 ms before the condition and the clock are
    // looked at again.
    while (!done()) {
      if (clock.elapsed() > 5000) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }
};

void BM_HubFilterKeystroke(benchmark::State& state) {
  Library& lib = getLibrary();
  if (!lib.error.empty()) return state.SkipWithError(lib.error.c_str());
  ShownHub shown(lib, "full");
  QLineEdit* search = shown.hub->searchField();
  search->setFocus();
  for (auto _ : state) {
    // Emptying the field and the repaint that follows are left out of the time; the clock runs
    // from the key press on.
    state.PauseTiming();
    search->clear();
    const int before = ++shown.painted;
    ShownHub::waitFor([&] { return shown.painted > before; });
    // Read before the key is sent, so a paint that happens during sendEvent itself still counts as
    // the answer to the key.
    const int painted = shown.painted;
    state.ResumeTiming();
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack;
    // postEvent would need it on the heap.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    QApplication::sendEvent(search, &press);
    if (!ShownHub::waitFor([&] { return shown.painted > painted; })) return state.SkipWithError("no repaint");
  }
}

Library& relatedLibrary() {
  // Kept for the whole run, like the libraries of filledLibrary, but outside its map because the
  // relationships are added after the characters. A failed fill is kept as well, and later calls
  // return it with its error.
  static std::unique_ptr<Library> lib;
  if (lib) return *lib;
  lib = std::make_unique<Library>();
  lib->fill([](int i) { return fullCharacter("r-" + std::to_string(i), "related", i); }, 2000);
  if (!lib->error.empty()) return *lib;
  characters::RelationshipRepositoryImpl relationships(*lib->db);
  auto done = database::runInTransaction(*lib->db, [&]() -> Result<void, database::DatabaseError> {
    for (int i = 0; i < 10000; ++i) {
      // Source and target differ by 6i + 1, which is odd and so never a multiple of 2,000: no
      // character is related to itself. Relationship 0 runs from r-0 to r-1, relationship 1 from
      // r-1 to r-8.
      characters::RelationshipEntity r{.id = "rel-" + std::to_string(i), .projectId = "related",
                                       .sourceCharacterId = "r-" + std::to_string(i % 2000),
                                       .targetCharacterId = "r-" + std::to_string((i * 7 + 1) % 2000),
                                       .createdAt = DateTime::local(2024, 3, 1),
                                       .updatedAt = DateTime::local(2024, 3, 1)};
      if (auto made = relationships.createRelationship(r); !made) return fail(made.error());
    }
    return {};
  });
  if (!done) lib->error = done.error().message();
  (void)lib->handle->connection().execute("DELETE FROM ps_crud");
  return *lib;
}

void BM_HubOutsideWrite(benchmark::State& state) {
  Library& lib = relatedLibrary();
  if (!lib.error.empty()) return state.SkipWithError(lib.error.c_str());
  // The interval the application follows other connections at.
  lib.handle->connection().followOtherConnections(std::chrono::milliseconds(25));
  // A second connection to the same file, with the same schema and key, plays another process. The
  // hub cannot learn of its writes from its own repository's calls, only by following the
  // database.
  auto other = sync::sqlCipherDatabaseFactory(sync::powerSyncSchema(), lib.dir.filePath("library.db"), kBenchKey);
  if (auto opened = other->initialize(); !opened) return state.SkipWithError(opened.error().describe().c_str());
  ShownHub shown(lib, "related");
  const auto insert = [&](const std::string& id) {
    // Written as plain SQL, past the repository. The list and custom field columns get valid empty
    // JSON, so the row can be decoded when the hub loads it.
    return other->connection().execute(
        "INSERT INTO characters (id, project_id, name, role, aliases_json, personality_traits_json,"
        " catchphrases_json, custom_fields_json, tags_json, created_at, updated_at) VALUES (?, 'related', ?,"
        " 'minor', '[]', '[]', '[]', '{}', '[]', '2024-03-01T08:00:00.000Z', '2024-03-01T08:00:00.000Z')",
        {id, "Arrival " + id});
  };
  static int n = 0;  // ids stay new across repetitions
  for (auto _ : state) {
    const std::size_t before = shown.hub->characters().size();
    // Both counts are taken before the insert, so a quick reload is not missed.
    const int painted = shown.painted;
    if (!insert("new-" + std::to_string(n++))) return state.SkipWithError("the second connection's insert failed");
    // The time includes the wait until the change is noticed, up to one follow interval. The list
    // must have grown as well as been painted, since a paint alone could have another cause.
    if (!ShownHub::waitFor([&] { return shown.hub->characters().size() > before && shown.painted > painted; })) {
      return state.SkipWithError("the list never showed the new character");
    }
  }
  // A thousand single-row writes in one turn: how many reloads follow.
  const int loads = shown.hub->loadCount();
  // The loop runs no events, so the thousand writes fall into one turn of the UI thread's event
  // loop and can be answered together.
  for (int i = 0; i < 1000; ++i) {
    if (!other->connection().execute("UPDATE characters SET notes = ? WHERE id = 'r-1'", {std::to_string(i)})) {
      return state.SkipWithError("an update failed");
    }
  }
  // First waits for one reload to begin the count; the 200 ms of events after it let any further
  // reloads happen, so that they show up in the counter.
  ShownHub::waitFor([&] { return shown.hub->loadCount() > loads; });
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 10);
  state.counters["reloads_after_1000_writes"] = shown.hub->loadCount() - loads;
  // The library outlives this call, so the interval set at the top is put back to 0 for whoever
  // uses it next.
  lib.handle->connection().followOtherConnections(std::chrono::milliseconds(0));
}

// The map alone, shown at 1280 x 800; nothing is read from a library.
struct ShownMap {
  // The graph gets its cast and lines directly, with no repository or reload behind it, so the map
  // benchmarks measure input handling and drawing alone.
  ShownMap() {
    std::vector<characters::CharacterEntity> cast;
    for (int i = 0; i < 300; ++i) {
      characters::CharacterEntity c;
      c.id = "m-" + std::to_string(i);
      c.projectId = "map";
      c.name = "Character " + std::to_string(i);
      c.role = static_cast<characters::CharacterRole>(i % 5);
      cast.push_back(std::move(c));
    }
    std::vector<characters::RelationshipEntity> lines;
    for (int i = 0; i < 3000; ++i) {
      characters::RelationshipEntity r{.id = "l-" + std::to_string(i), .projectId = "map",
                                       .sourceCharacterId = "m-" + std::to_string(i % 300),
                                       .targetCharacterId = "m-" + std::to_string((i * 7 + 3) % 300),
                                       .type = static_cast<characters::RelationshipType>(i % 10),
                                       .isBidirectional = i % 2 == 0,
                                       .strength = 1 + i % 5};
      if (i % 10 == 0) {
        r.type = characters::RelationshipType::custom;
        r.customLabel = "Sworn oath " + std::to_string(i);
      }
      lines.push_back(std::move(r));
    }
    graph = std::make_unique<characters::RelationshipGraph>(AppTheme::lightTheme(), nullptr);
    graph->resize(1280, 800);
    graph->setCharacters(std::move(cast));
    graph->setRelationships(std::move(lines));
    graph->show();
    // Made after the resize, so the image has the size of the map, and kept between frames so that
    // no allocation is timed.
    frame = QImage(graph->size(), QImage::Format_ARGB32_Premultiplied);
    paint();
  }
  // The frame the window would show, painted into an image of the window's size.
  void paint() {
    // A new QImage holds uninitialised pixels and a used one the last frame, so the image is
    // cleared before it is drawn on.
    frame.fill(Qt::white);
    QPainter painter(&frame);
    // Draws straight away, without a paint event, so a caller's frame is finished when paint()
    // returns and no event loop has to run.
    graph->render(painter);
  }
  // Follows Qt's rule for mouse events: button() names the button that changed, so it is empty for
  // a move, while buttons() holds what is still down, so it is empty for a release.
  void mouse(QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, graph->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(graph.get(), &event);
  }
  std::unique_ptr<characters::RelationshipGraph> graph;
  QImage frame;
};

void BM_RelationshipMapDragFrame(benchmark::State& state) {
  ShownMap shown;
  // screenPoint gives an optional; m-0 is in the cast that ShownMap sets, so there is a point to
  // read.
  const QPointF start = *shown.graph->screenPoint("m-0");
  shown.mouse(QEvent::MouseButtonPress, start);
  // The first move is made before the loop, so the timed moves belong to a drag that is already
  // under way.
  shown.mouse(QEvent::MouseMove, start + QPointF(20, 20));
  int step = 0;
  for (auto _ : state) {
    ++step;
    // The offset changes with every step, so no move repeats the position before it: step 1 is at
    // (21, 21), step 30 at (50, 20), step 40 at (20, 30). It stays within 59 by 49 pixels of the
    // start.
    shown.mouse(QEvent::MouseMove, start + QPointF(20 + step % 40, 20 + step % 30));
    shown.paint();
  }
  shown.mouse(QEvent::MouseButtonRelease, start);
}

void BM_RelationshipMapZoomFrame(benchmark::State& state) {
  ShownMap shown;
  const QPointF at(640, 400);
  // Steps 0 to 3 send +120, steps 4 to 7 send -120, and so on. 120 is one notch of an ordinary
  // wheel in Qt.
  int step = 0;
  for (auto _ : state) {
    // In and out by turns, so the scale stays inside its range.
    const int delta = (step++ / 4) % 2 == 0 ? 120 : -120;
    QWheelEvent wheel(at, shown.graph->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.graph.get(), &wheel);
    shown.paint();
  }
}

void BM_LocationsOutsideWrites(benchmark::State& state) {
  static std::unique_ptr<Library> lib;
  if (!lib) {
    lib = std::make_unique<Library>();
    auto done = database::runInTransaction(*lib->db, [&]() -> Result<void, database::DatabaseError> {
      // Each location is connected to the next, and the last one back to loc-0, so the links form
      // a ring without a dangling id.
      for (int i = 0; i < 5000; ++i) {
        locations::LocationEntity l;
        l.id = "loc-" + std::to_string(i);
        l.projectId = "world";
        l.name = "Location " + std::to_string(i);
        l.type = i % 3 ? "city" : "region";
        l.description = std::string(400, 'd');
        l.tags = {"north", "coast"};
        l.connectedLocationIds = {"loc-" + std::to_string((i + 1) % 5000)};
        l.createdAt = l.updatedAt = DateTime::local(2024, 3, 1);
        auto inserted = lib->db->locations().insert(locations::LocationModel::fromEntity(l).toCompanion());
        if (!inserted) return fail(inserted.error());
      }
      return {};
    });
    if (!done) lib->error = done.error().message();
    (void)lib->handle->connection().execute("DELETE FROM ps_crud");
  }
  if (!lib->error.empty()) return state.SkipWithError(lib->error.c_str());
  lib->handle->connection().followOtherConnections(std::chrono::milliseconds(25));
  auto other = sync::sqlCipherDatabaseFactory(sync::powerSyncSchema(), lib->dir.filePath("library.db"), kBenchKey);
  if (auto opened = other->initialize(); !opened) return state.SkipWithError(opened.error().describe().c_str());

  locations::LocationWrapperServices services;
  services.section.locations = std::make_shared<locations::LocationRepositoryImpl>(*lib->db);
  sql::Database* connection = &lib->handle->connection();
  // Captures the connection's address; the static library keeps it valid for as long as the
  // wrapper lives. A project without a row counts as not tabletop instead of as an error, and
  // nothing here inserts a row for "world".
  services.section.readTabletop = [connection](const std::string& id) -> Result<bool, std::string> {
    auto row = connection->selectOne("SELECT project_type FROM projects WHERE id = ?", {id});
    if (!row) return fail(row.error().describe());
    return row.value() && row.value()->at(0).asText() == "ttrpg_module";
  };
  services.theme = [] { return AppTheme::lightTheme(); };
  locations::LocationProfileWrapper wrapper("world", QStringLiteral("loc-7"), std::move(services));
  wrapper.resize(1280, 800);
  wrapper.show();
  if (!ShownHub::waitFor([&] { return wrapper.shownPage() == "profile"; })) return state.SkipWithError("no profile");
  QElapsedTimer first;  // the watch's first report and its reload settle
  first.start();
  while (first.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 10);
  // Static, so the text written differs between repetitions too and each update really changes its
  // row.
  static int round = 0;
  int reloads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Both counts are read before the burst, so the reload and repaint it causes are measured
    // against the state before the first write.
    const int loads = wrapper.state().loadCount();
    const int painted = wrapper.profileUpdates();
    ++round;
    for (int i = 0; i < 100; ++i) {
      // Writes to loc-0, loc-50 and so on up to loc-4950. The open loc-7 is not among them, so the
      // profile updates because the locations were reloaded, not because its own row changed.
      if (!other->connection().execute("UPDATE locations SET notes = ? WHERE id = ?",
                                       {"round " + std::to_string(round), "loc-" + std::to_string(i * 50)})) {
        return state.SkipWithError("an outside write failed");
      }
    }
    // The clock starts after the last of the 100 writes, so the cost of writing them is not in the
    // figure.
    state.ResumeTiming();
    if (!ShownHub::waitFor([&] { return wrapper.profileUpdates() > painted; })) {
      return state.SkipWithError("the profile never repainted");
    }
    // Runs events for another 100 ms off the clock, so that a late second reload is counted for
    // this burst and not carried into the next one.
    state.PauseTiming();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 100) QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Keeps the worst burst, not the average, so one burst with several reloads shows in the
    // counter.
    reloads = std::max(reloads, wrapper.state().loadCount() - loads);
    state.ResumeTiming();
  }
  state.counters["reloads_per_burst"] = reloads;
  lib->handle->connection().followOtherConnections(std::chrono::milliseconds(0));
}

BENCHMARK(BM_GetCharacters)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchCharacters)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetVariants)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
// A fixed iteration count: if the library chose it, a faster machine would add more characters and
// so measure against a larger table.
BENCHMARK(BM_CreateCharacterWithTwin)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HubFilterKeystroke)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
// Each iteration leaves a new character behind, so the fixed count also bounds how far the list
// grows: 70 rows over the seven repetitions.
BENCHMARK(BM_HubOutsideWrite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RelationshipMapDragFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RelationshipMapZoomFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
// An iteration is a whole burst with its settling time, so a few are enough; five over seven
// repetitions make 35 bursts.
BENCHMARK(BM_LocationsOutsideWrites)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// Prints the medians beside the goals.
class SummaryReporter final : public tellwick::bench::MedianReporter {
 public:
  // To be called after the benchmarks have run, as the medians are collected while this object
  // serves as their reporter.
  void printSummary() const {
    std::printf("\nMedian wall time per call\n%-44s %12s %10s\n", "operation", "ours", "goal");
    // The second column must match the function names registered with BENCHMARK above; a row whose
    // name has no median is left out of the table without a message.
    const struct {
      const char* label;
      const char* name;
      double goalMs;
    } rows[] = {{"getCharacters (2,000 full profiles)", "BM_GetCharacters", 40},
                {"searchCharacters (50,000 in the project)", "BM_SearchCharacters", 100},
                {"getVariants (100,000 in 50 projects)", "BM_GetVariants", 200},
                {"createCharacter beside 1,000 twins", "BM_CreateCharacterWithTwin", 5},
                {"hub: one keystroke to the repainted list", "BM_HubFilterKeystroke", 20},
                {"hub: another connection's commit to repaint", "BM_HubOutsideWrite", 100},
                {"map: one drag move to the painted frame", "BM_RelationshipMapDragFrame", 16},
                {"map: one wheel step of zoom to the painted frame", "BM_RelationshipMapZoomFrame", 16},
                {"locations: 100 outside writes to repaint", "BM_LocationsOutsideWrites", 50}};
    for (const auto& row : rows) {
      // Seconds to milliseconds, to compare with goalMs: 0.012 becomes 12. A time equal to the
      // goal still counts as within.
      const double ours = median(row.name) * 1e3;
      if (ours <= 0) continue;  // filtered out of this run
      std::printf("%-44s %10.3fms %8.0fms %s\n", row.label, ours, row.goalMs, ours <= row.goalMs ? "within" : "OVER");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Change notifications go through an event loop; the hub is drawn off screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The platform plugin is chosen while QApplication is constructed, so the variable has to be set
  // before this line. Qt also takes its own options out of argv here.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so whatever is left is a mistyped or unknown one;
  // stopping here avoids a long run with the wrong settings.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary();
  benchmark::Shutdown();
  return 0;
}
