/*
 * Fills a project with an invented world by index arithmetic over short name lists, so the same
 * shape gives the same names and pictures while the record ids are new on each run. Characters and
 * locations are stored first, because organizations, relationships, events and quests point at
 * them by id. The ids and names gathered in the result are what a caller passes to the block
 * builder, whose nodes the chapter writer then stores. The writers return an error in words at the
 * first failure, or nothing on success.
 */
#include "support/module_world.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QUuid>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "features/calendar/data/presets/calendar_presets.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/export/data/ymra/ymra_id_utils.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "features/ttrpg/data/services/compendium_link_service.h"

namespace tellwick::testing {

namespace {

std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// A small picture, or `bytes` bytes that start like a PNG and, like a real
// picture, hardly compress.
QByteArray pictureBytes(int hue, int bytes) {
  // The noise is seeded from the hue, so equal arguments give equal bytes: hue 74 seeds with 75.
  // Resizing keeps the eight signature bytes at the front, and the loop fills from index 8 up to
  // the requested size.
  if (bytes > 0) {
    QByteArray data("\x89PNG\r\n\x1a\n", 8);
    data.resize(bytes);
    QRandomGenerator noise(static_cast<quint32>(hue) + 1);
    for (int i = 8; i < bytes; ++i) data[i] = static_cast<char>(noise.generate() & 0xff);
    return data;
  }
  QImage image(48, 48, QImage::Format_RGB32);
  // Hues are wrapped because the colour takes 0 to 359. A hue of 370 fills the ground with 10 and
  // paints the shapes with the opposite hue, 190.
  image.fill(QColor::fromHsv(hue % 360, 120, 200));
  QPainter painter(&image);
  painter.setBrush(QColor::fromHsv((hue + 180) % 360, 160, 120));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRect(10, 6, 28, 28));
  painter.drawRect(QRect(8, 36, 32, 12));
  painter.end();
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return data;
}

// Opening for writing empties a file that is already there. An empty result means the picture was
// written.
std::optional<QString> writePicture(const QString& path, int hue, int bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(pictureBytes(hue, bytes)) < 0) {
    return QStringLiteral("the picture %1 could not be written").arg(path);
  }
  return std::nullopt;
}

// Values go in as JSON strings even when they look like numbers, as with "15" for an armour class.
// If a key came twice, the later value would win.
Json fields(std::initializer_list<std::pair<const char*, std::string>> values) {
  Json out = Json::object();
  for (const auto& [key, value] : values) out[key] = value;
  return out;
}

}  // namespace

// The name is put in front of the text only when there is an id; without one the name is ignored
// and the spans stay empty.
Json moduleParagraph(const std::string& nodeId, const std::string& text, const std::string& npcModuleId,
                     const std::string& npcName) {
  Json spans = Json::array();
  std::string body = text;
  if (!npcModuleId.empty()) {
    body = npcName + " " + text;
    // The length is counted in UTF-16 units through QString, not in the bytes of the std::string,
    // so a name with accents still gets the right span. The end is inclusive: "Mara" has length 4
    // and spans 0 to 3.
    const auto length = static_cast<std::int64_t>(QString::fromStdString(npcName).size());
    spans.push_back(Json{{"start", 0},
                         {"end", length - 1},
                         {"attribution", Json{{"type", "entity_ref"}, {"entityType", "npc"}, {"entityId", npcModuleId}}}});
  }
  return Json{{"type", "paragraph"}, {"id", nodeId}, {"text", Json{{"text", body}, {"spans", std::move(spans)}}}};
}

// The kinds repeat after fourteen, so n = 14 gives a stat block again. The first ten have node
// types of their own, while the last four are paragraphs told apart by a marker. The character is
// referred to in different ways: by id inside running text (the notes of a stat block, the last
// row of a table), by id in a field of its own (a quest's source_npc), or by name alone (a
// dialogue).
Json moduleBlockNode(int n, const std::string& nodeId, const std::string& npc, const std::string& name) {
  // Builds on the plain paragraph, which puts the name first. That is why the texts passed in
  // start with a verb: with "Mara" the first one reads "Mara stands in the doorway, dripping."
  const auto marked = [&](const char* marker, const std::string& text) {
    Json node = moduleParagraph(nodeId, text, npc, name);
    node["extraMetadata"] = Json{{"ttrpgBlockType", marker}};
    return node;
  };
  switch (n % 14) {
    case 0:
      return Json{{"type", "stat_block"}, {"id", nodeId}, {"system", "dnd5e"},
                  {"fields", fields({{"name", name}, {"ac", "15"}, {"hp", "27"}, {"notes", "Kin of " + npc}})}};
    case 1:
      return Json{{"type", "random_table"}, {"id", nodeId}, {"dieType", "d6"}, {"title", "What " + name + " carries"},
                  {"rows", Json::array({"A rusty key", "A silver bell", "A letter for " + npc})}};
    case 2:
      return Json{{"type", "room_entry"}, {"id", nodeId}, {"roomName", "The Flooded Hall"},
                  {"readAloud", "Cold water laps at your ankles."}, {"description", "Columns rise from black water."},
                  {"monsters", name + " (" + npc + ")"}, {"treasure", "A chest of silver coins"}};
    case 3:
      return Json{{"type", "npc_dialogue"}, {"id", nodeId}, {"npcName", name},
                  {"dialogueText", "The river keeps what it takes."}};
    case 4:
      return Json{{"type", "dm_note"}, {"id", nodeId}, {"gmTitle", "What " + name + " hides"},
                  {"noteText", npc + " drowned the keep's lord."}};
    case 5:
      return Json{{"type", "item"}, {"id", nodeId},
                  {"fields", fields({{"name", "Lantern of Revealing"}, {"rarity", "rare"}, {"item_type", "wondrous item"},
                                     {"description", "Shows what hides in the dark."}})}};
    case 6:
      return Json{{"type", "quest"}, {"id", nodeId},
                  {"fields", fields({{"name", "Find the Drowned Map"}, {"quest_type", "main"}, {"source_npc", npc},
                                     {"description", "The map lies in the flooded vault."}})}};
    case 7:
      return Json{{"type", "ability"}, {"id", nodeId},
                  {"fields", fields({{"name", "Storm Step"}, {"effect", "Move through lightning."}, {"levels", "3"}})}};
    case 8:
      return Json{{"type", "recipe"}, {"id", nodeId},
                  {"fields", fields({{"name", "Healing Draught"}, {"output_item", "Healing Potion"}, {"output_quantity", "2"},
                                     {"crafting_time", "1 hour"}})}};
    case 9:
      return Json{{"type", "affiliation"}, {"id", nodeId},
                  {"fields", fields({{"affiliation_name", "River Guild"}, {"affiliation_type", "Trust"}, {"change", "3"},
                                     {"reason", "Helped " + name + "."}})}};
    case 10: return marked("readAloudBox", "stands in the doorway, dripping.");
    case 11: return marked("skillCheck", "watches you: DC 14 Insight to read the lie.");
    case 12: return marked("encounter", "and two ghouls rise from the water.");
    default: return marked("treasure", "leaves behind 40 silver pieces and a key.");
  }
}

// The nodes are wrapped in an object with a version number and stored as JSON text in the content
// column. The caller chooses the id and the sort order, so it must keep ids unique among its
// chapters.
std::optional<QString> writeModuleChapter(database::AppDatabase& db, const std::string& projectId, const std::string& id,
                                          const std::string& title, int sortOrder, const Json& nodes) {
  database::DocumentsTableCompanion row;
  row.id = id;
  row.projectId = projectId;
  row.title = title;
  row.content = dumpJson(Json{{"version", 1}, {"nodes", nodes}});
  row.documentType = std::string("chapter");
  row.sortOrder = sortOrder;
  row.depth = std::int64_t{0};
  row.includeInCompile = true;
  if (!database::DocumentOperations(db).insertDocument(row)) return QStringLiteral("a chapter could not be stored");
  return std::nullopt;
}

// The result is appended to and not cleared first, so pass an empty one. After an error it still
// holds the characters stored up to that point.
std::optional<QString> writeModuleWorld(database::AppDatabase& db, const std::string& projectId,
                                        const ModuleWorldShape& shape, const QString& imageFolder, ModuleWorld& out) {
  QDir().mkpath(imageFolder);
  const DateTime now = DateTime::now();
  static const char* const kFirst[] = {"Brannoc", "Isolde", "Harrow", "Mara", "Tobin", "Elsa", "Corwin", "Nessa"};
  static const char* const kLast[] = {"Vane", "Ashby", "Crane", "Marr", "Reed", "Holt", "Quell", "Stone"};

  characters::CharacterRepositoryImpl cast(db);
  std::vector<std::string> castIds;
  for (int i = 0; i < shape.characters; ++i) {
    characters::CharacterEntity c;
    c.id = newId();
    c.projectId = projectId;
    // The first name changes with each character and the last name after every eight: 0 is Brannoc
    // Vane, 9 is Isolde Ashby. The 64 pairs are used up at 64, which would be Brannoc Vane again,
    // so from there the index is added to keep names distinct.
    c.name = std::string(kFirst[i % 8]) + ' ' + kLast[(i / 8) % 8] + (i >= 64 ? ' ' + std::to_string(i) : std::string());
    c.backstory = "Born by the river. " + c.name + " has kept the ferry for years.";
    c.motivation = "Pay the debt.";
    c.occupation = "Ferryman";
    c.tags = {"river"};
    c.createdAt = c.updatedAt = now;
    // Every tenth character is a creature, starting with index 9, so a cast of fewer than ten has
    // none.
    if (i % 10 == 9) c.customFields = Json{{"isCreature", true}};
    if (i < shape.avatars) {
      const QString path = QDir(imageFolder).filePath(QStringLiteral("avatar-%1.png").arg(i));
      if (auto error = writePicture(path, i * 37, shape.avatarBytes)) return error;
      c.avatarPath = path.toStdString();
      // The character keeps the path although its file is removed, which gives an export a picture
      // it cannot find. With three avatars this is index 2. If more avatars than characters are
      // asked for, the index is not reached and no file is removed.
      if (shape.oneAvatarDeleted && i == shape.avatars - 1) {
        QFile::remove(path);
        out.deletedAvatar = path;
      }
    }
    // The module id is worked out before the character is stored, and the three lists grow only
    // after both steps succeed. Position i therefore means the same character in all of them.
    auto id = exporting::ymra::characterModuleId(c);
    if (!id) return id.error().message;
    if (!cast.createCharacter(c)) return QStringLiteral("a character could not be stored");
    castIds.push_back(c.id);
    out.npcModuleIds.push_back(*id);
    out.npcNames.push_back(c.name);
  }

  locations::LocationRepositoryImpl places(db);
  std::vector<std::string> placeIds;
  static const char* const kPlaces[] = {"The Drowned Chapel", "Saltmarsh", "The Bell Tower", "Ferry Crossing",
                                        "Gull Rock", "The Sunken Stair"};
  for (int i = 0; i < shape.locations; ++i) {
    locations::LocationEntity l;
    l.id = newId();
    l.projectId = projectId;
    // Six names serve in turn, with the index added from the seventh on: index 7 is "Saltmarsh 7".
    l.name = std::string(kPlaces[i % 6]) + (i >= 6 ? ' ' + std::to_string(i) : std::string());
    l.type = "building";
    l.description = "Cold stone and colder water. Few come back.";
    l.createdAt = l.updatedAt = now;
    if (i < shape.maps) {
      const QString path = QDir(imageFolder).filePath(QStringLiteral("map-%1.png").arg(i));
      // Map hues start at 200 and go up by 23, so the first two maps are 200 and 223.
      if (auto error = writePicture(path, 200 + i * 23, shape.mapBytes)) return error;
      l.primaryImagePath = path.toStdString();
    }
    if (!places.createLocation(l)) return QStringLiteral("a location could not be stored");
    placeIds.push_back(l.id);
  }

  organizations::OrganizationRepositoryImpl groups(db);
  static const char* const kGroups[] = {"The Bellringers", "River Guild", "Order of the Lamp", "Salt Traders"};
  for (int i = 0; i < shape.organizations; ++i) {
    organizations::OrganizationEntity o;
    o.id = newId();
    o.projectId = projectId;
    o.name = std::string(kGroups[i % 4]) + (i >= 4 ? ' ' + std::to_string(i) : std::string());
    o.description = "They keep the river's old promises.";
    // Leaders and headquarters are taken in turn by index, wrapping round when there are more
    // organizations than characters or places. The checks for empty lists also keep the remainder
    // from dividing by zero.
    if (!castIds.empty()) o.leaderIds = {castIds[static_cast<std::size_t>(i) % castIds.size()]};
    if (!placeIds.empty()) o.headquarterIds = {placeIds[static_cast<std::size_t>(i) % placeIds.size()]};
    o.createdAt = o.updatedAt = now;
    if (!groups.createOrganization(o)) return QStringLiteral("an organization could not be stored");
  }

  characters::RelationshipRepositoryImpl ties(db);
  // Ties each character to the next in a ring: with six characters, tie 5 goes from the last back
  // to the first. At least two are needed, as a single one would be tied to itself. Even ties are
  // friends and odd ones rivals.
  for (int i = 0; i < shape.relationships && castIds.size() > 1; ++i) {
    characters::RelationshipEntity r;
    r.id = newId();
    r.projectId = projectId;
    r.sourceCharacterId = castIds[static_cast<std::size_t>(i) % castIds.size()];
    r.targetCharacterId = castIds[static_cast<std::size_t>(i + 1) % castIds.size()];
    r.type = i % 2 ? characters::RelationshipType::rival : characters::RelationshipType::friend_;
    r.description = "Old debts.";
    r.createdAt = r.updatedAt = now;
    if (!ties.createRelationship(r)) return QStringLiteral("a relationship could not be stored");
  }

  std::optional<std::string> calendarId;
  // The calendar is the Gregorian preset under another name. It is stored before the events
  // because they carry its id; without a calendar their id stays empty.
  if (shape.calendar) {
    calendar::CalendarSystemEntity harptos = calendar::CalendarPresets::gregorian(newId(), "local-user", projectId);
    harptos.name = "River Reckoning";
    harptos.isDefault = true;
    if (!calendar::CalendarRepository(db).createCalendarFromEntity(harptos)) {
      return QStringLiteral("the calendar could not be stored");
    }
    calendarId = harptos.id;
  }
  timeline::TimelineRepository events(db);
  for (int i = 0; i < shape.events; ++i) {
    timeline::NewTimelineEvent e;
    e.projectId = projectId;
    e.title = "The flood of year " + std::to_string(1200 + i);
    e.description = "The river rose. Nobody rang the bell.";
    e.year = 1200 + i;
    // Months run from 0 to 11 and days from 1 to 28, so the day exists in every Gregorian month.
    // Event 13 falls in year 1213, month 1, day 14.
    e.month = i % 12;
    e.day = 1 + i % 28;
    e.calendarSystemId = calendarId;
    if (!castIds.empty()) e.characterIds = {castIds[static_cast<std::size_t>(i) % castIds.size()]};
    if (!placeIds.empty()) e.locationIds = {placeIds[static_cast<std::size_t>(i) % placeIds.size()]};
    if (!events.createEvent(e)) return QStringLiteral("a timeline event could not be stored");
  }

  const ttrpg::CompendiumLinkService link(db);
  for (int i = 0; i < shape.entries; ++i) {
    // The remainder is cast straight to the enum, so the kinds must be numbered from 0 without
    // gaps for the entries to go through all of them.
    const auto kind = static_cast<ttrpg::CompendiumDocumentType>(i % ttrpg::kCompendiumDocumentTypeCount);
    editor::BlockFields values{{QStringLiteral("name"), QStringLiteral("Entry %1").arg(i + 1)},
                               {QStringLiteral("description"), QStringLiteral("Found in the flooded vault.")},
                               {QStringLiteral("notes"), QStringLiteral("Seeded.")}};
    // A quest names its giver by module id, not by the database id used in the links above, the
    // same form the quest block takes. This relies on the cast having been written already.
    if (kind == ttrpg::CompendiumDocumentType::quest && !out.npcModuleIds.empty()) {
      values.insert(QStringLiteral("source_npc"),
                    QString::fromStdString(out.npcModuleIds[static_cast<std::size_t>(i) % out.npcModuleIds.size()]));
    }
    const QString title = QStringLiteral("Entry %1").arg(i + 1);
    if (!link.createFromInlineBlock(kind, title, projectId, values)) {
      return QStringLiteral("a compendium entry could not be stored");
    }
  }
  return std::nullopt;
}

}  // namespace tellwick::testing
