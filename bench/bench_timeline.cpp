// The story timeline on an encrypted library (synced schema, upload queue and
// all): one project of 5,000 events, every JSON column filled, a third
// undated, 2,000 labelled connections, 50 plotlines. Medians, beside the goals:
//   getEvents in timeline order (60 ms), a reorder writing all 5,000 orders in
//   one transaction (500 ms), deleting an event that 100 others point to
//   (30 ms), and grouping the events into 50 coloured tracks (5 ms).
// The Tracks view in a 1280 x 800 window at "Chapter Level", over 1,000 and
// 5,000 of those events in 10 and in 50 tracks: from a new loaded state to
// the first painted frame (100 ms at 1,000, 300 ms at 5,000), and one painted
// frame of a pan step, a wheel step and a card dragged over the drop zones
// (16 ms each).
// The event editor opened for an event among 2,000 characters, 1,000
// locations, 200 plotlines, 5,000 documents and 3 calendars, until its first
// frame is painted (150 ms). One source reload of the timeline screen over
// 5,000 documents of 2 KB each, 2,000 characters, 1,000 locations and 100
// plotlines, on the UI thread (50 ms).
// The List and Spreadsheet views in a 1280 x 800 window: a press on a column
// of the table over 10,000 events until it has repainted (100 ms), one wheel
// step of the list over 5,000 events, 3,000 of them undated (16 ms), and the
// filters of every kind applied to 5,000 events (5 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <cstdio>
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/tables/timeline_events_table.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "features/timeline/domain/usecases/timeline_utils.h"
#include "features/timeline/presentation/screens/timeline_screen_widgets.h"
#include "features/timeline/presentation/widgets/event_edit_dialog.h"
#include "features/timeline/presentation/widgets/timeline_list_view.h"
#include "features/timeline/presentation/widgets/timeline_spreadsheet_view.h"
#include <QHeaderView>
#include <QListView>
#include <QTableView>
#include "features/calendar/data/presets/calendar_presets.h"
#include "core/widgets/modal_layer.h"
#include "core/database/tables/characters_table.h"
#include "core/database/tables/documents_table.h"
#include "core/database/tables/locations_table.h"
#include "core/database/tables/plotlines_table.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/plotting/data/repositories/plotline_repository_impl.h"
#include "features/timeline/presentation/screens/timeline_screen.h"
#include "core/theme/app_theme.h"
#include "platform/fonts/font_registry.h"
#include "median_reporter.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"

namespace {

namespace database = tellwick::database;
namespace timeline = tellwick::timeline;

constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";
constexpr const char* kProject = "bench-project";
constexpr int kEvents = 5000;
constexpr int kPlotlines = 50;
// Splits the links that benchEvent gives out: events 1 to 100 point at event 0 and events 101 to
// 2,000 at the event before them, which makes 2,000 links. It has to stay above kPointingAtOne and
// below kEvents for both groups to exist.
constexpr int kLinked = 2000;
constexpr int kPointingAtOne = 100;
// Odd, so the median is a time that was really measured: the fourth of the seven when sorted.
constexpr int kRepetitions = 7;

// Rows, links and the deleted event all get their ids here, so a link such as the one from
// event-101 to event-100 names a row that the fill has made.
std::string eventId(int i) { return "event-" + std::to_string(i); }

// Everything but the two timestamps follows from the index, so calling it again with the same
// index rebuilds an event as it was first stored. BM_TimelineDeleteReferenced relies on this to
// undo its deletes. Event 100, for example, is dated year 1300, month 4, day 17, sits on
// plotline-0 and points at event-0.
timeline::TimelineEventEntity benchEvent(int i) {
  timeline::TimelineEventEntity e;
  e.id = eventId(i);
  e.projectId = kProject;
  e.title = "Event " + std::to_string(i);
  e.description = "What happens at this point of the story, in a sentence or two.";
  e.sortOrder = i;
  e.plotlineId = "plotline-" + std::to_string(i % kPlotlines);
  // The offset of 7 is no multiple of 40, so the two ids are never the same: event 35 gets
  // character-35 and character-2.
  e.characterIds = {"character-" + std::to_string(i % 40), "character-" + std::to_string((i + 7) % 40)};
  e.locationIds = {"location-" + std::to_string(i % 25)};
  e.metadata = tellwick::Json{{"beat", i % 12}, {"act", i % 3}};
  // Indexes divisible by 3 stay undated, 1,667 of the 5,000 with event 0 among them. The month
  // here counts from 0 to 11, while the day counts from 1 to 28.
  if (i % 3 != 0) {
    e.year = 1200 + i % 300;
    e.month = i % 12;
    e.day = 1 + i % 28;
  }
  // The first 100 point at event 0; the rest of the linked ones at their neighbour.
  if (i > 0 && i <= kPointingAtOne) e.connections = {{eventId(0), "leads to"}};
  else if (i > kPointingAtOne && i <= kLinked) e.connections = {{eventId(i - 1), "after"}};
  e.createdAt = e.updatedAt = tellwick::DateTime::now();
  return e;
}

// Owns the temporary directory, the open file in it and the AppDatabase on top. Members are
// destroyed in reverse order, so the declaration order matters: db goes before the handle whose
// connection it was given, and the directory goes last.
struct Library {
  QTemporaryDir dir;
  std::unique_ptr<tellwick::sync::SyncDatabase> handle;
  std::unique_ptr<database::AppDatabase> db;
  // Empty when opening and filling worked. The constructor reports failures only through this
  // text, so callers go through ready() before they use db.
  std::string error;

  // Opening goes in steps that each need the one before: the encrypted file, then AppDatabase over
  // its connection, then ensureOpen. A failure in one of them returns early and leaves the library
  // unfilled. The events and the rows of the screen's sources are then written in two separate
  // transactions.
  Library() {
    handle = tellwick::sync::sqlCipherDatabaseFactory(tellwick::sync::powerSyncSchema(), dir.filePath("library.db"),
                                                     kBenchKey);
    if (auto opened = handle->initialize(); !opened) {
      error = opened.error().describe();
      return;
    }
    db = database::AppDatabase::powersync(handle->connection(), handle.get());
    if (auto ready = db->ensureOpen(); !ready) {
      error = ready.error().message();
      return;
    }
    // One transaction for all 5,000 inserts, so they share one commit instead of paying for one
    // each. A failed insert is returned from the lambda as the result of the whole fill.
    auto filled = database::runInTransaction(*db, [&]() -> tellwick::Result<void, database::DatabaseError> {
      for (int i = 0; i < kEvents; ++i) {
        if (auto inserted = insert(benchEvent(i)); !inserted) return inserted;
      }
      return {};
    });
    if (!filled) error = filled.error().message();
    // Runs even when the events failed to fill. If both fail, the message of this second one
    // replaces the first.
    if (auto sources = fillSources(); !sources) error = sources.error().message();
    (void)handle->connection().execute("DELETE FROM ps_crud");  // the fill is not what is measured
  }

  // What the timeline screen's sources read: documents with 2 KB of text each.
  tellwick::Result<void, database::DatabaseError> fillSources() {
    // One timestamp is taken for the whole fill, so the characters, locations and plotlines have
    // equal creation and update times.
    const tellwick::DateTime now = tellwick::DateTime::nowUtc();
    const std::string text(2048, 'x');
    return database::runInTransaction(*db, [&]() -> tellwick::Result<void, database::DatabaseError> {
      for (int i = 0; i < 5000; ++i) {
        auto d = database::DocumentsTableCompanion::insert("doc-" + std::to_string(i), kProject,
                                                           "Chapter " + std::to_string(i));
        d.content = text;
        d.sortOrder = i;
        // Marks 100 of the 5,000 documents as folders (0, 50, 100 and so on), which leaves 4,900
        // others. BM_TimelineSourceReload checks for exactly that number, so a change here has to
        // be made there too.
        d.isFolder = i % 50 == 0;
        d.isDeleted = false;
        d.documentType = "chapter";
        if (auto r = db->documentsTable().insert(d); !r) return tellwick::fail(r.error());
      }
      for (int i = 0; i < 2000; ++i) {
        auto c = database::CharactersCompanion::insert("character-" + std::to_string(i), kProject,
                                                       "Character " + std::to_string(i), now, now);
        c.role = "supporting";
        // The list columns hold JSON text, so an empty list is written as "[]" and an empty object
        // as "{}", not as an empty string.
        c.aliases = c.personalityTraits = c.catchphrases = c.tags = "[]";
        c.customFields = "{}";
        if (auto r = db->characters().insert(c); !r) return tellwick::fail(r.error());
      }
      for (int i = 0; i < 1000; ++i) {
        auto l = database::LocationsCompanion::insert("location-" + std::to_string(i), kProject,
                                                      "Location " + std::to_string(i), now, now);
        l.type = "other";
        l.imagePaths = l.connectedLocationIds = l.sceneIds = l.characterIds = l.tags = "[]";
        l.customFields = "{}";
        if (auto r = db->locations().insert(l); !r) return tellwick::fail(r.error());
      }
      // Twice as many plotlines as kPlotlines: the events use plotline-0 to plotline-49, and the
      // other 50 have no events.
      for (int i = 0; i < 100; ++i) {
        auto p = database::PlotlinesTableCompanion::insert("plotline-" + std::to_string(i), kProject,
                                                           "Plotline " + std::to_string(i), "#336699", now, now);
        p.sortOrder = i;
        p.description = "";
        p.plotlineType = "subplot";
        p.isVisible = true;
        if (auto r = db->plotlinesTable().insert(p); !r) return tellwick::fail(r.error());
      }
      return {};
    });
  }

  // Turns an entity into a table row by hand, with the JSON columns taken from the entity's own
  // serialisers and the times converted to UTC. The duration, linked document and calendar of an
  // event are not copied. benchEvent leaves them unset, but an event that has them would be stored
  // without them.
  tellwick::Result<void, database::DatabaseError> insert(const timeline::TimelineEventEntity& e) {
    auto row = database::TimelineEventsTableCompanion::insert(e.id, e.projectId, e.title, e.createdAt.toUtc(),
                                                              e.updatedAt.toUtc());
    row.description = e.description;
    row.storyDate = e.storyDate;
    row.isRequired = e.isRequired;
    row.sortOrder = e.sortOrder;
    row.plotlineId = e.plotlineId;
    row.characterIds = e.characterIdsJson();
    row.locationIds = e.locationIdsJson();
    row.connectionsJson = e.connectionsJsonString();
    row.connectedEventIds = e.connectedEventIdsJson();
    row.metadata = e.metadataJsonString();
    row.year = e.year;
    row.month = e.month;
    row.day = e.day;
    auto inserted = db->timelineEventsTable().insert(row);
    if (!inserted) return tellwick::fail(inserted.error());
    return {};
  }
};

// Built on the first call and then shared by the benchmarks that read or write the database, so
// the costly fill happens once per process. What one benchmark writes is what the next one finds:
// the reorder leaves its sort orders behind, and the delete has to put its rows back.
Library& library() {
  static Library lib;
  return lib;
}

// Has to be called before the timing loop. The first call builds and fills the library, and this
// way that time stays out of the measurement. On false the error is already reported and the
// caller only returns.
bool ready(benchmark::State& state) {
  if (library().error.empty()) return true;
  state.SkipWithError(library().error.c_str());
  return false;
}

void BM_TimelineGetEvents(benchmark::State& state) {
  if (!ready(state)) return;
  timeline::TimelineRepository repository(*library().db);
  for (auto _ : state) {
    auto events = repository.getEvents(kProject);
    if (!events) {
      state.SkipWithError(events.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(events.value());
  }
}
BENCHMARK(BM_TimelineGetEvents)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_TimelineReorder(benchmark::State& state) {
  if (!ready(state)) return;
  timeline::TimelineRepository repository(*library().db);
  std::vector<std::string> ids;
  for (int i = 0; i < kEvents; ++i) ids.push_back(eventId(i));
  for (auto _ : state) {
    // Each round hands over the opposite of the round before it, so it doesn't just repeat the
    // order last written. With an even number of events no id keeps its place: event-0 moves from
    // index 0 to index 4,999 and back. The reversal itself is timed, but only swaps strings in
    // memory.
    std::reverse(ids.begin(), ids.end());
    if (!repository.reorderEventsInOrder(kProject, ids).ok()) state.SkipWithError("the reorder failed");
  }
}
BENCHMARK(BM_TimelineReorder)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_TimelineDeleteReferenced(benchmark::State& state) {
  if (!ready(state)) return;
  timeline::TimelineRepository repository(*library().db);
  for (auto _ : state) {
    if (!repository.deleteEvent(eventId(0)).ok()) state.SkipWithError("the delete failed");
    // Restoring takes an insert and 100 updates, far more than the one delete being measured, so
    // it runs with the clock stopped.
    state.PauseTiming();
    // Put the event and the links to it back for the next round.
    (void)library().insert(benchEvent(0));
    // Every event that pointed at event 0 is written again from benchEvent, which brings back its
    // link. It also brings back the sort order i, so these rows lose the order that an earlier
    // reorder gave them.
    for (int i = 1; i <= kPointingAtOne; ++i) (void)repository.updateEvent(benchEvent(i));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TimelineDeleteReferenced)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_GroupEventsIntoTracks(benchmark::State& state) {
  std::vector<timeline::TimelineEventEntity> events;
  for (int i = 0; i < kEvents; ++i) events.push_back(benchEvent(i));
  // Answers for any id, so no track is without a name. The same function serves for both name
  // lookups of the grouping.
  const auto name = [](const std::string& id) -> std::optional<std::string> { return "Name of " + id; };
  std::unordered_map<std::string, timeline::Argb> plotlineColors;
  // Only the even plotlines get a colour of their own, so the colour map has to deal with 25
  // tracks that have one and 25 that have none.
  for (int p = 0; p < kPlotlines; p += 2) plotlineColors["plotline-" + std::to_string(p)] = 0xFF336699;
  const timeline::TimelineSchemeColors scheme;
  for (auto _ : state) {
    auto tracks = timeline::groupEventsIntoTracks(name, events, name, timeline::TimelineTrackMode::byPlotline);
    benchmark::DoNotOptimize(timeline::buildTrackColorMap(scheme, plotlineColors, tracks));
  }
}
BENCHMARK(BM_GroupEventsIntoTracks)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// Events of the List and Spreadsheet views: the bench events, the first
// `undated` of every five thousand without a year.
std::vector<timeline::TimelineEventEntity> viewEvents(int count, int undated) {
  std::vector<timeline::TimelineEventEntity> events;
  for (int i = 0; i < count; ++i) {
    timeline::TimelineEventEntity e = benchEvent(i);
    // Counted anew in every block of 5,000: a call with 10,000 and 3,000 makes 6,000 undated
    // events, and one with 5,000 and 3,000 makes 3,000.
    if (i % 5000 < undated) {
      e.year.reset();
      e.month.reset();
      e.day.reset();
    } else {
      // Gives a year to the dated events that benchEvent left without one. Their month and day
      // stay empty, so the dated part mixes full dates with bare years.
      e.year = 1200 + i % 300;
    }
    // Scrambles the titles without repeating one, since 7919 shares no factor with 5,000 or
    // 10,000. For 10,000 events they start 0, 7919, 5838, so sorting by title has real work to do.
    // A count that is a multiple of 7919 would give every event the same title.
    e.title = "Event " + std::to_string((i * 7919) % count);
    events.push_back(std::move(e));
  }
  // Dated first, as the timeline orders them.
  std::stable_partition(events.begin(), events.end(), [](const auto& e) { return e.year.has_value(); });
  return events;
}

// A template because the spreadsheet and the list take different input types with the same three
// name maps. It covers every character and plotline id that benchEvent hands out. Location names
// are left to the caller.
template <class Names>
void fillViewNames(Names& input) {
  for (int c = 0; c < 40; ++c) input.characterNames["character-" + std::to_string(c)] = "Character " + std::to_string(c);
  for (int p = 0; p < kPlotlines; ++p) {
    input.plotlineNames["plotline-" + std::to_string(p)] = "Plotline " + std::to_string(p);
    input.plotlineColors["plotline-" + std::to_string(p)] = "#336699";
  }
}

void BM_TimelineSpreadsheetSort(benchmark::State& state) {
  // Static because repetitions call the function again, and the fonts then need loading only once.
  // It comes before the view, so they are there when the view first lays out text.
  static tellwick::fonts::FontRegistry registry(tellwick::fonts::defaultFontsDir());
  QWidget window;
  window.resize(1280, 800);
  timeline::TimelineSpreadsheetView view(tellwick::AppTheme::lightTheme(), nullptr, &window);
  view.resize(1280, 800);
  timeline::TimelineSpreadsheetInput input;
  input.events = viewEvents(10000, 3000);
  fillViewNames(input);
  view.setInput(std::move(input));
  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  QHeaderView* header = view.table()->horizontalHeader();
  int press = 0;
  for (auto _ : state) {
    // Title, Year, Plotline in turn: each press sorts anew.
    const int section = std::array{0, 2, 4}[press++ % 3];
    // Ten pixels inside the section, because a press right on the edge between two sections can
    // grab it for resizing instead of sorting. The click is handled before the call returns, so
    // the render below paints the new order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    view.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_TimelineSpreadsheetSort)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_TimelineListScrollFrame(benchmark::State& state) {
  static tellwick::fonts::FontRegistry registry(tellwick::fonts::defaultFontsDir());
  QWidget window;
  window.resize(1280, 800);
  timeline::TimelineListView view(tellwick::AppTheme::lightTheme(), nullptr, &window);
  view.resize(1280, 800);
  // The window is shown so that the list gets a real layout. The width check below reports an
  // error if it did not.
  window.show();
  timeline::TimelineListInput input;
  input.events = viewEvents(5000, 3000);
  fillViewNames(input);
  for (int l = 0; l < 25; ++l) input.locationNames["location-" + std::to_string(l)] = "Location " + std::to_string(l);
  view.setInput(std::move(input));
  // The list lays its rows out in batches on the event loop: all of them first.
  for (int i = 0; i < 100; ++i) QApplication::processEvents();
  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  QWidget* viewport = view.list()->viewport();
  // An error reported before the loop keeps the loop from running at all, so a list without a
  // layout gives no misleadingly fast time.
  if (viewport->width() < 600) state.SkipWithError("the list is not laid out");
  const QPointF at(360, 400);
  int step = 0;
  for (auto _ : state) {
    // Down through the list and back, one wheel notch a frame.
    const int delta = (step++ / 400) % 2 == 0 ? -120 : 120;
    QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    // Lets the work that the scroll put on the event loop run inside the timed step, before the
    // frame is painted.
    QApplication::processEvents();
    viewport->render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_TimelineListScrollFrame)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_TimelineApplyFilters(benchmark::State& state) {
  const auto events = std::make_shared<const std::vector<timeline::TimelineEventEntity>>(viewEvents(kEvents, 1666));
  // Five criteria, one kind of filter each. The bounds 1250 and 1400 lie inside the years 1200 to
  // 1499 that the dated events carry.
  const std::vector<timeline::TimelineFilterCriteria> criteria = {
      timeline::TimelineFilterCriteria{}.copyWith(std::vector<std::string>{"character-3", "character-9"}),
      timeline::TimelineFilterCriteria{}.copyWith(std::nullopt, std::vector<std::string>{"location-4"}),
      timeline::TimelineFilterCriteria{}.copyWith(std::nullopt, std::nullopt, std::vector<std::string>{"plotline-7"}),
      timeline::TimelineFilterCriteria{}.copyWith(std::nullopt, std::nullopt, std::nullopt,
                                                  [] { return std::optional<std::int64_t>(1250); },
                                                  [] { return std::optional<std::int64_t>(1400); }),
      timeline::TimelineFilterCriteria{}.copyWith(std::nullopt, std::nullopt, std::nullopt, {}, {},
                                                  [] { return std::optional<bool>(false); }),
  };
  for (auto _ : state) {
    // One round applies all five criteria in turn, so the reported time is their sum and not the
    // time of a single filter.
    for (const auto& c : criteria) benchmark::DoNotOptimize(timeline::applyTimelineFilters(events, c));
  }
}
BENCHMARK(BM_TimelineApplyFilters)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

struct CanvasCase {
  std::string name;
  int events = kEvents;
  int tracks = 10;
};

timeline::TimelineCanvasInput canvasInput(const CanvasCase& c) {
  timeline::TimelineCanvasInput input;
  input.zoomLevel = timeline::TimelineZoomLevel::chapterLevel;
  for (int i = 0; i < c.events; ++i) {
    timeline::TimelineEventEntity e = benchEvent(i);
    // Spreads the events evenly over the tracks of this case, replacing benchEvent's 50 plotlines:
    // 5,000 events in 10 tracks are 500 in each. The ids match the plotlines added below.
    e.plotlineId = "plotline-" + std::to_string(i % c.tracks);
    e.isRequired = i % 7 != 0;
    if (i % 5 == 0) e.duration = "two days";
    input.events.push_back(std::move(e));
  }
  for (int p = 0; p < c.tracks; ++p) {
    input.plotlines.push_back({"plotline-" + std::to_string(p), "Plotline " + std::to_string(p), "#336699"});
  }
  return input;
}

// A canvas without a parent or a window, with empty callbacks, painted straight into an image of
// its own size. Painting this way is synchronous, so paint() returns when the frame is done.
struct CanvasBench {
  std::unique_ptr<timeline::TimelineTracksCanvas> canvas;
  QImage frame{1280, 800, QImage::Format_ARGB32_Premultiplied};

  CanvasBench() {
    static tellwick::fonts::FontRegistry registry(tellwick::fonts::defaultFontsDir());
    canvas = std::make_unique<timeline::TimelineTracksCanvas>(tellwick::AppTheme::lightTheme(),
                                                              timeline::TimelineCanvasCallbacks{});
    canvas->resize(1280, 800);
  }
  void paint() {
    canvas->render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
};

// The input is made once outside the loop, while the canvas is new in each round. The time
// therefore covers constructing it, the layout in setTimeline, the first paint and the
// destruction.
void runCanvasBuild(benchmark::State& state, const CanvasCase* c) {
  const timeline::TimelineCanvasInput input = canvasInput(*c);
  for (auto _ : state) {
    CanvasBench bench;
    bench.canvas->setTimeline(input);
    bench.paint();
  }
}

void runPanFrame(benchmark::State& state, const CanvasCase* c) {
  CanvasBench bench;
  bench.canvas->setTimeline(canvasInput(*c));
  double x = -2000;
  for (auto _ : state) {
    x -= 40;
    // Jumps back to the start 1,500 pixels before the canvas ends, more than the 1,280 of the
    // frame, so no frame shows empty space past the end. With a width of 10,000 the step to -8,520
    // passes the limit of -8,500 and x becomes -2,000 again. A canvas narrower than 3,540 would
    // jump back on every step and never pan.
    if (x < -bench.canvas->canvasWidth() + 1500) x = -2000;
    bench.canvas->setView(1.0, QPointF(x, 0));
    bench.paint();
  }
}

void runZoomFrame(benchmark::State& state, const CanvasCase* c) {
  CanvasBench bench;
  bench.canvas->setTimeline(canvasInput(*c));
  bench.canvas->setView(1.0, QPointF(-3000, 0));
  int step = 0;
  const QPointF at(640, 400);
  for (auto _ : state) {
    // In and out again, one wheel notch a frame.
    const int delta = (step++ / 8) % 2 == 0 ? 120 : -120;
    QWheelEvent wheel(at, at, {}, QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bench.canvas.get(), &wheel);
    bench.paint();
  }
}

void runDragFrame(benchmark::State& state, const CanvasCase* c) {
  CanvasBench bench;
  bench.canvas->setTimeline(canvasInput(*c));
  const QRectF card = bench.canvas->cardRect(1, 2);
  const QPoint grab = bench.canvas->toWidget(card.center() + QPointF(-30, 25)).toPoint();
  QTest::mousePress(bench.canvas.get(), Qt::LeftButton, {}, grab);
  // Twenty pixels are more than Qt's usual drag distance of ten, so the press becomes a drag
  // before the timing starts and the loop measures only frames of a drag under way.
  QTest::mouseMove(bench.canvas.get(), grab + QPoint(20, 0));
  int step = 0;
  for (auto _ : state) {
    // Back and forth over the zones of the first track.
    const int zone = step++ % 5;
    const QPoint to = bench.canvas->toWidget(bench.canvas->dropZoneRect(0, static_cast<std::size_t>(zone)).center()).toPoint();
    // The one-pixel shift alternates with each step. As there are five zones, a zone is met at the
    // other position the next time: zone 0 first with the shift, then five rounds later without
    // it.
    QTest::mouseMove(bench.canvas.get(), to + QPoint(step % 2, 0));
    bench.paint();
  }
  // Ends the drag where it began, outside the timing and while the canvas still exists.
  QTest::mouseRelease(bench.canvas.get(), Qt::LeftButton, {}, grab);
}

// Static because main registers the address of each case and the benchmarks read it much later. A
// temporary list would leave them with dangling pointers.
const std::vector<CanvasCase>& buildCases() {
  static const std::vector<CanvasCase> cases{{"BM_TimelineCanvasBuild/1000/10", 1000, 10},
                                             {"BM_TimelineCanvasBuild/5000/10", 5000, 10},
                                             {"BM_TimelineCanvasBuild/5000/50", 5000, 50}};
  return cases;
}
const std::vector<CanvasCase>& frameCases(const std::string& prefix) {
  // Keeps one list for each prefix for the life of the process. A map does not move its entries
  // when others are added, so case addresses already registered stay valid. A list is filled only
  // when empty, so asking again for a prefix returns the same cases.
  static std::map<std::string, std::vector<CanvasCase>> made;
  auto& cases = made[prefix];
  if (cases.empty()) cases = {{prefix + "/5000/10", 5000, 10}, {prefix + "/5000/50", 5000, 50}};
  return cases;
}

timeline::EventEditArgs editorArgs() {
  namespace calendar = tellwick::calendar;
  timeline::EventEditArgs a;
  a.projectId = kProject;
  const auto options = [](const char* prefix, int count) {
    std::vector<timeline::EventLinkOption> list;
    list.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) list.push_back({prefix + std::to_string(i), std::string(prefix) + " " + std::to_string(i)});
    return list;
  };
  a.characterOptions = options("character-", 2000);
  a.locationOptions = options("location-", 1000);
  a.plotlineOptions = options("plotline-", 200);
  a.documentOptions = options("document-", 5000);
  a.availableCalendars = {calendar::CalendarPresets::gregorian("cal-1", "u", kProject),
                          calendar::CalendarPresets::lunar13("cal-2", "u", kProject),
                          calendar::CalendarPresets::festivalReckoning("cal-3", "u", kProject)};
  a.calendar = a.availableCalendars[0];
  timeline::TimelineEventEntity e = benchEvent(1);
  e.plotlineId = "plotline-3";
  // The chosen ids have to exist among the options above. character-1999 is the last of the 2,000,
  // and document-4000 lies far down its list, so finding them takes more than a look at the first
  // entries.
  e.characterIds = {"character-1", "character-40", "character-1999"};
  e.locationIds = {"location-7"};
  e.linkedDocumentId = "document-4000";
  e.year = 1204;
  e.month = 2;
  e.day = 15;
  // Matches the id of the first preset, which is also the calendar passed as the current one.
  e.calendarSystemId = "cal-1";
  a.event = e;
  return a;
}

void BM_EventEditorOpen(benchmark::State& state) {
  static tellwick::fonts::FontRegistry registry(tellwick::fonts::defaultFontsDir());
  const timeline::EventEditArgs args = editorArgs();
  QWidget window;
  window.resize(1280, 900);
  window.show();
  QImage frame(1280, 900, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    timeline::showEventEditDialog(&window, args, tellwick::AppTheme::lightTheme(), [](auto) {});
    window.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
    // Closing the dialog is not part of opening it, so it runs with the clock stopped. It still
    // has to be complete, because a dialog left on the window would be painted again in the next
    // round.
    state.PauseTiming();
    if (auto* layer = tellwick::ModalLayer::openOver(&window)) layer->finish();
    QApplication::processEvents();
    // Objects released with deleteLater are not reliably deleted by processEvents when no event
    // loop is running, so their delete events are sent explicitly. Otherwise closed editors would
    // pile up from round to round.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EventEditorOpen)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_TimelineSourceReload(benchmark::State& state) {
  if (!ready(state)) return;
  static tellwick::fonts::FontRegistry registry(tellwick::fonts::defaultFontsDir());
  database::AppDatabase& db = *library().db;
  timeline::TimelineScreenServices services;
  // The lambda holds a reference to the database, which is fine because the library is static and
  // outlives the screen.
  services.makeBloc = [&db] {
    return std::make_shared<timeline::TimelineBloc>(std::make_shared<timeline::TimelineRepository>(db));
  };
  services.database = &db;
  services.calendars = std::make_shared<tellwick::calendar::CalendarRepository>(db);
  services.plotlines = std::make_shared<tellwick::plotting::PlotlineRepositoryImpl>(db);
  services.characters = std::make_shared<tellwick::characters::CharacterRepositoryImpl>(db);
  services.locations = std::make_shared<tellwick::locations::LocationRepositoryImpl>(db);
  timeline::TimelineScreen screen(QString::fromLatin1(kProject), std::move(services));
  screen.resize(1280, 800);
  for (auto _ : state) {
    screen.loadSourceData();
    benchmark::DoNotOptimize(screen.documents().size());
  }
  // Guards against a fast time that comes from reading nothing. It looks at the result of the last
  // reload: 4,900 is the 5,000 documents less the 100 folders of fillSources.
  if (screen.sourceDataError() || screen.documents().size() != 4900 || screen.characters().size() != 2000) {
    static std::string why;
    why = "sources not read: " + std::to_string(screen.documents().size()) + " documents, " +
          std::to_string(screen.characters().size()) + " characters, " + std::to_string(screen.locations().size()) +
          " locations, " + std::to_string(screen.plotlines().size()) + " plotlines";
    state.SkipWithError(why.c_str());
  }
}
BENCHMARK(BM_TimelineSourceReload)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication, whose constructor picks the platform plugin. A platform
  // already set in the environment is kept, so the benchmarks can also run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  struct Registered {
    std::string name;
    double goalMs;
  };
  std::vector<Registered> canvasRows;
  // Registers a canvas case and notes its goal under the same name, so that the table at the end
  // can look up its median. The case is passed on by address and has to come from one of the
  // static lists.
  const auto add = [&](const CanvasCase& c, void (*run)(benchmark::State&, const CanvasCase*), double goalMs) {
    benchmark::RegisterBenchmark(c.name.c_str(), run, &c)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
    canvasRows.push_back({c.name, goalMs});
  };
  for (const CanvasCase& c : buildCases()) add(c, runCanvasBuild, c.events == 1000 ? 100 : 300);
  for (const CanvasCase& c : frameCases("BM_TimelineCanvasPanFrame")) add(c, runPanFrame, 16);
  for (const CanvasCase& c : frameCases("BM_TimelineCanvasZoomFrame")) add(c, runZoomFrame, 16);
  for (const CanvasCase& c : frameCases("BM_TimelineCardDragFrame")) add(c, runDragFrame, 16);
  // Comes after the canvas cases are registered. The benchmarks declared with BENCHMARK were
  // already registered before main began, so they run ahead of the canvas ones.
  benchmark::Initialize(&argc, argv);
  tellwick::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-28s %10s %10s\n", "timeline", "median", "goal");
  const struct {
    const char* name;
    double goalMs;
  } rows[] = {{"BM_TimelineGetEvents", 60}, {"BM_TimelineReorder", 500}, {"BM_TimelineDeleteReferenced", 30},
              {"BM_GroupEventsIntoTracks", 5}, {"BM_EventEditorOpen", 150}, {"BM_TimelineSourceReload", 50},
              {"BM_TimelineSpreadsheetSort", 100}, {"BM_TimelineListScrollFrame", 16}, {"BM_TimelineApplyFilters", 5}};
  // The name has to equal the registered one exactly, since it is the key to the median. Medians
  // are in seconds, hence the factor of 1e3. The table lists every row, including benchmarks that
  // a filter on the command line left out.
  for (const auto& row : rows) std::printf("%-28s %8.2fms %8.0fms\n", row.name, reporter.median(row.name) * 1e3, row.goalMs);
  for (const auto& row : canvasRows) {
    // A wider name column than above, because names such as BM_TimelineCanvasZoomFrame/5000/10
    // take 34 characters and would not fit in 28.
    std::printf("%-36s %8.2fms %8.0fms\n", row.name.c_str(), reporter.median(row.name) * 1e3, row.goalMs);
  }
  benchmark::Shutdown();
  return 0;
}
