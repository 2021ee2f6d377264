/*
 * Implements the commands of a seeding tool that fills a test library with fixed story data, or
 * reads such data back as plain lines on stdout. Each command opens its own SeedLibrary through
 * seedOpen before it touches library.db, and on success calls SyncService::resetForTesting and
 * returns 0. A failing step ends the command at once with what seedFail returns for its message.
 * Most seeding commands print a key=value line, and a project id printed that way is what the
 * reading commands take as their argument. Rows refer to one another by id, so documents,
 * plotlines and people are mostly stored before the rows that point at them.
 */
#include "support/seed/seed_writers.h"

namespace seedtool {

// "<caption>|<x>|<y>" for each pin of the project's boards, then
// "drawing|<type>|<fill or ->|<text or ->" for each drawing.
int boardsCommand(const QString& projectId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  idea_boards::IdeaBoardRepository boards(*library.db);
  auto list = boards.getBoards(projectId.toStdString());
  if (!list) return seedFail(QStringLiteral("the boards could not be read"));
  QTextStream out(stdout);
  // Boards follow one another without a separator line: a board's pins come first, then its
  // drawings, then the pins of the next board. Lines keep the order the repository returns and are
  // not sorted here.
  for (const auto& board : list.value()) {
    auto pins = boards.getPins(board.id);
    if (!pins) return seedFail(QStringLiteral("the pins could not be read"));
    // A pin without a stored position prints -1 for the missing coordinate, so an unplaced pin
    // captioned Map gives "Map|-1|-1".
    for (const auto& pin : pins.value())
      out << QString::fromStdString(pin.caption) << '|' << pin.canvasX.value_or(-1) << '|' << pin.canvasY.value_or(-1)
          << '\n';
    auto drawings = boards.getDrawingsForBoard(board.id);
    if (!drawings) return seedFail(QStringLiteral("the drawings could not be read"));
    // The dash stands only for a value that is absent. A text that is present but empty prints as
    // an empty field, which keeps the two cases apart.
    for (const auto& d : drawings.value())
      out << "drawing|" << QString::fromStdString(idea_boards::toString(d.type)) << '|'
          << QString::fromStdString(d.fillColorHex.value_or("-")) << '|'
          << QString::fromStdString(d.textContent.value_or("-")) << '\n';
  }
  sync::SyncService::resetForTesting();
  return 0;
}

// Seeds one novel with data for the plot grid and the graph: acts and scenes, two plotlines, plot
// points, a cast, places, organizations, a tag, events and boards. The fixed "plan-" ids tie the
// tables together, so renaming one means changing it in every later table that names it.
int planningCommand() {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  SeedProject seeded;
  if (auto error = seedNovelProject(library, "The Salt Road", "Two smugglers and a storm.", seeded))
    return seedFail(*error);
  const std::string projectId = seeded.id;
  const database::DocumentOperations documents(*library.db);
  // Tested before the lookup below, because indexing a map with a missing key gives an empty id
  // instead of an error, and the note would then be stored under no real parent.
  if (!seeded.folders.contains("Notes")) return seedFail(QStringLiteral("the project has no Notes folder"));
  const std::string manuscriptFolder = seeded.folders["manuscript"];
  const std::string notesFolder = seeded.folders["Notes"];

  // Stores one document and tells whether that worked. The id gets the "plan-" prefix here but the
  // parent does not, so callers pass "arrival" as the id and "plan-act1" as the parent.
  auto add = [&](const std::string& id, const std::string& parent, const std::string& title, const std::string& type,
                 bool folder, std::int64_t order, std::int64_t depth) -> bool {
    database::DocumentsTableCompanion row;
    row.id = "plan-" + id;
    row.projectId = projectId;
    row.parentId = parent;
    row.title = title;
    // The text is derived from the title, so the scene "Landfall" reads "Landfall begins here."
    row.content = editor::DocumentSerializer::fromMarkdown(title + " begins here.");
    // The folder flag wins over the type argument, which only counts for documents that are not
    // folders.
    row.documentType = folder ? std::string("folder") : type;
    row.isFolder = folder;
    row.sortOrder = order;
    row.depth = depth;
    return documents.insertDocument(row).ok();
  };
  // The && chain stops at the first insert that fails, and it stores both acts before the scenes
  // that name them as parent. Sort order starts again at 0 within each parent; depth is 1 directly
  // under a project folder and 2 inside an act.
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
  // One timestamp is shared by the plotlines, plot points, people, ties, places and organizations
  // below, so creation and update times are equal in each of those rows.
  const DateTime now = DateTime::nowUtc();
  const std::tuple<const char*, const char*, const char*, plotting::PlotlineType> lines[] = {
      {"plan-main", "Main Plot", "#2196F3", plotting::PlotlineType::main},
      {"plan-smuggler", "The Smuggler", "#E91E63", plotting::PlotlineType::subplot}};
  // Counts up as the lines are stored, which puts Main Plot at 0 and The Smuggler at 1.
  std::int64_t order = 0;
  for (const auto& [id, name, color, type] : lines) {
    plotting::PlotlineEntity line{.id = id, .projectId = projectId, .name = name, .color = color, .type = type,
                                  .sortOrder = order++, .createdAt = now, .updatedAt = now};
    if (!plotlines.insertPlotline(plotting::toCompanion(line))) return seedFail(QStringLiteral("a plotline could not be stored"));
  }
  // The first column must match a document id made by add above, and the second a plotline id.
  // Each plotline gets two points, one of them a key moment. Landfall is left without a point, so
  // the data also holds a scene with nothing plotted.
  const std::tuple<const char*, const char*, const char*, const char*, bool> points[] = {
      {"plan-arrival", "plan-main", "Mara reaches the marsh town", "", false},
      {"plan-market", "plan-smuggler", "Jory sells the stolen charts", "Keep his limp", false},
      {"plan-storm", "plan-main", "The ferry is lost in the storm", "", true},
      {"plan-turn", "plan-smuggler", "Jory hands Mara to the wardens", "", true}};
  // Incremented before use, so the points become plan-point-1 to plan-point-4.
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
  // These ids come back in the ties, places, organizations and events below, which is why the cast
  // is stored first.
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
  // A tie runs from the first person to the second and is stored once, not mirrored. Mara and Jory
  // have two ties each, Wren and Hale one each.
  const std::tuple<const char*, const char*, characters::RelationshipType, int> ties[] = {
      {"plan-mara", "plan-jory", characters::RelationshipType::rival, 5},
      {"plan-mara", "plan-wren", characters::RelationshipType::friend_, 4},
      {"plan-hale", "plan-jory", characters::RelationshipType::professional, 2}};
  // The counter starts over because ties have their own prefix: plan-tie-1 to plan-tie-3.
  n = 0;
  for (const auto& [a, b, type, strength] : ties) {
    characters::RelationshipEntity tie{.id = "plan-tie-" + std::to_string(++n), .projectId = projectId,
                                       .sourceCharacterId = a, .targetCharacterId = b, .type = type,
                                       .strength = strength, .createdAt = now, .updatedAt = now};
    if (!library.db->relationships().insert(characters::RelationshipModel::fromEntity(tie).toCompanion(true)))
      return seedFail(QStringLiteral("a relationship could not be stored"));
  }
  // The element types are written out because braced lists inside a tuple cannot be deduced.
  // Saltmarsh names plan-ferry as connected before that row exists, while the ferry's own list is
  // empty, so the connection is recorded on one side only.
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
  // Both tuples must deduce to the same type to share one braced list, so the guild carries an
  // empty string in the ally place instead of leaving it out.
  for (const auto& [id, name, type, ally] :
       {std::tuple{"plan-wardens", "The Wardens", organizations::OrganizationType::military, "plan-guild"},
        std::tuple{"plan-guild", "Ferrymen's Guild", organizations::OrganizationType::guild, ""}}) {
    organizations::OrganizationEntity group;
    group.id = id;
    group.projectId = projectId;
    group.name = name;
    group.type = type;
    // Looks at the first character of the C string: an empty string ends at once and means no
    // ally. Only the Wardens name one, so the alliance too is stored on one side.
    if (*ally) group.alliedOrganizationIds = {ally};
    // The id is a plain character pointer here, and comparing it directly with the literal would
    // compare addresses. Wrapping it in std::string compares the text.
    if (std::string(id) == "plan-wardens") {
      // Jory joins as a member and Hale, below, as a leader, so the two organizations reach their
      // people through different lists.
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
  // The repository chooses the tag's id, so the links below use the returned one. The || order
  // matters there: the value is read only after creation is known to have worked. The tagged
  // documents lie in different acts and on different plotlines.
  auto tag = tagRepo.createTag("Foreshadowing", std::string("#009688"), projectId);
  if (!tag || !tagRepo.addTagToDocument("plan-market", tag.value().id) ||
      !tagRepo.addTagToDocument("plan-turn", tag.value().id))
    return seedFail(QStringLiteral("the tag could not be stored"));
  timeline::TimelineRepository timelineRepo(*library.db);
  // Each event names a plotline, some people and a scene from the tables above. No date is set on
  // them, unlike the events of timelineCommand and calendarProjectCommand.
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

// Seeds a novel for the timeline. With empty set it stops after the bare project, and views then
// has no effect. Otherwise it stores two chapters, three plotlines, a calendar and eight events,
// and then edits some of those events. With views set it also adds two characters and spreads the
// events over several years.
int timelineCommand(bool empty, bool views) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  SeedProject seeded;
  if (auto error = seedNovelProject(library, "The Lighthouse Year", "A keeper vanishes.", seeded))
    return seedFail(*error);
  const std::string projectId = seeded.id;
  if (!empty) {
    // This row is filled once and used twice: the second insert changes only the id, title,
    // content and sort order, so project, parent, type, folder flag and depth carry over from the
    // first chapter.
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
    // No type is given for these lines, so each keeps the default of PlotlineEntity.
    const std::tuple<const char*, const char*, const char*> lines[] = {
        {"tl-main", "Main plot", "#3F51B5"}, {"tl-love", "Mara & Tomas", "#E91E63"}, {"tl-mystery", "The lighthouse", "#009688"}};
    std::int64_t order = 0;
    for (const auto& [id, name, color] : lines) {
      plotting::PlotlineEntity line{.id = id, .projectId = projectId, .name = name, .color = color,
                                    .sortOrder = order++, .createdAt = now, .updatedAt = now};
      if (!plotlines.insertPlotline(plotting::toCompanion(line))) return seedFail(QStringLiteral("a plotline could not be stored"));
    }
    // The same object is stored as the project's calendar and later formats the events' story
    // dates, so the text and the calendar agree.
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
    // The position of a row matters: the code below picks events by index, and the years table
    // runs parallel to this one. New rows belong at the end, with a matching year. Two events
    // share day 2 of month 2 on different plotlines, and index 4 lies apart from the rest in month
    // 5.
    const Seeded rows[] = {{"Arrival at the harbour", "tl-main", 2, 1, "The ship docks before dawn."},
                           {"The sealed letter", "tl-main", 2, 2, "A courier finds Mara at the inn."},
                           {"Council of lamps", "tl-main", 2, 5, ""},
                           {"A dance refused", "tl-love", 2, 3, "Tomas asks; Mara leaves early."},
                           {"Letters by the window", "tl-love", 5, 14, "Maybe: an exchange of notes."},
                           {"The missing keeper", "tl-mystery", 2, 2, "The lighthouse goes dark."},
                           {"Salt on the stairs", "tl-mystery", 2, 4, ""},
                           {"The keeper's log", "tl-mystery", 2, 6, "Pages torn out in a hurry."}};
    // Holds the events as the repository returned them, in the order of rows. Connections need the
    // ids of other events, some of them created later, so they can only be set once this list is
    // complete.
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
      // The readable date is built from the same year, month and day as the numeric fields, so the
      // two cannot disagree.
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
      // One year for each entry of rows, by index, with 0 marking an event without a date. Index
      // 4, "Letters by the window", therefore loses its date, and index 5, "The missing keeper",
      // moves to 1205.
      const int years[] = {1203, 1203, 1204, 1204, 0, 1205, 1205, 1205};
      for (std::size_t i = 0; i < made.size(); ++i) {
        if (years[i] == 0) {
          // Year, month and day are cleared together, so no partial date stays behind, and the
          // story date becomes free text.
          made[i].year.reset();
          made[i].month.reset();
          made[i].day.reset();
          made[i].storyDate = "Some summer";
        } else {
          made[i].year = years[i];
          // The text is formatted again because it still names 1204. Reading month and day this
          // way relies on both being set, which they were when the event was created.
          made[i].storyDate = gregorian.formatDate(years[i], *made[i].month, *made[i].day);
        }
        // Even indexes get Mara alone and odd ones both people. The line after this changes index
        // 5 to Tomas alone, which leaves Mara alone on 0, 2, 4 and 6, both on 1, 3 and 7, and one
        // event without Mara.
        made[i].characterIds = i % 2 == 0 ? std::vector<std::string>{"tl-mara"}
                                          : std::vector<std::string>{"tl-mara", "tl-tomas"};
        if (i == 5) made[i].characterIds = {"tl-tomas"};
      }
    }
    made[0].linkedDocumentId = std::string("timeline-chapter");
    made[0].duration = std::string("one night");
    // Connections are held by the event they start from. One has a label and the other an empty
    // one, so both forms are present.
    made[0].connections = {{made[1].id, "leads to"}, {made[5].id, ""}};
    made[2].connections = {{made[7].id, "reveals"}};
    made[4].isRequired = false;
    made[6].connections = {{made[4].id, ""}};
    for (std::size_t i = 0; i < made.size(); ++i) {
      // Without views only the events at 0, 2, 4 and 6 were changed above, so saving the even ones
      // is enough; with views all eight were. An edit to an odd index outside the views block
      // would be lost unless this condition changes too.
      if ((views || i % 2 == 0) && !events.updateEvent(made[i]).ok())
        return seedFail(QStringLiteral("an event could not be linked"));
    }
  }
  QTextStream(stdout) << "project=" << QString::fromStdString(projectId) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// Prints each plot point as scene title, plotline name, synopsis, notes and a 1 or 0 for a key
// moment. The storm point of planningCommand gives "The Storm Breaks|Main Plot|The ferry is lost
// in the storm||1", with its empty notes between the two bars.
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
    // The first test is for a failed read and the second for a document that was not found. In
    // both cases the scene's id stands in for the title, so the point is still listed.
    const std::string title = scene && scene.value() ? scene.value()->title : point.sceneId;
    // A plotline id missing from the map yields an empty name here, not an error.
    out.push_back(title + '|' + lineNames[point.plotlineId] + '|' + point.synopsis + '|' + point.notes + '|' +
                  (point.isKeyMoment ? "1" : "0"));
  }
  // Sorted by text so that the output does not depend on the order in which the rows are stored or
  // read.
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
  // The preset supplies everything except the name and the months, which are replaced below.
  calendar::CalendarSystemEntity long18 = calendar::CalendarPresets::simpleFantasy("seed-long", "local", projectId);
  long18.name = "Long Reckoning";
  long18.months.clear();
  for (int k = 1; k <= 18; ++k) {
    // The last field is a position counted from zero, so Span 1 gets 0 and Span 18 gets 17.
    long18.months.push_back(calendar::MonthDefinition{"Span " + std::to_string(k), "S" + std::to_string(k), 20, 20, k - 1});
  }
  if (!calendars.createCalendarFromEntity(earth) || !calendars.createCalendarFromEntity(long18)) {
    return seedFail(QStringLiteral("a calendar could not be stored"));
  }
  timeline::TimelineRepository events(*library.db);
  // Three events share day 15, so one day has several entries while days 4 and 21 have one each.
  const std::pair<const char*, std::int64_t> dated[] = {
      {"The ferry leaves", 4}, {"Storm warning", 15}, {"The lighthouse goes dark", 15}, {"Landfall", 15}, {"The trial", 21}};
  for (const auto& [title, day] : dated) {
    timeline::NewTimelineEvent e;
    e.projectId = projectId;
    e.title = title;
    // All the events belong to the Gregorian calendar; the long one is stored without any.
    e.calendarSystemId = earth.id;
    e.year = 2024;
    // Months count from zero, so 2 is March.
    e.month = 2;
    e.day = day;
    if (!events.createEvent(e)) return seedFail(QStringLiteral("an event could not be stored"));
  }
  QTextStream(stdout) << "project=" << QString::fromStdString(projectId) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// The series "The Ember Crown" as a signed-out writer keeps it on the home:
// three books with their word counts and five continuity facts, the two
// about Elena's eyes flagged as the tracker's check flags them; `empty`:
// the series without books or facts, beside one novel outside it (a home
// without projects shows its first-run text in place of the grid).
int seriesCommand(bool empty) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  series::SeriesRepository catalog(*library.db);
  auto saga = catalog.createSeries("The Ember Crown", "The exiled heir gathers the broken oaths.");
  if (!saga) return seedFail(QStringLiteral("the series could not be stored"));
  const std::string seriesId = saga.value().id;
  if (empty) {
    // This novel is never added to the series, which is what keeps it outside.
    SeedProject loose;
    if (auto error = seedNovelProject(library, "The Salt Road", "Two smugglers and a storm.", loose))
      return seedFail(*error);
  } else {
    projects::ProjectRepository projects(*library.db);
    for (const auto& [title, words] : std::vector<std::pair<const char*, int>>{
             {"Ember Crown I: Ashfall", 98400}, {"Ember Crown II: The Cinder Road", 61250},
             {"Ember Crown III: Oathbound", 4200}}) {
      SeedProject book;
      if (auto error = seedNovelProject(library, title, "The exiled heir gathers the broken oaths.", book))
        return seedFail(*error);
      // seedNovelProject hands back only part of what was stored, so the whole project is read
      // again and changed as a copy. The update then writes the other fields back as they were.
      auto stored = projects.getProjectById(book.id);
      if (!stored || !stored.value()) return seedFail(QStringLiteral("a book could not be read back"));
      projects::ProjectEntity p = *stored.value();
      p.currentWordCount = words;
      // A round target makes progress easy to check: 98400 words are 98.4 percent of it, 61250 are
      // 61.25 and 4200 are 4.2.
      p.targetWordCount = 100000;
      if (!projects.updateProject(p) || !catalog.addBookToSeries(book.id, seriesId))
        return seedFail(QStringLiteral("a book could not join the series"));
    }
    series::ContinuityRepository continuity(*library.db);
    for (const auto& [statement, category] : std::vector<std::pair<const char*, series::ContinuityCategory>>{
             {"Elena has blue eyes", series::ContinuityCategory::characters},
             {"Elena has green eyes", series::ContinuityCategory::characters},
             {"Marek never learned to swim", series::ContinuityCategory::characters},
             {"The capital is Eldoria", series::ContinuityCategory::locations},
             {"The siege of Varn lasts nine days", series::ContinuityCategory::timeline}}) {
      if (!continuity.addFact(seriesId, statement, category))
        return seedFail(QStringLiteral("a continuity fact could not be stored"));
    }
    // The facts are read back because the check works on stored records. Both calls below must get
    // this same list, since the pairs are indexes into it.
    auto facts = continuity.getFacts(seriesId);
    if (!facts) return seedFail(QStringLiteral("the continuity facts could not be read"));
    const auto pairs = series::findContinuityContradictionIndexes(facts.value());
    if (!continuity.flagContradictions(series::contradictionNotesFor(facts.value(), pairs)))
      return seedFail(QStringLiteral("the contradictions could not be flagged"));
  }
  QTextStream(stdout) << "series=" << QString::fromStdString(seriesId) << '\n';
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
    // The count comes from the stored months, so the Long Reckoning of calendarProjectCommand ends
    // in 18.
    out.push_back(c.name + '|' + c.userId + '|' + std::to_string(c.months.size()));
  }
  // Sorting makes the output independent of the order the repository returns.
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
  // Local time, not UTC, because the goal's day is cut from this value's year, month and day. Near
  // midnight the UTC date could be a different day from the writer's.
  const DateTime now = DateTime::now();
  goals::GoalEntity goal;
  goal.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  goal.projectId = project;
  goal.type = goals::GoalType::daily;
  goal.targetWords = target.toLongLong();
  // Start and current count are equal, so the goal begins with no progress: a project of 4200
  // words starts at 4200, and only words beyond that count towards the target.
  goal.startingWords = goal.currentWords = words.value();
  goal.startDate = DateTime::local(now.year(), now.month(), now.day());
  // The goal covers one local day, up to its last full second.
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
    // Folders are left out, so sessions are only put on documents that hold text.
    if (!d.isFolder) ids.push_back(d.id);
  }
  goals::WritingSessionOperations sessions(*library.db);
  // The fixed seed repeats the same draws on every run, though ids and dates still change. Each
  // draw depends on those before it, so adding, removing or reordering a call to random alters all
  // the sessions that follow.
  QRandomGenerator random(42);
  const QDate today = QDate::currentDate();
  int made = 0;
  // Counts from the oldest day down to yesterday: with 3 days the offsets are -3, -2 and -1. Text
  // that is not a number converts to 0, so the loop does not run and the command reports
  // sessions=0.
  for (int back = days.toInt(); back >= 1; --back) {
    // Values 0 and 1 out of ten make a day off, about one day in five. The draw comes first in the
    // condition, so it is used up for yesterday as well.
    if (random.bounded(10) < 2 && back > 1) continue;  // a day off now and then, never yesterday
    const QDate day = today.addDays(-back);
    const int count = 1 + int(random.bounded(5));
    for (int i = 0; i < count; ++i) {
      database::WritingSession row;
      row.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
      row.projectId = project;
      // Without any documents the session keeps no document id, and no number is drawn for it.
      if (!ids.empty()) row.documentId = ids[size_t(random.bounded(int(ids.size())))];
      // Sessions alternate by index: even ones start between 6 and 9 in the morning, odd ones
      // between 19 and 22 in the evening.
      const int hour = i % 2 == 0 ? 6 + int(random.bounded(4)) : 19 + int(random.bounded(4));
      // The hour is chosen in local time, so mornings stay mornings for the writer, and is then
      // converted to UTC for storing.
      row.startTime = DateTime::local(day.year(), day.month(), day.day(), hour, int(random.bounded(60))).toUtc();
      // The draw gives 0 to 74, so a session lasts 15 to 89 minutes, here turned into seconds.
      row.endTime = row.startTime.addSeconds(60 * (15 + random.bounded(75)));
      // Written words run from 80 to 979 and deleted ones from 0 to 79, so the net count is at
      // least 1 and no session counts as a loss.
      row.wordsWritten = 80 + random.bounded(900);
      row.wordsDeleted = random.bounded(80);
      row.netWords = row.wordsWritten - row.wordsDeleted;
      // The row is dated to the end of its session instead of the moment of seeding, so it looks
      // as if it had been recorded back then.
      row.createdAt = row.endTime;
      if (!sessions.insertSession(row)) return seedFail(QStringLiteral("a session could not be stored"));
      ++made;
    }
  }
  QTextStream(stdout) << "sessions=" << made << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// A synced document row with a value its column cannot hold, as a project
// member writing straight through the table API, or another client version,
// could have left it.
int damageCommand(const QString& projectId, const QString& title) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  // Works on the raw connection because the point is to write a value that the typed tables are
  // not meant to produce.
  sql::Database& db = library.db->connection();
  auto rows = db.select("SELECT id FROM documents WHERE project_id = ? AND title = ?",
                        {projectId.toStdString(), title.toStdString()});
  // Neither zero nor several matches will do: with two documents of the same title it would be
  // unclear which one was changed, so nothing is written.
  if (!rows || rows.value().size() != 1) return seedFail(QStringLiteral("no one document of that title to damage"));
  const std::string id = rows.value()[0]["id"].asText();
  // Only updated_at is overwritten, with text that is no date; the rest of the row stays as it
  // was. The id found above limits the change to that one document.
  if (!db.execute("UPDATE documents SET updated_at = 'yesterday-ish' WHERE id = ?", {id})) {
    return seedFail(QStringLiteral("the document could not be damaged"));
  }
  QTextStream(stdout) << "damaged=" << QString::fromStdString(id) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// Stores many plain projects in one go, through the repository and not seedNovelProject, and
// prints nothing on success. Titles count from zero, so a count of 3 gives Manuscript 0, 1 and 2;
// a count of zero or text that is not a number stores none and still returns 0.
int projectsCommand(const QString& count) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  projects::ProjectRepository repository(*library.db);
  for (int i = 0; i < count.toInt(); ++i) {
    if (!repository.createProject("Manuscript " + std::to_string(i), "A story", projects::ProjectType::novel)) {
      return seedFail(QStringLiteral("a project could not be stored"));
    }
  }
  sync::SyncService::resetForTesting();
  return 0;
}

}  // namespace seedtool
