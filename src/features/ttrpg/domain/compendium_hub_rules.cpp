/*
 * Picks the compendium entries out of a project's rows and arranges them for display. Each row
 * goes through acceptCompendiumRow; the accepted entries are narrowed by filterCompendiumEntries,
 * and its result is grouped by groupCompendiumEntries. Both later steps hand out pointers into the
 * caller's entry vector, so that vector must outlive them and must not be resized while they are
 * in use.
 */
#include "features/ttrpg/domain/compendium_hub_rules.h"

#include <QStringList>
#include <algorithm>

#include "platform/log/debug_log.h"

namespace tellwick::ttrpg {

namespace {

constexpr const char* kHubLogTag = "[CompendiumNav] CompendiumHub: ";

void logHubSkip(const std::string& documentId, const QString& title, const QString& reason) {
  logDebug(QString::fromLatin1(kHubLogTag) + QStringLiteral("SKIP doc=%1 titleLen=%2 reason=%3")
                                                 .arg(QString::fromStdString(documentId))
                                                 .arg(title.size())
                                                 .arg(reason));
}

}  // namespace

// Three checks run in turn: the column decodes, it has a kind text, and the kind is known. The
// kind is looked up here before tryParse, which gives none for both of the last two cases, so that
// the log can tell them apart.
std::optional<CompendiumHubEntry> acceptCompendiumRow(const std::string& documentId, const QString& title,
                                                      const std::optional<std::string>& metadataColumn, bool log) {
  const auto decoded =
      parseCompendiumMetadataJson(metadataColumn, log ? MetadataDecodeLog::report : MetadataDecodeLog::silent);
  if (!decoded) {
    if (log) {
      // "null" means the row has no metadata text at all; an empty text gives 0.
      const QString rawLen =
          metadataColumn ? QString::number(QString::fromStdString(*metadataColumn).size()) : QStringLiteral("null");
      logHubSkip(documentId, title, QStringLiteral("no_parseable_metadata rawLen=") + rawLen);
    }
    return std::nullopt;
  }
  const Json* kind = jsonFind(*decoded, "ymraEntityType");
  if (!kind || !kind->is_string()) {
    if (log) {
      QStringList keys;
      for (auto it = decoded->begin(); it != decoded->end(); ++it) keys << toQString(it.key());
      logHubSkip(documentId, title, QStringLiteral("no_ymraEntityType keys=[%1]").arg(keys.join(QStringLiteral(", "))));
    }
    return std::nullopt;
  }
  // decoded is const, so this is the copying overload, and kind still points into an unchanged
  // object when it is read next.
  auto metadata = CompendiumDocumentMetadata::tryParse(decoded);
  const QString kindText = toQString(kind->get_ref<const std::string&>());
  // With an object and a kind text already established, the one cause left is a text that names no
  // kind.
  if (!metadata) {
    if (log) logHubSkip(documentId, title, QStringLiteral("unknown_type(%1)").arg(kindText));
    return std::nullopt;
  }
  if (log) {
    logDebug(QString::fromLatin1(kHubLogTag) + QStringLiteral("ACCEPTED doc=%1 titleLen=%2 type=%3")
                                                   .arg(QString::fromStdString(documentId))
                                                   .arg(title.size())
                                                   .arg(kindText));
  }
  CompendiumHubEntry entry{documentId, title, std::move(*metadata), title.toLower(), {}};
  // Read from the entry because metadata was moved into it above.
  entry.lowerEntityId = entry.metadata.ymraEntityId.toLower();
  return entry;
}

QString compendiumHubSummary(std::size_t accepted, std::size_t total, const std::string& projectId) {
  return QStringLiteral("[CompendiumNav] CompendiumHub stream: %1 compendium docs out of %2 total for project=%3")
      .arg(accepted)
      .arg(total)
      .arg(QString::fromStdString(projectId));
}

// Matches anywhere in the text, not just at its start: "ENC" finds the title "Silence" as well as
// an id beginning with "enc". The entries' order is kept.
std::vector<const CompendiumHubEntry*> filterCompendiumEntries(const std::vector<CompendiumHubEntry>& entries,
                                                               const QString& query) {
  std::vector<const CompendiumHubEntry*> out;
  out.reserve(entries.size());
  const QString needle = query.toLower();
  for (const CompendiumHubEntry& e : entries) {
    // Only the query is lower-cased here; the entry's side was prepared by acceptCompendiumRow. An
    // entry built elsewhere must fill both lower-case fields or the search misses it.
    if (needle.isEmpty() || e.lowerTitle.contains(needle) || e.lowerEntityId.contains(needle)) out.push_back(&e);
  }
  return out;
}

std::vector<CompendiumHubSection> groupCompendiumEntries(const std::vector<const CompendiumHubEntry*>& entries) {
  std::vector<CompendiumHubSection> sections;
  for (const CompendiumHubEntry* e : entries) {
    auto found = std::find_if(sections.begin(), sections.end(),
                              [&](const CompendiumHubSection& s) { return s.kind == e->metadata.ymraEntityType; });
    if (found == sections.end()) {
      sections.push_back({e->metadata.ymraEntityType, {}});
      // push_back may move the sections to new storage, which invalidates found, so it is taken
      // again.
      found = sections.end() - 1;
    }
    found->entries.push_back(e);
  }
  // Sorts by the singular label, although headers show the plural. Labels are distinct in the
  // kinds table, so the order doesn't depend on which kind came first in the entries.
  std::stable_sort(sections.begin(), sections.end(), [](const CompendiumHubSection& a, const CompendiumHubSection& b) {
    return compendiumTypeLabel(a.kind) < compendiumTypeLabel(b.kind);
  });
  return sections;
}

QString compendiumSectionHeader(CompendiumDocumentType kind, std::size_t count) {
  return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(compendiumTypePluralLabel(kind))).arg(count);
}

// Casting the counter relies on the enum running from 0 without gaps. A qob project gets 14 of the
// 16 kinds.
std::vector<CompendiumDocumentType> creatableCompendiumTypes(bool qobSystem) {
  std::vector<CompendiumDocumentType> out;
  for (int i = 0; i < kCompendiumDocumentTypeCount; ++i) {
    const auto kind = static_cast<CompendiumDocumentType>(i);
    if (qobSystem && (kind == CompendiumDocumentType::spell || kind == CompendiumDocumentType::feat)) continue;
    out.push_back(kind);
  }
  return out;
}

}  // namespace tellwick::ttrpg
