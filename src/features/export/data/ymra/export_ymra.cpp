/*
 * Turns a project's records and documents into one module archive, returned as bytes. The
 * documents are split into compendium entries and chapters, which become entity files and content
 * files; the images those records name are then read from disk under one shared size budget. The
 * steps build on each other: entity files are written before the avatars are read and are
 * corrected afterwards, and the id check runs on the corrected text. An error from a builder or a
 * cancellation ends the export, while an unusable image or an untranslated id only adds to the
 * warnings.
 */
#include "features/export/data/ymra/export_ymra.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>

#include "features/calendar/domain/entities/calendar_system_entity.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/characters/domain/entities/relationship_entity.h"
#include "features/documents/domain/document_entity.h"
#include "features/export/data/ymra/ymra_content_exporter.h"
#include "features/export/data/ymra/ymra_entity_serializer.h"
#include "features/export/data/ymra/ymra_manifest_builder.h"
#include "features/export/data/ymra/ymra_map_collector.h"
#include "features/export/data/ymra/ymra_registry_builder.h"
#include "features/export/data/ymra/ymra_zip_builder.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "features/projects/domain/project_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "platform/log/debug_log.h"

namespace tellwick::exporting::ymra {

namespace {

void logExport(const QString& message) { logDebug(QStringLiteral("ExportYmra"), QStringLiteral("WARNING ") + message); }

// The callers log a missing file differently from a refused or failed one, but all three leave the
// image out and add the same kind of warning.
enum class ImageState { read, missing, refused, failed };

struct ImageFile {
  ImageState state = ImageState::missing;
  QByteArray bytes;
  QString reason;
};

// Judges by the leading bytes and not by the file name, so a text file renamed to end in .png is
// turned down.
bool looksLikeImage(const QByteArray& bytes) {
  if (bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("GIF87a") ||
      bytes.startsWith("GIF89a")) {
    return true;
  }
  // RIFF is a container for other formats too, such as WAV sound. Bytes 0 to 3 hold "RIFF", 4 to 7
  // a size and 8 to 11 the format name, hence the minimum of 12.
  if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return true;
  // An SVG document: its root element, after an optional prolog, comments or doctype.
  const QByteArray head = bytes.left(4096).trimmed();
  // Dots match line breaks so that a comment before the root may span lines. The character after
  // "<svg" must be white space or ">", so a longer element name does not match. Only the first
  // 4096 bytes are searched, so a root element further down is not found.
  static const QRegularExpression svgRoot(
      QStringLiteral("^(\\x{FEFF})?(<\\?xml[^>]*\\?>\\s*)?(<!--.*?-->\\s*|<!DOCTYPE[^>]*>\\s*)*<svg[\\s>]"),
      QRegularExpression::DotMatchesEverythingOption);
  return svgRoot.match(QString::fromUtf8(head)).hasMatch();
}

// Only a regular file on a local disk that holds an image is read, so a
// record naming any other file cannot have it copied into a shared package.
ImageFile readEmbeddedImage(const std::string& path, qint64& budget) {
  // Tested on the text before any file system call, because even asking for the status of such a
  // path would go out to the network.
  if (path.starts_with("\\\\") || path.starts_with("//")) return {ImageState::refused, {}, "a network path"};
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return {ImageState::missing, {}, {}};
  if (!std::filesystem::is_regular_file(status)) return {ImageState::refused, {}, "not a regular file"};
  const auto size = static_cast<qint64>(std::filesystem::file_size(path, error));
  if (error) return {ImageState::failed, {}, QString::fromStdString(error.message())};
  // The size is checked before the file is opened, so a huge file is never loaded into memory just
  // to be refused.
  if (size > kYmraMaxImageBytes) return {ImageState::refused, {}, "larger than 25 MB"};
  if (size > budget) return {ImageState::refused, {}, "past 200 MB of images in all"};
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {ImageState::failed, {}, file.errorString()};
  QByteArray bytes = file.read(size);
  // Fewer bytes than the size just measured, as when the file shrinks in between, count as a
  // failure, so no cut-off image is packed.
  if (bytes.size() != size) return {ImageState::failed, {}, file.errorString()};
  if (!looksLikeImage(bytes)) return {ImageState::refused, {}, "not a PNG, JPEG, GIF, WebP or SVG image"};
  // Charged last, so a refused file costs nothing. With 10 MB left, a 12 MB image is refused, and
  // a 4 MB one after it still fits and leaves 6 MB.
  budget -= size;
  return {ImageState::read, std::move(bytes), {}};
}

// The table covers words that do not simply take an "s", such as "ability" to "abilities" and the
// unchanged "lore". A type outside it gets an "s", so "vehicle" gives "vehicles".
QString pluralOf(const std::string& type) {
  static const std::vector<std::pair<std::string, const char*>> plurals = {
      {"npc", "npcs"},           {"creature", "creatures"}, {"location", "locations"}, {"lore", "lore"},
      {"item", "items"},         {"quest", "quests"},       {"encounter", "encounters"}, {"shop", "shops"},
      {"faction", "factions"},   {"organization", "organizations"}, {"table", "tables"},
      {"handout", "handouts"},   {"ability", "abilities"},  {"recipe", "recipes"}};
  for (const auto& [word, plural] : plurals) {
    if (word == type) return QString::fromLatin1(plural);
  }
  return toQString(type) + u's';
}

// Any value other than null under the key counts, whatever its type. This test alone decides
// whether a document becomes an entity file or chapter content, so each document lands in exactly
// one of the two.
bool isCompendiumDocument(const binder::DocumentEntity& document) {
  if (!document.metadata || !document.metadata->is_object()) return false;
  const Json* type = jsonFind(*document.metadata, "ymraEntityType");
  return type && !type->is_null();
}

YmraExportError cancelledError() { return YmraExportError{QStringLiteral("The export was cancelled.")}; }

}  // namespace

// The module id is passed in and not worked out here, so that the calendar file carries the same
// id that the entity serializer is given.
Json ExportYmra::serializeCalendar(const calendar::CalendarSystemEntity& calendar, const std::string& moduleId) {
  Json out = Json::object();
  out["id"] = moduleId;
  out["name"] = calendar.name;
  // An empty description is written as null and its key stays. The leap patterns and the moons
  // below are instead left out when the calendar has none.
  out["description"] = calendar.description.empty() ? Json() : Json(calendar.description);
  Json months = Json::array();
  for (const auto& m : calendar.months) months.push_back({{"name", m.name}, {"days_normal", m.daysNormal}, {"days_leap", m.daysLeap}});
  out["months"] = std::move(months);
  Json weekdays = Json::array();
  for (const auto& w : calendar.weekdays) weekdays.push_back({{"name", w.name}});
  out["weekdays"] = std::move(weekdays);
  Json eras = Json::array();
  for (const auto& e : calendar.eras) {
    eras.push_back({{"name", e.name}, {"abbreviation", e.abbreviation}, {"start_year", e.startYear ? Json(*e.startYear) : Json()}});
  }
  out["eras"] = std::move(eras);
  out["hours_per_day"] = calendar.hoursPerDay;
  Json leap = Json::object();
  // Derived from the interval: 4 gives true, 0 gives false. The interval and offset are written in
  // both cases.
  leap["has_leap_years"] = calendar.leapRules.interval > 0;
  leap["interval"] = calendar.leapRules.interval;
  leap["offset"] = calendar.leapRules.offset;
  if (calendar.leapRules.excludePattern) leap["exclude_pattern"] = *calendar.leapRules.excludePattern;
  if (calendar.leapRules.includePattern) leap["include_pattern"] = *calendar.leapRules.includePattern;
  out["leap_rules"] = std::move(leap);
  // A calendar without a moon list gets no "moons" key, while one with an empty list gets an empty
  // array.
  if (calendar.moons) {
    Json moons = Json::array();
    for (const auto& moon : *calendar.moons) {
      moons.push_back({{"name", moon.name}, {"phase_length_days", moon.phaseLengthDays}, {"phase_offset", moon.phaseOffset}});
    }
    out["moons"] = std::move(moons);
  }
  return out;
}

// Nothing of the project enters here, so every exported module carries the same theme.
Json ExportYmra::buildDefaultTheme() {
  Json theme = Json::object();
  theme["name"] = "Default TTRPG Module";
  theme["version"] = "1.0.0";
  theme["colors"] = Json{{"read_aloud_bg", "#f5e6c8"}, {"gm_note_bg", "#e8e0f0"}, {"sidebar_bg", "#e0eaf5"},
                         {"stat_block_border", "#8b0000"}};
  theme["fonts"] = Json{{"body", "serif"}, {"headings", "serif"}, {"read_aloud", "serif-italic"}};
  return theme;
}

// Only reports: the files are left as they are. Each occurrence gives its own warning, so an id
// found twice in one file is listed twice.
QStringList ExportYmra::validateNoLeakedUuids(const YmraFiles& entityFiles, const YmraFiles& contentFiles,
                                              const std::unordered_set<std::string>& knownIds) {
  static const QRegularExpression uuid(
      QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"),
      QRegularExpression::CaseInsensitiveOption);
  QStringList found;
  for (const YmraFiles* files : {&entityFiles, &contentFiles}) {
    for (const auto& [path, text] : *files) {
      auto it = uuid.globalMatch(toQString(text));
      while (it.hasNext()) {
        const QString match = it.next().captured();
        // A UUID that is not among the project's own ids, such as one an author typed into a
        // chapter, is no leftover of the translation and passes without a warning.
        if (!knownIds.contains(match.toStdString())) continue;
        const QString warning = QStringLiteral("Unresolved UUID \"%1\" found in %2 (should have been translated to YMRA ID)")
                                    .arg(match, toQString(path));
        logExport(warning);
        found << warning;
      }
    }
  }
  return found;
}

// A kind with no members gets no key instead of a zero. Timeline events are counted as "lore", and
// the compendium entries are then added to the same counts.
Json ExportYmra::entitySummary(const YmraExportInput& input, const std::vector<const binder::DocumentEntity*>& entries) {
  Json summary = Json::object();
  const auto creatures = std::count_if(input.characters->begin(), input.characters->end(),
                                       [](const auto& c) { return isCreature(c); });
  // Cast to a signed type first, because the size is unsigned and the creature count is signed.
  const auto npcs = static_cast<std::int64_t>(input.characters->size()) - creatures;
  if (npcs > 0) summary["npcs"] = npcs;
  if (creatures > 0) summary["creatures"] = creatures;
  if (!input.locations->empty()) summary["locations"] = input.locations->size();
  if (!input.organizations->empty()) summary["organizations"] = input.organizations->size();
  if (!input.events->empty()) summary["lore"] = input.events->size();
  for (const auto* entry : entries) {
    auto type = compendiumTypeWord(*entry, UnsafeIds::keep);
    if (!type || type->empty()) continue;
    const std::string plural = pluralOf(*type).toStdString();
    // Adds to a count set above or starts at 0. Five characters with two creatures give npcs 3 and
    // creatures 2; a compendium entry of type "npc" then makes npcs 4.
    summary[plural] = (summary.contains(plural) ? summary[plural].get<std::int64_t>() : 0) + 1;
  }
  return summary;
}

YmraResult<QByteArray> ExportYmra::exportModule(const YmraExportInput& input, const ExportYmraOptions& options) {
  // Asked between the larger steps, so a cancellation takes effect at the next check and not in
  // the middle of a step. Without a callback the export runs through.
  auto stop = [&] { return options.cancelled && options.cancelled(); };
  // 1. Compendium entries and content documents, each in input order.
  std::vector<binder::DocumentEntity> entries;
  std::vector<binder::DocumentEntity> content;
  for (const auto& d : *input.documents) (isCompendiumDocument(d) ? entries : content).push_back(d);
  std::vector<const binder::DocumentEntity*> entryPointers;
  // The pointers are taken only after the list is complete, since a later push_back could move its
  // elements and leave them dangling. For the same reason the list must not change while they are
  // in use.
  for (const auto& e : entries) entryPointers.push_back(&e);

  // 2. Chapter files.
  auto contentFiles = YmraContentExporter().exportContent(content);
  if (!contentFiles) return fail(contentFiles.error());
  if (stop()) return fail(cancelledError());

  // 3. Calendar.
  std::optional<std::string> calendarId;
  std::optional<std::string> calendarModule;
  std::optional<Json> calendarFile;
  if (input.calendar) {
    // The module id made here goes both into the calendar file and to the entity serializer, so
    // the two agree on it.
    calendarId = input.calendar->id;
    calendarModule = calendarModuleId(input.calendar->name);
    calendarFile = serializeCalendar(*input.calendar, *calendarModule);
  }

  // 4. Entity files.
  YmraEntitySerializer serializer;
  auto entityFiles = serializer.serializeAll(calendarModule, calendarId, *input.characters, *input.locations,
                                             *input.organizations, *input.relationships, *input.events, entries);
  if (!entityFiles) return fail(entityFiles.error());

  // 5-8. Avatars; a missing or refused one leaves its character's file without "avatar".
  auto avatarPaths = YmraEntitySerializer::collectAvatarPaths(*input.characters);
  if (!avatarPaths) return fail(avatarPaths.error());
  warnings_.clear();
  // One budget serves avatars and map images alike. Avatars are read first, so the maps get what
  // they leave.
  qint64 budget = kYmraMaxAllImageBytes;
  YmraBinaryFiles avatars;
  std::unordered_set<std::string> missingAvatars;
  for (const auto& [archivePath, diskPath] : *avatarPaths) {
    ImageFile image = readEmbeddedImage(diskPath, budget);
    if (image.state == ImageState::read) {
      avatars.emplace_back(archivePath, std::move(image.bytes));
      continue;
    }
    if (image.state == ImageState::missing) {
      logExport(QStringLiteral("Avatar file not found, skipping: ") + toQString(diskPath));
    } else {
      logExport(QStringLiteral("Failed to read avatar file %1: %2").arg(toQString(diskPath), image.reason));
    }
    warnings_ << QStringLiteral("Avatar file missing from disk: %1 (referenced as %2 in entity JSON)")
                     .arg(toQString(diskPath), toQString(archivePath));
    missingAvatars.insert(archivePath);
  }
  // The entity files were written before any image was read, so they may already name an avatar
  // that will not be in the package. This pass takes those references out again.
  for (const auto& character : *input.characters) {
    if (!character.avatarPath || character.avatarPath->empty()) continue;
    auto id = characterModuleId(character);
    if (!id) return fail(id.error());
    // Must give the same archive path as the collected list above, since that path is how the
    // character is matched to its missing image.
    const std::string key = avatarPackagePath(*id, *character.avatarPath);
    if (!missingAvatars.contains(key)) continue;
    for (auto& [path, text] : *entityFiles) {
      if (path != entityFilePath(characterTypeWord(character), *id)) continue;
      auto parsed = parseJson(std::string_view(text));
      // The key is erased only when it holds exactly the missing path, and only then is the file
      // written anew, with an indent of 2. Other files keep their text untouched.
      if (parsed && parsed->is_object() && jsonFind(*parsed, "avatar") && (*parsed)["avatar"] == key) {
        parsed->erase("avatar");
        text = dumpJson(*parsed, 2);
      }
    }
  }
  if (stop()) return fail(cancelledError());

  // 9. Own ids that reached a file.
  std::unordered_set<std::string> ownIds;
  // Gathered after the entity files are made, from the serializer that made them; the moduleId
  // half of each pair is not needed for the check.
  for (const auto& [ownId, moduleId] : serializer.uuidMap()) ownIds.insert(ownId);
  warnings_ << validateNoLeakedUuids(*entityFiles, *contentFiles, ownIds);

  // 10-13. Registry, summary and manifest.
  auto metadata = YmraManifestBuilder::extractYmraMeta(*input.project);
  if (!metadata) return fail(metadata.error());
  const std::string moduleId = YmraManifestBuilder::moduleIdOf(*input.project, *metadata);
  auto registry = YmraRegistryBuilder::buildRegistry(*input.characters, *contentFiles, *input.locations, moduleId,
                                                     *input.organizations, *input.events, entries);
  if (!registry) return fail(registry.error());
  std::vector<binder::DocumentEntity> chapters;
  for (const auto& d : content) {
    // The manifest's chapters are top-level documents marked for compiling. Folders and nested
    // documents are not listed as chapters, though the whole content list still goes to the
    // chapter file lookup below.
    if (d.depth == 0 && !d.isFolder && d.includeInCompile) chapters.push_back(d);
  }
  // Stable, so chapters with the same sort order keep the order in which the documents came in.
  std::stable_sort(chapters.begin(), chapters.end(), [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
  auto manifest = YmraManifestBuilder::build(*input.project, chapters, entitySummary(input, entryPointers),
                                             YmraContentExporter::chapterFiles(content));
  if (!manifest) return fail(manifest.error());
  if (stop()) return fail(cancelledError());

  // 14-15. Maps; an image that cannot be used warns like a missing one.
  auto maps = YmraMapCollector::collect(*input.locations);
  if (!maps) return fail(maps.error());
  YmraBinaryFiles mapImages;
  // Draws on the budget the avatars left. Unlike with avatars, nothing is taken out of the JSON
  // afterwards: the index files are packed as collected, and the warning tells which entry has no
  // image.
  for (const auto& [archivePath, diskPath] : maps->images) {
    ImageFile image = readEmbeddedImage(diskPath, budget);
    if (image.state == ImageState::read) {
      mapImages.emplace_back(archivePath, std::move(image.bytes));
      continue;
    }
    if (image.state == ImageState::missing) {
      logExport(QStringLiteral("Map image not found, skipping: ") + toQString(diskPath));
    } else {
      logExport(QStringLiteral("Failed to read map image %1: %2").arg(toQString(diskPath), image.reason));
    }
    warnings_ << QStringLiteral("Map image missing from disk: %1 (referenced as %2 in maps/index.json)")
                     .arg(toQString(diskPath), toQString(archivePath));
  }
  if (stop()) return fail(cancelledError());

  // 16-17. Theme and archive.
  YmraPackage package;
  package.avatars = std::move(avatars);
  package.mapImages = std::move(mapImages);
  package.contentFiles = std::move(contentFiles).value();
  package.entityFiles = std::move(entityFiles).value();
  package.mapIndexFiles = maps->indexFiles;
  package.manifest = std::move(manifest).value();
  package.registry = std::move(registry).value();
  package.theme = buildDefaultTheme();
  package.calendar = std::move(calendarFile);
  // A start time of 0 stands for the current time; a caller that wants the same time in repeated
  // exports passes its own.
  const std::time_t when = options.startTime != 0 ? options.startTime : std::time(nullptr);
  // The cancel callback goes along, so the archive step can be given up too, and its result or
  // error is returned unchanged.
  return YmraZipBuilder::build(package, when, options.archiveProgress, options.cancelled);
}

}  // namespace tellwick::exporting::ymra
