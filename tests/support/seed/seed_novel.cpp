/*
 * Builds ready-made projects in the tool's library and prints the ids a test needs to find them.
 * Two commands hand the work to the sample creators, while the third assembles a project from a
 * Markdown manuscript, row by row. That third command stores the documents first, then the tags,
 * bookmarks, share links, characters and events that refer to them by fixed ids starting with
 * "seed-". Environment variables add further material for particular screens. Each step stops the
 * run at its first failure, and the key=id lines are printed at the end of a successful run.
 */
#include "support/seed/seed_writers.h"

namespace seedtool {

// Opens the library and the preferences before the sample is created, since the creator takes
// both. The project id is printed as one "project=" line only when creation succeeds; otherwise
// the creator's own message is passed to seedFail.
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

// Same order as writingCommand: library, preferences, sample, then one "project=" line. An unknown
// key is not rejected here; it goes on to the system sample creator, whose error is reported.
int systemSampleCommand(const QString& key, const QString& userId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto preferences = std::make_shared<JsonFilePreferenceStore>(configDir());
  if (!preferences->load()) return seedFail(QStringLiteral("the preferences could not be read"));
  // The key "qob_full" selects a creator that takes no key; any other key is passed through. For
  // both branches to fit one conditional expression, the two creators' results must have a common
  // type.
  auto seeded = key == QLatin1String("qob_full")
                    ? samples::createYmraTestProject(*library.db, preferences, userId)
                    : samples::createSystemTestProject(*library.db, preferences, key, userId);
  if (!seeded) return seedFail(seeded.error().message);
  QTextStream(stdout) << "project=" << QString::fromStdString(seeded.value().projectId) << '\n';
  return 0;
}

// Seeds the full project from the manuscript and makes the document whose key is `open` the one to
// reopen. Keys are "chapter1", "chapter2" and so on, "screenplay" and "tabletop", without the
// "seed-" that their row ids carry. Rows are written step by step with no transaction around them
// here, so a failure half-way returns with the earlier steps already done.
int seedCommand(const QString& manuscriptPath, const QString& open) {
  QFile manuscript(manuscriptPath);
  if (!manuscript.open(QIODevice::ReadOnly)) return seedFail(QStringLiteral("cannot read ") + manuscriptPath);
  // TELLWICK_SEED_CHAPTERS: how many of the manuscript's chapters (default 3).
  const int chapterCount = qEnvironmentVariableIntValue("TELLWICK_SEED_CHAPTERS");
  // An unset or non-numeric variable reads as 0, so zero, negative and unreadable values all fall
  // back to 3. The manuscript and the tabletop fixture are both checked before the library is
  // opened, so a bad input fails before a project is made.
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
  // The parent of the chapters, the script, the module, the reading copy and the part folder. The
  // outliner's scenes do not use it; they hang one level deeper, under the part.
  const std::optional<std::string> manuscriptFolder = seeded.folders["manuscript"];

  // Pairs of key and row id in the order stored, chapters first. The outliner plan reads it by
  // position, the check of `open` looks up its keys, and the end of the command prints it, so the
  // order of the add calls matters.
  std::vector<std::pair<std::string, std::string>> made;
  // Stores one document at depth 1 and records it in `made` only after the insert succeeds. The id
  // is the key with "seed-" in front: "chapter2" becomes "seed-chapter2", the form that the tag,
  // bookmark, card and timeline rows below spell out by hand.
  auto add = [&](const std::string& key, const QString& title, const std::string& content,
                 const std::optional<Json>& metadata, std::int64_t order) -> bool {
    database::DocumentsTableCompanion row;
    row.id = "seed-" + key;
    row.projectId = projectId;
    row.parentId = *manuscriptFolder;
    row.title = title.toStdString();
    row.content = content;
    // The script and the tabletop module go through here as well, so they are stored as chapters
    // too; the script differs in its layout preset metadata.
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
    // Only the first chapter is marked, and this happens before the insert so that the stored text
    // and its counts include the marks.
    if (order == 0) content = seedMarkChapter(content);
    // Kept because the tracked changes further down are made against the same content the row was
    // stored with. It stays empty when the manuscript has a single chapter.
    if (order == 1) secondChapter = content;
    if (!add("chapter" + std::to_string(order + 1), title, content, std::nullopt, order))
      return seedFail(QStringLiteral("a chapter could not be stored"));
    ++order;
  }
  // The left side of || finishes before the right starts, so the two increments are well ordered:
  // after three chapters (0, 1, 2) the script takes 3 and the module 4. If the script fails, the
  // module is not tried.
  if (!add("screenplay", QStringLiteral("The Lighthouse (script)"), seedScreenplay(),
           Json{{"layoutPresetId", "screenplay"}}, order++) ||
      !add("tabletop", QStringLiteral("The Sunken Keep"), tabletop, std::nullopt, order++))
    return seedFail(QStringLiteral("a document could not be stored"));

  // A document the split view's second pane shows read-only (a beat), with a link to tap.
  if (!qgetenv("TELLWICK_SEED_READER").isEmpty()) {
    // This row is not added to `made`, so its id is not printed and it cannot be named in `open`.
    // It takes the next sort order, after the module.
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
    // The title is null and the word count 0 because these entries plan documents that already
    // exist: the loop below reads neither field. Only status, label, target, synopsis and point of
    // view are applied.
    const Planned chapters[] = {
        {nullptr, "final", "green", 0, 3000, "Mara", "Mara leaves the harbour town before dawn."},
        {nullptr, "revised", "blue", 0, 2500, "Ian", "The road splits at the old mill; Ian takes the ferry."},
        {nullptr, "revised", "red", 0, 4000, "Mara", "A storm keeps them at the inn, and a stranger knows her name."},
    };
    // Both bounds are needed, since the plan and `made` have separate lengths. Entry i of the plan
    // goes to entry i of `made`, which works because the chapters were added first.
    for (std::size_t i = 0; i < std::size(chapters) && i < made.size(); ++i) {
      database::DocumentsTableCompanion change;
      change.status = std::string(chapters[i].status);
      change.colorLabel = std::string(chapters[i].label);
      change.targetWordCount = chapters[i].target;
      change.synopsis = std::string(chapters[i].synopsis);
      change.metadata = dumpJson(Json{{"pov", chapters[i].pov}});
      if (!documents.updateDocument(made[i].second, change)) return seedFail(QStringLiteral("a chapter could not be planned"));
    }
    // The part must be stored before its scenes, which name it as their parent. It sits at depth 1
    // beside the chapters, and the scenes at depth 2.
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
    // The numbers cover different kinds of progress: 1840 of 2000 words is 92 percent, 2210 of
    // 2000 is past the target at about 110 percent, and the last scene has neither words nor a
    // target. These rows have no content, so the counts are given rather than calculated.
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
      // An empty synopsis or point of view leaves the field unset instead of storing an empty
      // string. "What the Tide Left" therefore gets no metadata and "Landfall" no synopsis.
      if (*scene.synopsis) row.synopsis = std::string(scene.synopsis);
      if (*scene.pov) row.metadata = dumpJson(Json{{"pov", scene.pov}});
      // Scenes count from 0 within their part, apart from `order`, which numbers the manuscript
      // folder's rows. The id was built from the same counter plus one, so the increment has to
      // come after it: order 0 is "seed-scene1".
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
    // Runs after the outliner's plan, so with both variables set these values win: the first
    // chapter goes from final and green to draft and red. Targets and metadata are not touched
    // here.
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
  // The position of each tag matters: the links below refer to tags by index, and the first
  // collection takes index 0 as "Draft". Add new tags at the end, or renumber the links.
  const std::pair<const char*, const char*> seedTags[] = {
      {"Draft", "#E53935"}, {"Revise", "#FB8C00"}, {"Subplot", "#43A047"}, {"Research", "#1E88E5"}, {"Final", "#8E24AA"}};
  std::vector<std::string> tagIds;
  for (const auto& [name, color] : seedTags) {
    auto tag = tagRepo.createTag(name, std::string(color), projectId);
    if (!tag) return seedFail(QStringLiteral("a tag could not be stored"));
    tagIds.push_back(tag.value().id);
  }
  // Each number is an index into the tags above, so the first chapter carries Draft, Subplot and
  // Research. Several tags on one document and one tag on several documents both occur.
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
  // Tag and status are separate criteria: the tag comes from the row just created, by its id,
  // while the status is the document's own field.
  draftTagged.tagIds.insert(tagIds[0]);
  draftTagged.statuses.insert(binder::DocumentStatus::draft);
  collections::FilterCriteria lighthouse;
  lighthouse.textSearch = "lighthouse";
  // The script is stored as a chapter, so this type filter does not rule it out; the reading copy,
  // a beat, and the outliner's scenes are ruled out.
  lighthouse.documentTypes.insert(binder::DocumentType::chapter);
  if (!collectionRepo.createCollection(projectId, "Tagged drafts", draftTagged) ||
      !collectionRepo.createCollection(projectId, "The lighthouse", lighthouse))
    return seedFail(QStringLiteral("a collection could not be stored"));

  // What the quick switcher lists beside the documents, only when asked: the application gives each
  // character and location a binder twin, which would move the rows other checks click.
  if (qEnvironmentVariableIsSet("TELLWICK_SEED_SWITCHER")) {
    // Tested for being set, not for having a value, so an empty variable also turns this branch
    // on, unlike the other switches in this command.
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
    // Restarted so that locations number from 1 again. The prefixes differ, so "seed-character1"
    // and "seed-location1" do not clash.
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
  // Source, target, label. The first chapter has two links going out and one coming in, and both
  // labelled and unlabelled links occur. As with the tags, a link to a chapter that a short
  // manuscript lacks is passed over, while any other error ends the run.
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
  // The clock passed in sets this link's time back by 60 seconds, which keeps the order of the two
  // links definite. Both clocks read the one stored shareTime, so the gap does not depend on how
  // fast the calls run.
  auto revokedShare =
      collaboration::ShareRepository(*library.db, [&] { return shareTime.addSeconds(-60); })
          .createLink(projectId, std::nullopt, collaboration::SharePermission::readOnly, std::nullopt);
  collaboration::ShareRepository shares(*library.db, [&] { return shareTime; });
  // 2592000 seconds is 30 days of 86400 seconds, counted from the same instant as the link's own
  // clock.
  auto chapterShare = shares.createLink(projectId, std::string("seed-chapter1"),
                                        collaboration::SharePermission::readComment, shareTime.addSeconds(2592000));
  // The order of the tests matters: the revoked link's value is read only once both creations are
  // known to have succeeded.
  if (!revokedShare || !chapterShare || !shares.revokeLink(revokedShare.value().id))
    return seedFail(QStringLiteral("a share link could not be stored"));
  // Reviewers' tracked changes in the second chapter.
  if (!secondChapter.empty()) {
    if (auto error = seedTrackedChanges(*library.db, projectId, "seed-chapter2", secondChapter)) return seedFail(*error);
  }
  const DateTime now = DateTime::nowUtc();
  // Stored ahead of the relationships, the inn and the timeline event, which all use these ids.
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
  // Ids count from 1, so the friendship is "seed-tie-1" and the rivalry "seed-tie-2". Only the
  // rivalry has a custom label; the other passes on an empty optional.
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
  // Ties the first chapter and Mara to one place, so both must exist by now; the event below then
  // refers to the inn by its id.
  locations::LocationEntity inn;
  inn.id = "seed-inn";
  inn.projectId = projectId;
  inn.name = "The Lantern Inn";
  inn.sceneIds = {"seed-chapter1"};
  inn.characterIds = {"seed-mara"};
  inn.createdAt = inn.updatedAt = now;
  if (!library.db->locations().insert(locations::LocationModel::fromEntity(inn).toCompanion()))
    return seedFail(QStringLiteral("the location could not be stored"));
  // Comes last among the planning rows because it names a character, a location and a document,
  // all stored above.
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
  // From here on `open` is known to be a key in `made`. The research items are appended later, so
  // their keys are not accepted as the document to open.
  auto preferences = std::make_shared<JsonFilePreferenceStore>(configDir());
  if (!preferences->load()) return seedFail(QStringLiteral("the preferences could not be read"));
  // A tabletop system named: the project takes that system's module design, preview on, as a new
  // tabletop project does.
  if (const QByteArray system = qgetenv("TELLWICK_SEED_DESIGN"); !system.isEmpty()) {
    workspace::DesignThemeRepository themes(*preferences);
    if (!projects::applyAutoTheme(themes, *preferences, projectId, system.toStdString()))
      return seedFail(QStringLiteral("the design theme could not be stored"));
  }
  // The outliner shows the progress bars too.
  if (!qgetenv("TELLWICK_SEED_OUTLINER").isEmpty()) {
    // Starts from the default columns and adds one, so the usual columns stay visible. The choice
    // is saved under this project's id.
    auto columns = plotting::OutlinerColumnConfig::defaults();
    columns.visibleColumns.emplace_back("progress");
    if (!plotting::OutlinerColumnPreferences(preferences).save(projectId, columns))
      return seedFail(QStringLiteral("the outliner's columns could not be stored"));
  }
  // The scratchpad's character, location and scene blocks; its first-run tip counts as seen.
  scratchpad::ScratchpadRepository scratchpads(*library.db, *preferences);
  // Blank lines separate the blocks, and each block starts with its kind and a colon. The scene's
  // description is broken across two lines, so it also covers text that runs on past a line end.
  const std::string notes =
      "Ideas for act two\n\nCharacter: Elena Vasquez\nRetired detective, mid-50s\nTags: protagonist, detective\n\n"
      "Location: Harborview Cottage\nA weathered cottage on the cliffs\nRegion: Cliffside District\n\n"
      "Scene: The Discovery\nElena finds a locked box washed\nashore during a morning walk.\n\n";
  if (!scratchpads.saveContent(projectId, notes)) return seedFail(QStringLiteral("the scratchpad could not be stored"));
  scratchpads.markTipShown(projectId);
  // The memory is given its preference store before the save that follows, which passes no store
  // of its own.
  NavigationMemory::init(preferences);
  // Builds the row id the same way as the add helper: "chapter2" gives "seed-chapter2".
  NavigationMemory::save(QString::fromStdString(projectId), QString::fromLatin1(NavigationMemory::editor),
                         QStringLiteral("seed-") + open);

  // The research viewers' items, with TELLWICK_SEED_RESEARCH set: a painted picture, a three-page PDF
  // and a Markdown note, imported into the Research folder as the binder imports them.
  if (!qgetenv("TELLWICK_SEED_RESEARCH").isEmpty()) {
    // Looked up with find so that a missing folder is reported, not created as an empty entry. The
    // iterator is used again for every import below.
    const auto folder = seeded.folders.find("Research");
    if (folder == seeded.folders.end()) return seedFail(QStringLiteral("the project has no Research folder"));
    // The directory and its files are deleted when this block ends, so the imports have to run
    // inside it.
    QTemporaryDir scratch;
    QImage picture(900, 600, QImage::Format_RGB32);
    {
      // The inner scope ends the painter before the picture is saved; an image should not be
      // written out while a painter is still active on it.
      QPainter painter(&picture);
      QLinearGradient sky(0, 0, 0, 600);
      sky.setColorAt(0, QColor(0x8f, 0xb8, 0xde));
      sky.setColorAt(1, QColor(0xf3, 0xd9, 0xb1));
      painter.fillRect(picture.rect(), sky);
      painter.setBrush(QColor(0x3b, 0x5e, 0x4a));
      painter.setPen(Qt::NoPen);
      // The centre lies below the 600-pixel picture: 720 less the radius of 300 puts the top at
      // 420, so only a hill shows. The second one peaks at 460.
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
      // Declared after the writer, so it is destroyed first and ends the drawing while the writer
      // still exists. Both are gone at the closing brace, which leaves a finished PDF for the
      // import.
      QPainter painter(&writer);
      for (int page = 1; page <= 3; ++page) {
        // The writer begins with a page of its own, so a new one is asked for only before pages 2
        // and 3.
        if (page > 1) writer.newPage();
        painter.fillRect(QRect(600, 600, 7000, 500), QColor(0x1e, 0x5a, 0x8a));
        // Multiplying by the page number makes the pages differ: bar 5 starts at 2185 on page 1
        // and at 2555 on page 3. The remainder keeps the shift under 900; it first wraps at bar 9
        // of page 3, where 999 becomes 99.
        for (int bar = 0; bar < 12; ++bar)
          painter.fillRect(QRect(600 + bar * 580, 2000 + (bar * page * 37) % 900, 420, 4000), QColor(0x6f, 0x9f, 0xc8));
      }
    }
    const QString notesPath = scratch.filePath(QStringLiteral("lamplighters.md"));
    {
      // The file closes at the end of this scope, which flushes the text before the import reads
      // it.
      QFile notes(notesPath);
      if (!notes.open(QIODevice::WriteOnly)) return seedFail(QStringLiteral("the research note could not be written"));
      notes.write("# The lamplighters' guild\n\n*Founded* after the great storm.\n\n- Oil from the north\n- Wicks of flax\n");
    }
    auto storage = std::make_shared<research::ResearchFileStorage>();
    // The repository wants a shared pointer, but the library keeps ownership of the database. The
    // empty deleter prevents a second delete, and the repository must not outlive the library.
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
    // Unlike the documents above, these ids come from the repository and cannot be predicted, so a
    // test has to take them from the printed lines, such as "research_pdf=".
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
    // Uses the title and Markdown from the conversion, and the same address that was given to it.
    auto clipped = repository.importWebPage(clip->markdown, folder->second, projectId, clipAddress, clip->title);
    if (!clipped) return seedFail(QStringLiteral("the clipped page could not be stored: ") + clipped.error());
    made.emplace_back("research_web-clip", clipped.value().id);
  }

  QTextStream out(stdout);
  // Nothing is written to this stream before every step has succeeded, so a caller that finds
  // these lines has a complete project. The share tokens are printed because they are generated
  // during the run.
  out << "project=" << QString::fromStdString(projectId) << '\n';
  for (const auto& [key, id] : made) out << QString::fromStdString(key) << '=' << QString::fromStdString(id) << '\n';
  out << "share_comment=" << QString::fromStdString(chapterShare.value().token) << '\n';
  out << "share_revoked=" << QString::fromStdString(revokedShare.value().token) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

}  // namespace seedtool
