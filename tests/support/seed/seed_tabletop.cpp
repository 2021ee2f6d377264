/*
 * Fills a library with linked sample data: tabletop modules and a novel, a cast with places and
 * organizations, or a compendium with a chapter that refers to it. Each command opens the library,
 * stores its rows one by one and stops at the first failure it reports, leaving the rows stored
 * before it in place. Records refer to each other through fixed seed- ids or through ids returned
 * by earlier calls, so the order of creation and the order of the tables matter. At the end the
 * commands print what a caller needs to find the data, such as generated project ids.
 */
#include "support/seed/seed_writers.h"

namespace seedtool {

// The quick-insert runs' projects: a tabletop module and a novel, each with a
// chapter the editor reopens and a small cast.

int tabletopCommand() {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  // The id returned here is used by nearly all the steps below as the owner of chapters,
  // characters, locations and compendium entries, so the project has to exist first.
  const auto tabletopId = seedTabletopProject(library, "The Gilded Vault", "dnd5e", nullptr);
  if (!tabletopId) return seedFail(QStringLiteral("the tabletop project could not be stored"));
  SeedProject novel;
  if (auto error = seedNovelProject(library, "The Ferryman's Daughter", "A river and a debt.", novel))
    return seedFail(*error);
  // The home lists projects as made: the second module comes last, after the novel.
  const auto emptyModule = seedTabletopProject(library, "Starfall Station", "dnd5e", nullptr);
  if (!emptyModule) return seedFail(QStringLiteral("the second tabletop project could not be stored"));
  // Stores a document one level below a given folder. Unlike addChapter further down, it needs a
  // parent and leaves the word and character counts unset. It only reports success or failure; the
  // caller picks the message.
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
      // folderType is optional, so it is compared with an optional holding the name. A folder
      // without a type then simply does not match.
      if (!row.isFolder || row.folderType != std::optional<std::string>("lore")) continue;
      if (!addNote("seed-starfall-note", *emptyModule, row.id, "Docking Notes",
                   Json::array({seedPara("s1", "The station turns; nobody has written the first chapter yet.")})))
        return seedFail(QStringLiteral("the note could not be stored"));
    }
  }
  auto tabletopRoots = database::DocumentOperations(*library.db).getRootDocuments(*tabletopId);
  if (!tabletopRoots) return seedFail(QStringLiteral("the tabletop binder could not be read"));
  // Stays empty when the binder has no manuscript folder, and addChapter then stores the chapter
  // at the top of the binder. If several folders matched, the last one would be kept.
  std::optional<std::string> tabletopFolder;
  for (const auto& row : tabletopRoots.value()) {
    if (row.isFolder && row.folderType == std::optional<std::string>("manuscript")) tabletopFolder = row.id;
  }
  // Shared by addChapter, which captures it by reference, and by the folder lookups further down.
  const database::DocumentOperations documents(*library.db);
  // Stores a document under parent, or at the root when parent is empty, and returns whether the
  // insert worked. It is used for the main chapters, for the Lore documents of the edit dialogs
  // and for the qob module.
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
    // Counted from the very string that is stored, so the counts cannot drift from the content
    // when a sample text is changed.
    const ContentCounts counts = editing::calculateContentCounts(content, std::nullopt);
    row.wordCount = std::int64_t{counts.words};
    row.characterCount = std::int64_t{counts.characters};
    row.sortOrder = 0;
    // The depth has to follow the parent: 1 inside a folder, 0 at the root. All these documents
    // have sort order 0, so siblings added this way are not ranked by it.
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
  // The block names seed-npc1 before that character exists; he is created further down as the
  // first name of the seed-npc group. Moving Brannoc from the front of that list would link the
  // block to someone else.
  const Json vault = Json::array({seedPara("v1", "The vault door stands open and the lamps are cold."),
                                  Json{{"type", "stat_block"},
                                       {"id", "seed-vault-stat"},
                                       {"system", "dnd5e"},
                                       {"fields", brannoc},
                                       {"linkedCharacterId", "seed-npc1"}},
                                  seedPara("v2", "Brannoc waits by the forge with his hammer.")});
  // One document with two level-one headings, so its title, Chapter One, and the chapter headings
  // inside it are separate things. Each heading is followed by one paragraph.
  const Json chapters = Json::array(
      {Json{{"type", "header1"}, {"id", "c1"}, {"text", "Chapter 1"}},
       seedPara("c1p", "The ferry left before dawn, and Nell was on it."),
       Json{{"type", "header1"}, {"id", "c2"}, {"text", "Chapter 2"}},
       seedPara("c2p", "By noon the river had turned the colour of slate.")});
  // The second insert runs only if the first worked, and both share one failure message.
  if (!addChapter("seed-vault", *tabletopId, tabletopFolder, "The Vault", vault) ||
      !addChapter("seed-novel-chapter", novel.id, novel.folders["manuscript"], "Chapter One", chapters))
    return seedFail(QStringLiteral("a chapter could not be stored"));

  characters::CharacterRepositoryImpl cast(*library.db);
  locations::LocationRepositoryImpl places(*library.db);
  const struct {
    // Points at the project id instead of copying it, so tabletopId and novel must outlive this
    // table.
    const std::string* project;
    const char* prefix;
    std::vector<const char*> names;
  } people[] = {{&*tabletopId, "seed-npc", {"Brannoc the Smith", "Ysolde Vane", "Captain Harrow"}},
                {&novel.id, "seed-cast", {"Nell Ashby", "Tobias Crane", "The Ferryman"}}};
  for (const auto& group : people) {
    // The count restarts for each group, which gives seed-npc1 to seed-npc3 and seed-cast1 to
    // seed-cast3. The prefix is what keeps the two groups apart.
    int n = 0;
    for (const char* name : group.names) {
      characters::CharacterEntity c;
      c.id = group.prefix + std::to_string(++n);
      c.projectId = *group.project;
      c.name = name;
      // Only the first character of the module gets a stat block. His id is the one the vault's
      // block carries as linkedCharacterId.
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
  // world is filled by this call and read by the loop below, which takes the module ids and names
  // of its characters from it. The call therefore has to come before the chapters are built.
  if (auto error = testing::writeModuleWorld(*library.db, *tabletopId, {},
                                             QDir(applicationSupportDir()).filePath(QStringLiteral("module-images")), world))
    return seedFail(*error);
  // Builds two documents of one heading and 14 pairs of paragraph and block. The chapter number
  // picks the title, is passed on to writeModuleChapter and forms part of every node id, which
  // keeps ids from clashing between the two.
  for (int chapter = 0; chapter < 2; ++chapter) {
    Json nodes = Json::array({Json{{"type", "header1"}, {"id", "mh" + std::to_string(chapter)},
                                   {"text", chapter ? "Into the Deep" : "Arrival"}}});
    for (int n = 0; n < 14; ++n) {
      // Goes round the characters in turn: with three of them, n = 4 picks index 1. The world must
      // hold at least one, since a remainder by zero is undefined. npcModuleIds and npcNames are
      // read at the same index and so have to run in parallel.
      const std::size_t who = static_cast<std::size_t>(n) % world.npcModuleIds.size();
      // Block 3 of chapter 1 has the id m1n3 and the paragraph before it m1n3p.
      const std::string id = "m" + std::to_string(chapter) + "n" + std::to_string(n);
      nodes.push_back(testing::moduleParagraph(id + "p", "waits by the water.", world.npcModuleIds[who], world.npcNames[who]));
      // n selects the block here, while who only selects the character it speaks of, so the two
      // cycles are independent.
      nodes.push_back(testing::moduleBlockNode(n, id, world.npcModuleIds[who], world.npcNames[who]));
    }
    if (auto error = testing::writeModuleChapter(*library.db, *tabletopId, "seed-module-" + std::to_string(chapter),
                                                 chapter ? "Into the Deep" : "Arrival", chapter, nodes))
      return seedFail(*error);
  }
  // Two named items for the block picker, beside the world's entry of each kind.
  const ttrpg::CompendiumLinkService link(*library.db);
  for (const char* name : {"Brass Lantern", "Silver Key"}) {
    // The name is passed twice, as the entry's title and as its name field, so both show the same
    // text.
    if (!link.createFromInlineBlock(ttrpg::CompendiumDocumentType::item, QString::fromUtf8(name), *tabletopId,
                                    editor::BlockFields{{QStringLiteral("name"), QString::fromUtf8(name)}}))
      return seedFail(QStringLiteral("a compendium entry could not be stored"));
  }
  // With TELLWICK_SEED_EDIT_DIALOGS set, one Lore document per edited block kind ("Edit Callout" ...),
  // each block between two paragraphs; the five field-map blocks linked to entries of their own.
  if (!qgetenv("TELLWICK_SEED_EDIT_DIALOGS").isEmpty()) {
    // If no Lore folder is found this stays empty and the edit documents are stored at the root
    // instead.
    std::optional<std::string> lore;
    if (auto roots = documents.getRootDocuments(*tabletopId)) {
      for (const auto& row : roots.value()) {
        if (row.isFolder && row.folderType == std::optional<std::string>("lore")) lore = row.id;
      }
    }
    // Creates a compendium entry from the fields and returns a block node holding the same fields
    // plus the entry's id. The node has no type yet; the loop below adds it. If no entry was made,
    // the node carries no linkedCompendiumId.
    const auto linked = [&](ttrpg::CompendiumDocumentType kind, const char* title, const Json& fields) -> Json {
      Json node = Json::object();
      auto id = link.createFromInlineBlock(kind, QString::fromUtf8(title), *tabletopId, std::nullopt, fields);
      if (id) node["linkedCompendiumId"] = id.value();
      node["fields"] = fields;
      return node;
    };
    using K = ttrpg::CompendiumDocumentType;
    // The first seven blocks carry their type and texts directly in the node. The last five come
    // from linked, with their texts under fields, where lists such as tasks and ingredients are
    // JSON written as text. Building this table already creates the five compendium entries,
    // before any document is stored.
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
    // Runs in parallel with blocks: an empty text means the block already has its type, otherwise
    // the type is taken from here. Index 7 is Ability and gives ability. A block added or moved
    // above needs the same change here, or the types would slip by one.
    const char* types[] = {"", "", "", "", "", "", "", "ability", "affiliation", "quest", "item", "recipe"};
    int n = 0;
    for (const auto& [name, given] : blocks) {
      // blocks is constant, so the node is copied before the type, id and collapsed state are
      // added.
      Json block = given;
      if (types[n][0]) block["type"] = types[n];
      block["id"] = "seed-edit-block-" + std::to_string(n);
      block["isCollapsed"] = false;
      const std::string title = std::string("Edit ") + name;
      // Block 0 is stored as seed-edit-0 with the node ids ea0, seed-edit-block-0 and eb0. The
      // number keeps both document and node ids unique across the set.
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
  // The same search as for the first module. An empty result puts the chapter at the root with
  // depth 0.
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

  // The store is loaded and handed to NavigationMemory before the first save, since save has no
  // store argument of its own.
  auto preferences = std::make_shared<JsonFilePreferenceStore>(configDir());
  if (!preferences->load()) return seedFail(QStringLiteral("the preferences could not be read"));
  NavigationMemory::init(preferences);
  // One place is remembered per project, keyed by the project id, so the four saves do not replace
  // each other. Each document id has to match one inserted above.
  NavigationMemory::save(QString::fromStdString(*qobModule), QString::fromLatin1(NavigationMemory::editor),
                         QStringLiteral("seed-qob-chapter"));
  NavigationMemory::save(QString::fromStdString(*tabletopId), QString::fromLatin1(NavigationMemory::editor),
                         QStringLiteral("seed-vault"));
  NavigationMemory::save(QString::fromStdString(novel.id), QString::fromLatin1(NavigationMemory::editor),
                         QStringLiteral("seed-novel-chapter"));
  NavigationMemory::save(QString::fromStdString(*emptyModule), QString::fromLatin1(NavigationMemory::editor),
                         QStringLiteral("seed-starfall-note"));
  // Project ids come back from the seeding calls and are read from variables; document and block
  // ids are fixed above and repeated here as text, so renaming one means changing both places.
  QTextStream out(stdout);
  out << "project=" << QString::fromStdString(*tabletopId) << '\n' << "chapter=seed-vault\n"
      << "novel=" << QString::fromStdString(novel.id) << '\n' << "novel_chapter=seed-novel-chapter\n"
      << "module_empty=" << QString::fromStdString(*emptyModule) << '\n'
      << "qob=" << QString::fromStdString(*qobModule) << '\n' << "qob_chapter=seed-qob-chapter\n"
      << "stat_block=seed-vault-stat\n";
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
  // The project is not created here: the caller passes the id of one, and all the rows below are
  // attached to it.
  const std::string project = projectId.toStdString();
  characters::CharacterRepositoryImpl cast(*library.db);
  characters::RelationshipRepositoryImpl ties(*library.db);
  locations::LocationRepositoryImpl places(*library.db);
  organizations::OrganizationRepositoryImpl groups(*library.db);
  // One moment shared by the characters, relationships, locations and organizations below, so none
  // of them is newer than another by its timestamps.
  const DateTime now = DateTime::now();
  using Role = characters::CharacterRole;
  const struct {
    const char* name;
    Role role;
    // Null and empty differ: Ilse Marr has no occupation at all, while Wren has one that is an
    // empty text.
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
  // Filled in the order of people, so ids[i] is the id of people[i]. The relationships, the
  // organizations and Mara's later update rely on those positions; a person inserted in the middle
  // would shift them all.
  std::vector<std::string> ids;
  int n = 0;
  for (const auto& person : people) {
    characters::CharacterEntity c;
    // The counter is raised after use, so the first id is seed-character-0 and the number equals
    // the index in people.
    c.id = "seed-character-" + std::to_string(n++);
    c.projectId = project;
    c.name = person.name;
    c.role = person.role;
    // Tests the pointer, not the text, which is what lets Wren's empty occupation through.
    if (person.occupation) c.occupation = std::string(person.occupation);
    c.createdAt = c.updatedAt = now;
    if (c.name == "Mara Vey") {
      const QString folder = documentsDir() + QStringLiteral("/avatars");
      // mkpath also creates missing parent folders and succeeds when the folder is already there,
      // so a repeated run is no problem for this step.
      QDir().mkpath(folder);
      const QString file = folder + QLatin1Char('/') + QString::fromStdString(c.id) + QStringLiteral("_1.png");
      // A new QImage has undefined pixels; the gradient fill below covers the whole picture before
      // the figure is drawn.
      QImage face(256, 256, QImage::Format_RGB32);
      QPainter painter(&face);
      QLinearGradient sky(0, 0, 0, 256);
      sky.setColorAt(0, QColor(0x3B, 0x5B, 0x8C));
      sky.setColorAt(1, QColor(0xE8, 0xB0, 0x6A));
      painter.fillRect(face.rect(), sky);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0x2A, 0x22, 0x1E));
      // The head is centred: it starts at 88 and is 80 wide, so its middle is at 128, half of 256.
      painter.drawEllipse(QRectF(88, 52, 80, 92));
      // The shoulders reach down to 290 and are cut off by the lower edge at 256, which hides
      // their bottom corners.
      painter.drawRoundedRect(QRectF(52, 150, 152, 140), 60, 60);
      // Painting is ended before the picture is saved, so all drawing is finished and the image is
      // no longer held by the painter.
      painter.end();
      if (!face.save(file)) return seedFail(QStringLiteral("the avatar could not be written"));
      // The path is set only after the file was written, so the character does not name a picture
      // that failed to save.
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
    // Positions in people, not ids. The entry {7, 2, custom, true, 2, "Owes a debt"} ties Captain
    // Hale to The Grey Warden in both directions.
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
    // Named initializers must follow the order in which the struct declares its fields, so a new
    // one cannot be added just anywhere.
    characters::RelationshipEntity r{.id = "seed-relationship-" + std::to_string(n++), .projectId = project,
                                     .sourceCharacterId = ids[static_cast<std::size_t>(link.from)],
                                     .targetCharacterId = ids[static_cast<std::size_t>(link.to)], .type = link.type,
                                     .isBidirectional = link.bidirectional, .strength = link.strength,
                                     .createdAt = now, .updatedAt = now};
    // Only the custom relationship has a label; for the others the field is left unset.
    if (link.label) r.customLabel = std::string(link.label);
    if (!ties.createRelationship(r)) return seedFail(QStringLiteral("a relationship could not be stored"));
  }
  // A dozen places of several types; the lighthouse has three pictures in
  // the data folder, connections, scenes, tags and two linked boards.
  const QString pictures = applicationSupportDir() + QStringLiteral("/location_images");
  QDir().mkpath(pictures);
  std::vector<std::string> images;
  // Draws three pictures that can be told apart: the tower's left edge moves from 280 to 310 to
  // 340, and the upper sky's hue goes from 200 to 240 to 280. A hue must stay below 360, which
  // limits how far i may grow.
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
    // The tower starts at 120 and is 180 high, so it ends at 300, exactly where the ground begins.
    painter.drawRect(QRectF(280 + i * 30, 120, 50, 180));
    painter.end();
    const QString file = pictures + QStringLiteral("/lighthouse_%1.png").arg(i);
    if (!picture.save(file)) return seedFail(QStringLiteral("a location picture could not be written"));
    // Kept in drawing order, since the lighthouse picks its primary picture by index.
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
    // The number is the position in placesToSeed. The lighthouse must stay first, because the
    // details below, the boards and the Tidewatch's headquarters all use seed-location-0.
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
      // The second picture is the primary one, so code that just took the first in the list would
      // show a different picture.
      l.primaryImagePath = images[1];
      // These are The Keeper's Room, Gull Rocks and Port Alder. They are created later in this
      // same loop, so at this moment the ids name rows that are not there yet.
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
    // The board is tested before its id is used. A failed board and a failed link give the same
    // message.
    if (!board || !boards.createLink(board->id, "seed-location-0", "location", project))
      return seedFail(QStringLiteral("a board could not be linked"));
    // Kept so that Mara can be linked to the same boards once her record has been updated.
    boardIds.push_back(board->id);
  }
  // Mara's Links tab: a stat block, her own relationships list, custom
  // fields, notes, tags and both boards. Her two variants join the cast
  // only when asked for, so the hub and the map keep their cast.
  {
    // Mara is read back and changed as a whole record, so the avatar, age and backstory stored
    // earlier are still in it when it goes to updateCharacter. The outer test covers a failed
    // read, the inner one a missing row.
    auto stored = cast.getCharacter(ids[0]);
    if (!stored || !stored.value()) return seedFail(QStringLiteral("Mara could not be read back"));
    characters::CharacterEntity mara = *stored.value();
    // A braced list of pairs that each begin with a text becomes a JSON object, not an array. This
    // block differs in shape from Brannoc's: the rating is under cr instead of challenge, and
    // traits is present but empty.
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
    // Builds one entry of Mara's own list. A missing description becomes JSON null; the pointer is
    // tested first because building a text from a null pointer is not allowed.
    const auto local = [](const char* id, const char* name, const char* type, const char* description) {
      return Json{{"id", id},
                  {"characterName", name},
                  {"type", type},
                  {"description", description ? Json(description) : Json(nullptr)}};
    };
    // Three kinds of data share this one map: the stat block, the private relationship list and
    // three free fields with plain text values. The list names people by characterName instead of
    // by id, and it is separate from the relationships stored through ties above.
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
    // Off when the variable is unset or empty. This part needs Mara's final record, since it
    // copies her id, name and backstory.
    if (!qgetenv("TELLWICK_SEED_VARIANTS").isEmpty()) {
      int v = 0;
      for (const char* name : {"Mara Vey, storm night", "Young Mara"}) {
        characters::CharacterEntity variant;
        variant.id = "seed-variant-" + std::to_string(v++);
        variant.projectId = project;
        variant.name = name;
        variant.backstory = mara.backstory;
        // This replaces the whole map, so the stat block has to be added afterwards; the other way
        // round it would be lost.
        variant.customFields = Json{{"parentCharacterId", mara.id}, {"parentCharacterName", mara.name}};
        // v was already raised when the id was made, so 1 means the first variant: Mara Vey, storm
        // night gets the stat block and Young Mara does not.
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
    // Kept as text because it is appended to the id prefix: "0" gives seed-organization-0, The
    // Tidewatch. Parents stand before their children in the table, so they are stored first.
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
    // n was raised when the id was made, so 1 is the first organization, seed-organization-0. Only
    // The Tidewatch gets the full set of details.
    if (n == 1) {
      o.fullName = std::string("The Honourable Company of the Tidewatch");
      o.aliases = {"the Watch", "Lampmen"};
      o.foundingDate = std::string("Year 812");
      o.publicAgenda = std::string("Keep every lamp lit and every wreck reported.");
      // The ally, Harbour Watch, is stored two rounds later, so this id is written before its row
      // exists. Harbour Watch is also one of the two children.
      o.alliedOrganizationIds = {"seed-organization-3"};
      // The first rival is the Brotherhood of the Grey Sail. No organization here gets the second
      // id, so it stays a reference without a target.
      o.rivalOrganizationIds = {"seed-organization-1", "seed-organization-deleted"};
      // The first leader is Mara; the second id belongs to none of the characters made here. The
      // members below are Tomas Reed and Oren Blackwood.
      o.leaderIds = {ids[0], "5d8e2b7a-41c3-4f0e-9a6d-2c1b7e9f3a40"};
      o.memberIds = {ids[1], ids[4]};
      o.headquarterIds = {"seed-location-0"};
    }
    o.createdAt = o.updatedAt = now;
    if (!groups.createOrganization(o)) return seedFail(QStringLiteral("an organization could not be stored"));
  }
  QTextStream out(stdout);
  // Counts the people table only, which gives 12. Variants are not added to ids, so the number is
  // the same with and without them.
  out << "characters=" << ids.size() << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// Seeds a tabletop project with one compendium entry for each kind in the table, a second project
// without entries, a chapter whose blocks link to three entries, and a faction document with its
// organization. Entries are created first and their generated ids kept by kind, because the
// encounter's treasure and the chapter's blocks need them. Each entry's id is printed as it is
// made, the project and document ids at the end.
int compendiumCommand() {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  // The last argument is the same text that createEntry receives below. The second project gets
  // none and stays without entries.
  const auto projectId = seedTabletopProject(library, "The Sunken Crypt", "qob", "sunken-crypt");
  const auto emptyId = seedTabletopProject(library, "Starfall Station", "dnd5e", nullptr);
  if (!projectId || !emptyId) return seedFail(QStringLiteral("the tabletop projects could not be stored"));
  const ttrpg::CompendiumLinkService link(*library.db);
  using ttrpg::CompendiumDocumentType;
  const struct {
    // Also the key under which the new id is kept, so a kind may appear only once here; a second
    // entry of that kind would replace the first one's id.
    CompendiumDocumentType kind;
    const char* name;
    // Values are plain texts. Lists and maps are therefore written as JSON inside a text, as in
    // the pendant's properties or the ability's level values.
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
  // The entries above mention these ids as text, for example source_npc in the quest and npc_ref
  // in the shop. Nothing ties the two together but the spelling, so an id changed here has to be
  // changed there as well.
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
  // Maps each kind to its generated document id. It has to be filled before blockOf is used, since
  // looking up a missing kind would add an empty id.
  std::map<CompendiumDocumentType, std::string> made;
  for (const auto& e : entries) {
    // Done in two steps: the entry is created with its name and then, because syncing needs the
    // id, filled with its fields.
    auto id = link.createEntry(e.kind, QString::fromUtf8(e.name), *projectId, QStringLiteral("sunken-crypt"));
    if (!id) return seedFail(QStringLiteral("a compendium entry could not be stored"));
    link.syncToCompendium(id.value(), e.fields);
    made[e.kind] = id.value();
    out << QString::fromUtf8(ttrpg::compendiumTypeEntityType(e.kind)) << '=' << QString::fromStdString(id.value()) << '\n';
  }

  // The encounter's treasure: the pendant by its entity id.
  const database::DocumentOperations entryRows(*library.db);
  // The pendant is read from the database again because its entity id is in the stored metadata,
  // not in what createEntry returned. That id is not the document id kept in made.
  if (auto pendant = entryRows.getDocumentById(made[CompendiumDocumentType::item]); pendant && pendant.value()) {
    if (auto meta = ttrpg::compendiumMetadataOf(pendant.value()->metadata)) {
      for (const auto& e : entries) {
        if (e.kind != CompendiumDocumentType::encounter) continue;
        // entries is constant, so the encounter's fields are copied and extended. The sync gets
        // the full set again, seven original fields plus treasure, and not the new one alone.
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
  // The block repeats only two of the entry's many fields; the link, not this copy, leads to the
  // rest.
  item["fields"] = Json{{"name", "Emerald Pendant"}, {"rarity", "rare"}};
  Json quest = blockOf("quest", "seed-quest", CompendiumDocumentType::quest);
  quest["fields"] = Json{{"name", "The Drowned Bell"}};
  Json room = blockOf("room_entry", "seed-room", CompendiumDocumentType::roomEntry);
  // A room keeps its texts directly in the node, while the item and quest above keep theirs under
  // fields. All five keys are set to empty first so that none is missing, then the name is filled
  // in.
  for (const char* key : {"roomName", "readAloud", "description", "monsters", "treasure"}) room[key] = "";
  room["roomName"] = "The Flooded Nave";
  const Json chapter = Json{{"version", 1},
                            {"nodes", Json::array({seedPara("seed-c1", "The party wades into the crypt."), item, quest,
                                                   room, seedPara("seed-c2", "Somewhere below, a bell tolls.")})}};
  const std::string chapterId = "seed-compendium-chapter";
  const std::string factionId = "seed-faction-document";
  // The parent and depth are set together further down, and only if a manuscript folder is found;
  // otherwise both keep their defaults.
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
  // This document is stored before the organization that names it through documentId, so the
  // reference has a target from the start.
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
  // Ties the organization to the existing document; both carry the same title, so a change to one
  // name should be made to the other.
  guild.documentId = factionId;
  guild.name = "The Bellringers' Guild";
  guild.createdAt = guild.updatedAt = DateTime::now();
  if (!groups.createOrganization(guild)) return seedFail(QStringLiteral("the organization could not be stored"));

  // These lines follow the type=id lines already written to the same stream, so a reader should
  // look them up by key and not by position.
  out << "project=" << QString::fromStdString(*projectId) << '\n'
      << "empty_project=" << QString::fromStdString(*emptyId) << '\n'
      << "chapter=" << QString::fromStdString(chapterId) << '\n'
      << "faction=" << QString::fromStdString(factionId) << '\n';
  return 0;
}

}  // namespace seedtool
