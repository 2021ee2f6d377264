// Speed of the compendium's link service on an encrypted database, median of
// repeated runs:
//   1. syncToInlineBlocks in a project of 2,000 documents of 20 KB each
//      (40 MB), 20 of them holding blocks linked to the entry (goal: 50 ms);
//      the run also prints the number of documents written, which must be 20,
//      and the time of the first call, which makes the link index and reads
//      each linked document whole (the calls after it re-encode only the
//      linked nodes of the documents it wrote);
//   2. getCompendiumEntriesOfType in a project of 10,000 entries of mixed
//      kinds and 5,000 other documents (goal: 20 ms), and the time of the
//      first call, which makes the kind index;
//   3. the Compendium hub over that project, off screen: one typed character
//      in its search until the visible rows are painted (goal: 20 ms), and
//      one chapter autosave until the hub has its new list painted (goal:
//      under 100 ms);
//   4. the ability form, off screen: opening an ability of 99 levels with every
//      per-level list filled and three costs per level (about 900 inputs)
//      until painted (goal: 300 ms), one keystroke in level 50's "Charges"
//      until repainted (goal: 16 ms), and "99" typed into "Levels" of a
//      three-level ability until painted (goal: 300 ms);
//   5. the table and recipe forms, off screen: a d100 table opened until
//      painted (goal: 50 ms) and one keystroke in its 40th result until
//      repainted (goal: 8 ms); a recipe of 200 ingredients opened until
//      painted (goal: 50 ms);
//   6. the profile's entity search over 10,000 entries, 2,000 characters and
//      1,000 locations: "gob" in every section once the entry list is made
//      (goal: 20 ms), and right after a change of one document (goal: 60 ms);
//   7. the encounter form over that search: one keystroke in "Overview" until
//      repainted, with five unresolved treasure values and a resolved
//      location (goals: 16 ms median, 50 ms at the worst);
//   8. the shop form: 500 inventory items opened until painted (goal: 100 ms)
//      and one keystroke in item 250's price until repainted (goal: 16 ms).
// The run ends with the medians beside their goals.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "median_reporter.h"
#include "core/database/app_database.h"
#include "core/database/migrations/migration_handler.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/location_operations.h"
#include "core/database/tables/all_tables.h"
#include "core/sync/sync_database.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/ttrpg/presentation/screens/compendium_hub_screen.h"
#include "features/ttrpg/presentation/screens/compendium_hub_wrapper.h"
#include "features/characters/data/models/character_model.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/locations/data/models/location_model.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/ttrpg/presentation/screens/compendium_entity_search.h"
#include "features/ttrpg/presentation/widgets/forms/ability_form.h"
#include "features/ttrpg/presentation/widgets/forms/encounter_form.h"
#include "features/ttrpg/presentation/widgets/forms/shop_form.h"
#include "features/ttrpg/presentation/widgets/shared/entity_picker_field.h"
#include "features/ttrpg/presentation/widgets/forms/recipe_form.h"
#include "features/ttrpg/presentation/widgets/forms/table_form.h"
#include "features/ttrpg/presentation/widgets/forms/compendium_form_table.h"
#include "platform/sql/database.h"

namespace {

using namespace tellwick;
using ttrpg::CompendiumDocumentType;
using ttrpg::CompendiumLinkService;

constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";
constexpr int kRepetitions = 9;
int lastWritten = -1;
double firstSyncMs = -1;
double firstEntriesMs = -1;
double worstKeystrokeMs = -1;

// About `bytes` of document JSON: paragraphs of prose, with a linked item block when asked.
std::string chapterContent(int index, std::size_t bytes, bool linked) {
  std::string nodes;
  if (linked) {
    nodes += R"({"type":"item","id":"item-)" + std::to_string(index) +
             R"(","linkedCompendiumId":"entry-lamp","isCollapsed":false,"fields":{"name":"Lamp","weight":"1"}},)";
  }
  for (int p = 0; nodes.size() < bytes; ++p) {
    nodes += R"({"type":"paragraph","id":"p)" + std::to_string(index) + "-" + std::to_string(p) +
             R"(","text":{"text":"The lantern swung over the cold stones of the crypt while the others waited above, listening for any word from below.","spans":[]}},)";
  }
  nodes.pop_back();
  return R"({"version":1,"nodes":[)" + nodes + "]}";
}

struct Library {
  QTemporaryDir dir;
  std::unique_ptr<sql::Database> connection;
  std::unique_ptr<database::AppDatabase> db;
  std::string error;

  explicit Library(std::vector<const char*> extraTables = {}) {
    auto opened = sql::Database::open(dir.filePath("library.db"), kBenchKey);
    if (!opened) {
      error = opened.error().describe();
      return;
    }
    connection = std::move(opened).value();
    // The application's journal, durability and deletion settings.
    if (auto set = sync::applyConnectionSettings(*connection); !set) error = set.error().message;
    db = std::make_unique<database::AppDatabase>(*connection);
    for (const database::TableBase* table : {static_cast<const database::TableBase*>(&db->documentsTable()),
                                             static_cast<const database::TableBase*>(&db->bookmarksTable()),
                                             static_cast<const database::TableBase*>(&db->projectsTable())}) {
      if (auto made = table->createTable(); !made) error = made.error().message();
    }
    for (const char* name : extraTables) {
      if (auto made = db->tableNamed(name)->createTable(); !made) error = made.error().message();
    }
    // The open-time steps of the application, its indexes among them (a
    // database made over a bare connection runs none of them by itself).
    if (auto opened = database::runBeforeOpenSequence(*db); !opened) error = opened.error().message();
  }

  void document(const std::string& id, const std::string& content, std::optional<std::string> metadata, int order) {
    if (!error.empty()) return;
    auto c = database::DocumentsTableCompanion::insert(id, "p", "Document " + id);
    c.content = content;
    c.sortOrder = order;
    if (metadata) c.metadata = *metadata;
    if (auto done = database::DocumentOperations(*db).insertDocument(c, database::WordCountRefresh::byCaller); !done) {
      error = done.error().message();
    }
  }

  void fill(const std::function<void()>& rows) {
    if (!error.empty()) return;
    auto done = database::runInTransaction(*db, [&]() -> Result<void, database::DatabaseError> {
      rows();
      return {};
    });
    if (!done) error = done.error().message();
  }
};

Library& manuscriptLibrary() {
  static std::unique_ptr<Library> lib;
  if (lib) return *lib;
  lib = std::make_unique<Library>();
  lib->fill([&] {
    lib->document("entry-lamp", "", R"({"ymraEntityType":"item","ymraEntityId":"item_lamp","customFields":{}})", 0);
    for (int i = 0; i < 2000; ++i) {
      lib->document("ch" + std::to_string(i), chapterContent(i, 20 * 1024, i % 100 == 0), std::nullopt, i + 1);
    }
  });
  return *lib;
}

Library& entriesLibrary() {
  static std::unique_ptr<Library> lib;
  if (lib) return *lib;
  lib = std::make_unique<Library>();
  lib->fill([&] {
    for (int i = 0; i < 10000; ++i) {
      const auto kind = static_cast<CompendiumDocumentType>(i % ttrpg::kCompendiumDocumentTypeCount);
      ttrpg::CompendiumDocumentMetadata metadata{kind};
      metadata.ymraEntityId = QStringLiteral("e_%1").arg(i);
      metadata.customFields = Json::parse(R"({"name":"Entry","description":"A thing of the module.","value":"12"})");
      lib->document("e" + std::to_string(i), "", dumpJson(metadata.toMetadata(std::nullopt)), i);
    }
    for (int i = 0; i < 5000; ++i) {
      lib->document("ch" + std::to_string(i), chapterContent(i, 4 * 1024, false), R"({"sectionType":"chapter"})",
                    10000 + i);
    }
  });
  return *lib;
}

// The entries' shape with goblins among them, and the project's cast and places.
Library& searchLibrary() {
  static std::unique_ptr<Library> lib;
  if (lib) return *lib;
  lib = std::make_unique<Library>(std::vector<const char*>{"characters", "locations"});
  lib->fill([&] {
    for (int i = 0; i < 10000; ++i) {
      const auto kind = static_cast<CompendiumDocumentType>(i % ttrpg::kCompendiumDocumentTypeCount);
      ttrpg::CompendiumDocumentMetadata metadata{kind};
      metadata.ymraEntityId = QStringLiteral("e_%1").arg(i);
      metadata.customFields = Json::parse(R"({"name":"Entry","description":"A thing of the module."})");
      auto c = database::DocumentsTableCompanion::insert("e" + std::to_string(i), "p",
                                                         (i % 50 == 0 ? "Goblin Relic " : "Crypt Relic ") + std::to_string(i));
      c.sortOrder = i;
      c.metadata = dumpJson(metadata.toMetadata(std::nullopt));
      if (auto done = database::DocumentOperations(*lib->db).insertDocument(c, database::WordCountRefresh::byCaller); !done) {
        lib->error = done.error().message();
      }
    }
    // Rows without binder twins: the search reads the tables only.
    for (int i = 0; i < 2000; ++i) {
      characters::CharacterEntity c;
      c.id = "ch" + std::to_string(i);
      c.projectId = "p";
      c.name = (i % 40 == 0 ? "Gobber " : "Villager ") + std::to_string(i);
      c.customFields = Json{{"ymraEntityId", "npc_" + std::to_string(i)}};
      c.createdAt = c.updatedAt = DateTime::now();
      if (!lib->db->characters().insert(characters::CharacterModel::fromEntity(c).toCompanion())) {
        lib->error = "a character could not be stored";
      }
    }
    for (int i = 0; i < 1000; ++i) {
      locations::LocationEntity l;
      l.id = "loc" + std::to_string(i);
      l.projectId = "p";
      l.name = (i % 40 == 0 ? "Goblin Warren " : "Hall ") + std::to_string(i);
      l.createdAt = l.updatedAt = DateTime::now();
      if (!database::LocationOperations(*lib->db).insertLocation(locations::LocationModel::fromEntity(l).toCompanion())) {
        lib->error = "a location could not be stored";
      }
    }
  });
  return *lib;
}

ttrpg::CompendiumEntitySearch& benchSearch(Library& lib) {
  static std::unique_ptr<ttrpg::CompendiumEntitySearch> search;
  if (!search) {
    search = std::make_unique<ttrpg::CompendiumEntitySearch>(
        "p", ttrpg::CompendiumEntitySearch::Sources{std::make_shared<characters::CharacterRepositoryImpl>(*lib.db),
                                                    std::make_shared<locations::LocationRepositoryImpl>(*lib.db),
                                                    lib.db.get(),
                                                    {}});
  }
  return *search;
}

// 200 entries, 50 characters and 25 locations hold "gob".
constexpr std::size_t kGobHits = 200 + 50 + 25;

void BM_EntitySearch(benchmark::State& state) {
  Library& lib = searchLibrary();
  if (!lib.error.empty()) return state.SkipWithError(lib.error.c_str());
  ttrpg::CompendiumEntitySearch& search = benchSearch(lib);
  search.search(QStringLiteral("gob"), {});
  for (auto _ : state) {
    const ttrpg::EntitySuggestions hits = search.search(QStringLiteral("gob"), {});
    if (hits.size() != kGobHits) return state.SkipWithError("the search missed hits");
  }
}

void BM_EntitySearchAfterChange(benchmark::State& state) {
  Library& lib = searchLibrary();
  if (!lib.error.empty()) return state.SkipWithError(lib.error.c_str());
  ttrpg::CompendiumEntitySearch& search = benchSearch(lib);
  const database::DocumentOperations documents(*lib.db);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    database::DocumentsTableCompanion c;
    c.title = "Crypt Relic 7" + std::string(++round % 2, ' ');
    if (!documents.updateDocument("e7", c)) return state.SkipWithError("the change failed");
    state.ResumeTiming();
    const ttrpg::EntitySuggestions hits = search.search(QStringLiteral("gob"), {});
    if (hits.size() != kGobHits) return state.SkipWithError("the search missed hits");
  }
}

void BM_SyncToInlineBlocks(benchmark::State& state) {
  Library& lib = manuscriptLibrary();
  if (!lib.error.empty()) return state.SkipWithError(lib.error.c_str());
  const CompendiumLinkService service(*lib.db);
  const Json fields = Json::parse(R"({"name":"Storm Lantern","weight":"2","value":"15.0"})");
  // The library's first call makes the link index from every document; it is
  // timed once, apart from the calls that follow.
  if (firstSyncMs < 0) {
    QElapsedTimer timer;
    timer.start();
    (void)service.syncToInlineBlocks("entry-lamp", fields, "p");
    firstSyncMs = timer.nsecsElapsed() / 1e6;
  }
  for (auto _ : state) {
    lastWritten = service.syncToInlineBlocks("entry-lamp", fields, "p");
    if (lastWritten != 20) return state.SkipWithError("the sync did not write the 20 linked documents");
  }
}

void BM_EntriesOfType(benchmark::State& state) {
  Library& lib = entriesLibrary();
  if (!lib.error.empty()) return state.SkipWithError(lib.error.c_str());
  const CompendiumLinkService service(*lib.db);
  // The library's first read of a kind makes the kind index; timed once.
  if (firstEntriesMs < 0) {
    QElapsedTimer timer;
    timer.start();
    (void)service.getCompendiumEntriesOfType(CompendiumDocumentType::item, "p");
    firstEntriesMs = timer.nsecsElapsed() / 1e6;
  }
  for (auto _ : state) {
    auto entries = service.getCompendiumEntriesOfType(CompendiumDocumentType::item, "p");
    if (!entries || entries->size() != 625) return state.SkipWithError("the read did not give the project's items");
    benchmark::DoNotOptimize(entries);
  }
}

// The hub of the entries' project, shown off screen at a desktop size.
ttrpg::CompendiumHubWrapper* benchHub(Library& lib) {
  // Left to the process's end: a widget must not outlive the application object.
  static ttrpg::CompendiumHubWrapper* hub = nullptr;
  if (hub) return hub;
  ttrpg::CompendiumHubServices services;
  services.db = lib.db.get();
  hub = new ttrpg::CompendiumHubWrapper(QStringLiteral("p"), std::move(services));
  hub->resize(1000, 800);
  hub->show();
  QEventLoop loop;
  QObject::connect(hub, &ttrpg::CompendiumHubWrapper::delivered, &loop, &QEventLoop::quit);
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  if (hub->isLoading()) loop.exec();
  return hub;
}

void BM_HubSearchKeystroke(benchmark::State& state) {
  Library& lib = entriesLibrary();
  if (!lib.error.empty()) return state.SkipWithError(lib.error.c_str());
  ttrpg::CompendiumHubWrapper* hub = benchHub(lib);
  if (hub->screen()->entries().size() != 10000) return state.SkipWithError("the hub did not list the 10,000 entries");
  QLineEdit* search = hub->screen()->searchField();
  QListWidget* list = hub->screen()->sectionsList();
  bool longer = false;
  for (auto _ : state) {
    // One character typed, then taken back on the next run.
    longer = !longer;
    search->setText(longer ? QStringLiteral("e_12") : QStringLiteral("e_1"));
    list->viewport()->repaint();
  }
  search->clear();
}

void BM_HubDelivery(benchmark::State& state) {
  Library& lib = entriesLibrary();
  if (!lib.error.empty()) return state.SkipWithError(lib.error.c_str());
  ttrpg::CompendiumHubWrapper* hub = benchHub(lib);
  const database::DocumentOperations documents(*lib.db);
  const std::string content = chapterContent(7, 4 * 1024, false);
  int round = 0;
  for (auto _ : state) {
    QEventLoop loop;
    QObject::connect(hub, &ttrpg::CompendiumHubWrapper::delivered, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, [&loop, &state] {
      state.SkipWithError("the hub got no delivery after the autosave");
      loop.quit();
    });
    if (!documents.updateDocumentContent("ch7", content + std::string(++round % 2, ' '))) {
      return state.SkipWithError("the autosave failed");
    }
    loop.exec();
    hub->screen()->sectionsList()->viewport()->repaint();
  }
}

// An entry form in a scrolling window over its own map, redrawn after each
// change as the profile redraws it.
template <typename Form>
struct FormBench {
  FormBench(CompendiumDocumentType kind, Json stored, ttrpg::EntitySearch search = {}) : fields(std::move(stored)) {
    window.resize(1000, 800);
    window.setWidgetResizable(true);
    ttrpg::CompendiumFormInputs inputs;
    inputs.customFields = &fields;
    inputs.onFieldChanged = [this](const QString& key, const Json& value) {
      fields[key.toStdString()] = value;
      form->refresh();
    };
    inputs.searchEntities = std::move(search);
    form = static_cast<Form*>(ttrpg::buildCompendiumForm(kind, false, inputs, nullptr));
    window.setWidget(form);
    window.show();
    window.repaint();
  }
  Json fields;
  QScrollArea window;
  Form* form = nullptr;
};

struct AbilityBench : FormBench<ttrpg::AbilityForm> {
  explicit AbilityBench(Json stored) : FormBench(CompendiumDocumentType::ability, std::move(stored)) {}
};

Json ninetyNineLevels() {
  Json ints = Json::array();
  Json ranges = Json::array();
  Json values = Json::array();
  Json costs = Json::array();
  for (int i = 0; i < 99; ++i) {
    ints.push_back(i + 1);
    ranges.push_back(Json{{"minimum", i}, {"standard", i + 5}, {"maximum", i + 10}});
    values.push_back(Json{{"die1", "1d6"}, {"counter", i}});
    costs.push_back(Json{{"Energy", i + 1}, {"Mind", 2}, {"Tide", 3}});
  }
  return Json{{"levels", 99},          {"effect", "Waves."},      {"charges_by_level", ints},
              {"upgrade_point_cost", ints}, {"number_of_targets_by_level", ints}, {"ranges_by_level", ranges},
              {"level_values", values}, {"usage_cost_options", costs}, {"recharge_condition", "shortRest"}};
}

void BM_AbilityFormOpen99(benchmark::State& state) {
  const Json stored = ninetyNineLevels();
  for (auto _ : state) {
    auto bench = std::make_unique<AbilityBench>(stored);
    state.PauseTiming();
    const bool drawn = bench->form->levels() == 99;
    // Closing the form is not part of opening it.
    QCoreApplication::processEvents();
    bench.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    if (!drawn) return state.SkipWithError("the form did not draw 99 levels");
  }
}

void BM_AbilityChargesKeystroke(benchmark::State& state) {
  AbilityBench bench(ninetyNineLevels());
  QLineEdit* charges = bench.form->levelFields(QStringLiteral("charges_by_level")).at(49)->lineEdit();
  charges->setFocus();
  charges->end(false);
  bool longer = false;
  for (auto _ : state) {
    longer = !longer;
    if (longer) charges->insert(QStringLiteral("1"));
    else charges->backspace();
    bench.window.repaint();
  }
  if (bench.fields["charges_by_level"].size() != 99u) state.SkipWithError("the keystroke wrote no 99 charges");
}

void BM_AbilityLevelsTo99(benchmark::State& state) {
  AbilityBench bench(Json{{"levels", 3}, {"charges_by_level", {1, 2, 3}}, {"usage_cost_options", Json::array({Json{{"Energy", 1}}})}});
  QLineEdit* levels = bench.form->textField(QStringLiteral("levels"))->lineEdit();
  for (auto _ : state) {
    levels->selectAll();
    levels->insert(QStringLiteral("9"));
    levels->insert(QStringLiteral("9"));
    // The new levels' layout pass, and the inputs it brings into view, before the paint.
    QCoreApplication::sendPostedEvents();
    bench.window.repaint();
    state.PauseTiming();
    if (bench.form->levels() != 99) return state.SkipWithError("the form did not draw 99 levels");
    levels->selectAll();
    levels->insert(QStringLiteral("3"));
    bench.window.repaint();
    state.ResumeTiming();
  }
}

void BM_TableFormD100(benchmark::State& state) {
  const Json stored{{"dice_expression", "d100"}, {"description", "What lurks in the deep."}};
  for (auto _ : state) {
    auto bench = std::make_unique<FormBench<ttrpg::TableForm>>(CompendiumDocumentType::table, stored);
    state.PauseTiming();
    const bool drawn = bench->form->rowEditors() == 100;
    QCoreApplication::processEvents();
    bench.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    if (!drawn) return state.SkipWithError("the table did not draw 100 rows");
  }
}

void BM_TableResultKeystroke(benchmark::State& state) {
  FormBench<ttrpg::TableForm> bench(CompendiumDocumentType::table, Json{{"dice_expression", "d100"}});
  QLineEdit* result = bench.form->resultField(39)->lineEdit();
  result->setFocus();
  bool longer = false;
  for (auto _ : state) {
    longer = !longer;
    if (longer) result->insert(QStringLiteral("w"));
    else result->backspace();
    bench.window.repaint();
  }
  if (bench.fields["entries"].size() != 100u) state.SkipWithError("the keystroke wrote no 100 rows");
}

void BM_RecipeFormOpen(benchmark::State& state) {
  Json ingredients = Json::array();
  for (int i = 0; i < 200; ++i) {
    ingredients.push_back(Json{{"item_name", "Ingredient " + std::to_string(i)}, {"quantity", i + 1}, {"is_consumed", i % 2 == 0}});
  }
  const Json stored{{"description", "A long brew."}, {"ingredients", ingredients}, {"category", "Potions"}};
  for (auto _ : state) {
    auto bench = std::make_unique<FormBench<ttrpg::RecipeForm>>(CompendiumDocumentType::recipe, stored);
    state.PauseTiming();
    const bool drawn = bench->form->ingredientRows() == 200;
    QCoreApplication::processEvents();
    bench.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    if (!drawn) return state.SkipWithError("the recipe did not draw 200 ingredients");
  }
}

void BM_EncounterKeystroke(benchmark::State& state) {
  Library& lib = searchLibrary();
  if (!lib.error.empty()) return state.SkipWithError(lib.error.c_str());
  ttrpg::CompendiumEntitySearch& search = benchSearch(lib);
  const Json stored{{"overview", "Goblins wait in the dark."},
                    {"location_ref", "loc3"},
                    {"treasure", "Golden idol, Rope, 25 coin, Old map, Bent key"},
                    {"creatures", Json::array({Json{{"name", "Goblin"}, {"count", 4}}})}};
  FormBench<ttrpg::EncounterForm> bench(
      CompendiumDocumentType::encounter, stored,
      [&search](const QString& query, const QStringList& kinds, ttrpg::EntitySearchAnswer answer) {
        search.answer(query, kinds, answer);
      });
  QPlainTextEdit* overview = bench.form->textField(QStringLiteral("overview"))->textEdit();
  overview->setFocus();
  overview->moveCursor(QTextCursor::End);
  bool longer = false;
  worstKeystrokeMs = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    longer = !longer;
    if (longer) overview->insertPlainText(QStringLiteral("x"));
    else overview->textCursor().deletePreviousChar();
    bench.window.repaint();
    worstKeystrokeMs = std::max(worstKeystrokeMs, timer.nsecsElapsed() / 1e6);
  }
  if (bench.form->entityPicker(QStringLiteral("location_ref"))->shownText() != QStringLiteral("Hall 3")) {
    state.SkipWithError("the location was not resolved");
  }
}

Json shopOf500() {
  Json items = Json::array();
  for (int i = 0; i < 500; ++i) {
    items.push_back(Json{{"item_name", "Item " + std::to_string(i)},
                         {"description", "Something for sale"},
                         {"prices", Json::array({Json{{"currency_id", "gold"}, {"amount", 1.5 + i}}})},
                         {"rarity", "common"},
                         {"item_type", "equipment"},
                         {"stock_quantity", i}});
  }
  return Json{{"description", "A crowded stall."}, {"inventory_hints", items}};
}

void BM_ShopFormOpen(benchmark::State& state) {
  const Json stored = shopOf500();
  for (auto _ : state) {
    auto bench = std::make_unique<FormBench<ttrpg::ShopForm>>(CompendiumDocumentType::shop, stored);
    state.PauseTiming();
    // The cards in view have their inputs when painted; the others are empty frames.
    const bool drawn = bench->form->itemCards() == 500 && bench->form->madeCards() > 1;
    QCoreApplication::processEvents();
    bench.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    if (!drawn) return state.SkipWithError("the shop did not draw 500 items");
  }
}

void BM_ShopPriceKeystroke(benchmark::State& state) {
  FormBench<ttrpg::ShopForm> bench(CompendiumDocumentType::shop, shopOf500());
  QLineEdit* price = bench.form->card(249).price->lineEdit();
  price->setFocus();
  price->end(false);
  bool longer = false;
  for (auto _ : state) {
    longer = !longer;
    if (longer) price->insert(QStringLiteral("5"));
    else price->backspace();
    bench.window.repaint();
  }
  if (bench.fields["inventory_hints"].size() != 500u) state.SkipWithError("the keystroke wrote no 500 items");
}

BENCHMARK(BM_EntitySearch)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_EntitySearchAfterChange)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_EncounterKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_ShopFormOpen)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_ShopPriceKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_TableFormD100)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_TableResultKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_RecipeFormOpen)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_AbilityFormOpen99)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_AbilityChargesKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_AbilityLevelsTo99)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_HubSearchKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_HubDelivery)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_SyncToInlineBlocks)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_EntriesOfType)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

class SummaryReporter final : public tellwick::bench::MedianReporter {
 public:
  void printSummary() const {
    std::printf("\nMedian wall time per call\n%-64s %12s %8s\n", "", "median", "goal");
    const struct {
      const char* label;
      const char* name;
      double goalMs;
    } rows[] = {{"syncToInlineBlocks: 2,000 documents of 20 KB, 20 linked", "BM_SyncToInlineBlocks", 50},
                {"getCompendiumEntriesOfType: 10,000 entries, 5,000 documents", "BM_EntriesOfType", 20},
                {"hub: one search keystroke until painted, 10,000 entries", "BM_HubSearchKeystroke", 20},
                {"hub: one chapter autosave until the new list is painted", "BM_HubDelivery", 100},
                {"ability form: 99 levels, about 900 inputs, opened until painted", "BM_AbilityFormOpen99", 300},
                {"ability form: one keystroke in level 50's Charges until repainted", "BM_AbilityChargesKeystroke", 16},
                {"ability form: \"99\" typed into Levels of three levels until painted", "BM_AbilityLevelsTo99", 300},
                {"table form: a d100 table opened until painted", "BM_TableFormD100", 50},
                {"table form: one keystroke in row 40's result until repainted", "BM_TableResultKeystroke", 8},
                {"recipe form: 200 ingredients opened until painted", "BM_RecipeFormOpen", 50},
                {"entity search: \"gob\", 10,000 entries, 2,000 characters, 1,000 places", "BM_EntitySearch", 20},
                {"entity search: the same right after a change of one document", "BM_EntitySearchAfterChange", 60},
                {"encounter form: one Overview keystroke until repainted (median)", "BM_EncounterKeystroke", 16},
                {"shop form: 500 inventory items opened until painted", "BM_ShopFormOpen", 100},
                {"shop form: one keystroke in item 250's price until repainted", "BM_ShopPriceKeystroke", 16}};
    for (const auto& row : rows) {
      const double ours = median(row.name) * 1e3;
      if (ours <= 0) continue;  // filtered out of this run
      std::printf("%-64s %10.3fms %6.0fms %s\n", row.label, ours, row.goalMs, ours <= row.goalMs ? "within" : "OVER");
    }
    if (worstKeystrokeMs >= 0) {
      std::printf("%-64s %10.3fms %6.0fms %s\n", "encounter form: one Overview keystroke, the worst", worstKeystrokeMs, 50.0,
                  worstKeystrokeMs <= 50 ? "within" : "OVER");
    }
    if (lastWritten >= 0) std::printf("documents written per sync: %d (must be 20)\n", lastWritten);
    if (firstSyncMs >= 0) {
      std::printf("syncToInlineBlocks: the library's first call, making the link index: %.1fms (no goal)\n", firstSyncMs);
    }
    if (firstEntriesMs >= 0) {
      std::printf("getCompendiumEntriesOfType: the library's first call, making the kind index: %.1fms (no goal)\n",
                  firstEntriesMs);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Change notifications go through an event loop; the hub is drawn off screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary();
  benchmark::Shutdown();
  return 0;
}
