/*
 * Turns a finished package into the bytes of a zip archive in two steps. build() first gathers
 * texts and images in a list through putEntry, which settles order and repeated paths, and then
 * feeds that list to the zip writer. The entry time and callbacks are set before the first entry
 * is added, and finish() gives either the archive or an error that is put into words here.
 */
#include "features/export/data/ymra/ymra_zip_builder.h"

#include <algorithm>

#include "platform/zip/zip_writer.h"

namespace tellwick::exporting::ymra {

namespace {

constexpr int kTextLevel = 6;
constexpr int kImageLevel = 1;

struct PackageEntry {
  std::string path;
  QByteArray bytes;
  int level;
};

// Replacing in place keeps the position: adding a, b and a again yields a, b, with the later bytes
// and level of a. The search is linear, so the total cost grows with the square of the number of
// entries.
void putEntry(std::vector<PackageEntry>& entries, const std::string& path, QByteArray bytes, int level) {
  auto it = std::find_if(entries.begin(), entries.end(), [&](const PackageEntry& e) { return e.path == path; });
  if (it != entries.end()) {
    it->bytes = std::move(bytes);
    it->level = level;
  } else {
    entries.push_back({path, std::move(bytes), level});
  }
}

void addTextFile(std::vector<PackageEntry>& entries, const std::string& path, const std::string& text) {
  // The size is passed along, so a text with a zero byte in it is kept whole.
  putEntry(entries, path, QByteArray(text.data(), static_cast<qsizetype>(text.size())), kTextLevel);
}

}  // namespace

YmraResult<QByteArray> YmraZipBuilder::build(const YmraPackage& package, std::time_t entryTime,
                                             std::function<void(double)> progress, std::function<bool()> cancelled) {
  std::vector<PackageEntry> entries;
  addTextFile(entries, "manifest.json", dumpJson(package.manifest, 2));
  for (const auto& [path, text] : package.contentFiles) addTextFile(entries, path, text);
  addTextFile(entries, "entities/registry.json", dumpJson(package.registry, 2));
  for (const auto& [path, text] : package.entityFiles) addTextFile(entries, path, text);
  for (const auto& [path, text] : package.mapIndexFiles) addTextFile(entries, path, text);
  for (const auto& [path, bytes] : package.mapImages) putEntry(entries, path, bytes, kImageLevel);
  if (package.calendar) addTextFile(entries, "world/calendar.json", dumpJson(*package.calendar, 2));
  addTextFile(entries, "styles/theme.json", dumpJson(package.theme, 2));
  for (const auto& [path, bytes] : package.avatars) putEntry(entries, path, bytes, kImageLevel);

  zip::ZipWriter writer;
  writer.setEntryTime(entryTime);
  if (progress) writer.setProgressCallback(std::move(progress));
  if (cancelled) writer.setCancelCallback(std::move(cancelled));
  // The bytes are moved out, so `entries` must not be read after this loop.
  for (auto& entry : entries) {
    writer.addEntry(QString::fromStdString(entry.path), std::move(entry.bytes), zip::ZipCompression::deflate, entry.level);
  }
  auto archive = writer.finish();
  if (archive) return std::move(archive).value();
  switch (archive.error().kind) {
    case zip::ZipErrorKind::cancelled:
      return fail(YmraExportError{QStringLiteral("The export was cancelled.")});
    case zip::ZipErrorKind::invalidName:
      return fail(YmraExportError{
          QStringLiteral("The package could not be written: the entry \"%1\" has a name no package may hold.")
              .arg(archive.error().detail)});
    // Leaves the switch for the general message below, as a kind added later would.
    case zip::ZipErrorKind::archiveFailed:
      break;
  }
  return fail(YmraExportError{QStringLiteral("The package could not be written: %1").arg(archive.error().detail)});
}

}  // namespace tellwick::exporting::ymra
