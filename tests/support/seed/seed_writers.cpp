/*
 * Builds sample content for a writing app: text and JSON documents made in memory, and projects,
 * boards and tracked changes stored through repositories. The content builders need no database.
 * The storing functions do, so seedOpen must succeed first, because it fills the library.db that
 * the project functions dereference. A project's id then feeds the board and tracked change
 * writers, which file their rows under it. Most storing functions return an error message on
 * failure and nullopt on success, but seedTabletopProject returns the new id and uses nullopt for
 * failure.
 */
#include "support/seed/seed_writers.h"

namespace seedtool {

// Returns 1 so that a caller can print the message and hand back a failing exit status in a single
// statement.
int seedFail(const QString& message) {
  QTextStream(stderr) << "tellwick_seed: " << message << '\n';
  return 1;
}

// Splits on lines starting with "# ", so deeper headings such as "## " stay in the body. Text
// before the first heading is dropped. The heading that would open chapter count + 1 ends the
// scan, and a count of 0 gives an empty list.
std::vector<std::pair<QString, QString>> seedChapters(const QString& markdown, int count) {
  std::vector<std::pair<QString, QString>> chapters;
  for (const QString& line : markdown.split(u'\n')) {
    if (line.startsWith(QLatin1String("# "))) {
      if (static_cast<int>(chapters.size()) == count) break;
      chapters.emplace_back(line.mid(2).trimmed(), QString());
    }
    // The heading line is stored in the body as well as in the title. Splitting "# A\nx\n" yields
    // a last empty piece, so a chapter that runs to the end of such input gains one extra newline.
    if (!chapters.empty()) chapters.back().second += line + u'\n';
  }
  return chapters;
}

// A null kind leaves exportBlockType out altogether instead of storing a null. The text is a bare
// string, one of the two forms that seedMarkChapter and seedTrackedChanges accept.
Json seedPara(const char* id, const char* text, const char* kind) {
  Json node{{"type", "paragraph"}, {"id", id}, {"text", text}};
  if (kind) node["exportBlockType"] = kind;
  return node;
}

// Adds two spans to the first paragraph that has at least three spaces, then stops. Content that
// does not parse or has no nodes array comes back unchanged.
std::string seedMarkChapter(const std::string& content) {
  auto parsed = parseJson(std::string_view(content));
  if (!parsed) return content;
  Json json = parsed.value();
  if (!json.is_object() || !json.contains("nodes") || !json["nodes"].is_array()) return content;
  for (Json& node : json["nodes"]) {
    if (node.value("type", std::string()) != "paragraph") continue;
    Json& text = node["text"];
    // Spans need the object form, so a bare string is wrapped first. This happens before the
    // length test, so short paragraphs passed over on the way are converted too.
    if (text.is_string()) text = Json{{"text", text.get<std::string>()}, {"spans", Json::array()}};
    const std::string plain = text.value("text", std::string());
    const std::size_t first = plain.find(' ');
    // Each search passes npos along. Without that guard npos + 1 would wrap to 0 and the search
    // would start again from the beginning of the text.
    const std::size_t second = first == std::string::npos ? first : plain.find(' ', first + 1);
    const std::size_t third = second == std::string::npos ? second : plain.find(' ', second + 1);
    if (third == std::string::npos) continue;
    auto span = [](std::size_t start, std::size_t end, Json attribution) {
      return Json{{"start", start}, {"end", end}, {"attribution", std::move(attribution)}};
    };
    // Span ends are inclusive. In "The old ferry ran" the spaces lie at 3, 7 and 13, so the first
    // span is 0 to 2 ("The") and the second 4 to 12 ("old ferry").
    text["spans"].push_back(span(0, first - 1, Json{{"type", "entity_ref"}, {"entityType", "character"}, {"entityId", "ferrywoman"}}));
    text["spans"].push_back(
        span(first + 1, third - 1, Json{{"type", "annotation"}, {"colorKey", "green"}, {"annotationGroupId", "seed"}}));
    break;
  }
  return dumpJson(json);
}

// Stores three pending changes against the first paragraph with enough words. The document itself
// is not rewritten: each row only points into the text by node id, offset and length. Row ids are
// fixed, so a database can take this set only once. A failed insert returns at once and does not
// take back earlier rows.
std::optional<QString> seedTrackedChanges(database::AppDatabase& db, const std::string& projectId,
                                          const std::string& documentId, const std::string& content) {
  auto parsed = parseJson(std::string_view(content));
  if (!parsed || !parsed.value().contains("nodes")) return QStringLiteral("the chapter for tracked changes is unreadable");
  for (const Json& node : parsed.value()["nodes"]) {
    if (node.value("type", std::string()) != "paragraph" || !node.contains("text")) continue;
    const Json& text = node["text"];
    const QString plain = QString::fromStdString(text.is_string() ? text.get<std::string>() : text.value("text", std::string()));
    // "The old ferry" gives (0,4), (4,4) and (8,5): the last word has no space to include. Offsets
    // count QString's UTF-16 units, not bytes.
    std::vector<std::pair<int, int>> words;  // start and length, the space after included
    for (int at = 0; at < plain.size();) {
      const int space = plain.indexOf(u' ', at);
      const int end = space < 0 ? int(plain.size()) : space + 1;
      words.emplace_back(at, end - at);
      at = end;
    }
    // The marks below index words up to 6, so this check also keeps the lookup in range. With
    // eight words, every marked word is followed by another and so carries its trailing space.
    if (words.size() < 8) continue;
    struct Mark {
      std::size_t word;
      const char* type;
      const char* author;
      std::int64_t pass;
    };
    // The first number is a zero-based word index. Raising one above 7 also means raising the
    // minimum word count.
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
      // n has already been incremented, so the rows are stamped 1, 2 and 3 seconds after the
      // shared start time and sort in a definite order.
      row.createdAt = made.addSeconds(n);
      if (!db.trackedChangesTable().insert(row)) return QStringLiteral("a tracked change could not be stored");
    }
    return std::nullopt;
  }
  return QStringLiteral("the chapter has no paragraph for tracked changes");
}

// Dual dialogue appears in two shapes: a character cue flagged isDualDialogue, and a single
// dual_dialogue node holding both speakers.
std::string seedScreenplay() {
  Json nodes = Json::array({
      seedPara("sc1", "INT. LIGHTHOUSE - NIGHT", "sceneHeading"),
      seedPara("sc1a", "Rain hammers the glass. ANNA climbs the last steps, a lantern in her fist.", "action"),
      seedPara("sc1c", "ANNA", "characterName"),
      seedPara("sc1d", "Ben? The light went out an hour ago.", "dialogue"),
      seedPara("sc1p", "(quietly)", "parenthetical"),
      seedPara("sc1d2", "Tell me you can hear me.", "dialogue"),
      [] {
        // seedPara has no parameter for the flag, so the node is built and amended in place here
        // to keep its position in the list.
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

// An unopenable resource gives an empty string and no message, so the caller has to test for it.
std::string seedTabletop() {
  QFile file(QStringLiteral(":/seed/block_cards.json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// library.db is assigned only at the very end, so a failed open leaves it as it was. The
// bootstrapper and database factory are set on the service before initialization starts.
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

// Fills made as it goes, so after a failure it may already hold the id and some folders. Only root
// folders are recorded, keyed by title.
std::optional<QString> seedNovelProject(SeedLibrary& library, const char* title, const char* description,
                                        SeedProject& made, projects::ProjectType type) {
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
    // The manuscript folder gets a second, fixed key taken from its type, so it can be found
    // whatever its title is.
    if (row.folderType == std::optional<std::string>("manuscript")) made.folders["manuscript"] = row.id;
  }
  if (!made.folders.contains("manuscript")) return QStringLiteral("the project has no Manuscript folder");
  return std::nullopt;
}

// hue must lie in 0 to 359, since the first colour uses it unwrapped. The others wrap: 300 gives
// 340 for the lower sky and 120 for the hills.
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
  // Painting has to be finished before the image is encoded below.
  painter.end();
  QByteArray jpeg;
  QBuffer out(&jpeg);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "JPEG", 85);
  return jpeg.toBase64().toStdString();
}

// Fills the first board with twelve pins and four drawings; the second is created but stays empty.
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
    // Pins 2, 5, 8 and 11 get no picture, and pin 5 gets a colour instead. The largest hue passed
    // is 300, within seedPicture's range.
    if (i % 3 != 2) pin.imageBase64 = seedPicture(i * 30);
    if (i == 5) pin.colorHex = "5C6BC0";
    auto made = boards.createPin(board.value().id, projectId, pin);
    if (!made) return QStringLiteral("a pin could not be stored");
    // Lays the pins out four to a row, with i / 4 as whole-number division. Pin 5 lands at x 260,
    // y 250. Positions are collected here and stored in one batch after the loop.
    placed.push_back(made.value().copyWith({.canvasX = 60.0 + (i % 4) * 200, .canvasY = 60.0 + (i / 4) * 190,
                                            .canvasWidth = 180.0, .canvasHeight = i % 2 ? 140.0 : 160.0,
                                            .zIndex = std::int64_t(i)}));
  }
  if (!boards.batchUpdatePinPositions(placed)) return QStringLiteral("the pins could not be placed");
  idea_boards::StrokePoints wave;
  // Gives 41 points running down from y 70 to 330 while x swings up to 40 either side of 900.
  // Dividing by 4.0 keeps the curve smooth, where whole-number division would make steps.
  for (int i = 0; i <= 40; ++i) wave.emplace_back(900 + 40 * std::sin(i / 4.0), 70 + i * 6.5);
  // The rectangle spans x 40 to 460 and y 40 to 430, framing pins 0, 1, 4 and 5. The arrow states
  // its end twice, so both must agree: 1000 - 90 = 910 and 480 - 60 = 420.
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

std::optional<std::string> seedTabletopProject(SeedLibrary& library, const char* title, const char* system,
                                               const char* moduleId) {
  projects::ProjectRepository projectsRepo(*library.db);
  auto project = projectsRepo.createProject(title, std::nullopt, projects::ProjectType::ttrpgModule);
  if (!project) return std::nullopt;
  const std::string id = project.value().id;
  if (!projectsRepo.ensureDefaultBinderStructure(id, projects::projectTypeStoredName(projects::ProjectType::ttrpgModule))) return std::nullopt;
  // Starts from the metadata the new project came with, so its existing keys survive the update.
  // An empty object stands in when there is none or it is not an object.
  Json metadata = project.value().metadata && project.value().metadata->is_object() ? *project.value().metadata
                                                                                    : Json::object();
  metadata["ttrpgSystem"] = system;
  // A null moduleId leaves the ymra key unset.
  if (moduleId) metadata["ymra"] = Json{{"moduleId", moduleId}};
  if (!projectsRepo.updateProjectMetadata(id, metadata)) return std::nullopt;
  return id;
}

}  // namespace seedtool
