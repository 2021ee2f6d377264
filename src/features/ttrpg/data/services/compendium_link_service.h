#pragma once

// Compendium entries and the editor's tabletop blocks linked to them (a
// block's node names its entry under "linkedCompendiumId"). Entries are made
// from new blocks and listed by kind for the block picker; an entry's saved
// fields go to every linked top-level block, and a linked block's edit goes
// to its entry. The link lives only in the block.

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/documents/domain/entities/block_fields.h"
#include "features/ttrpg/data/services/compendium_entries.h"
#include "features/ttrpg/data/services/compendium_link_index.h"
#include "features/ttrpg/domain/compendium_document_metadata.h"
#include "platform/json/json.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::ttrpg {

// A live row that may be an entry, undecoded.
struct CompendiumEntryRow {
  std::string documentId;
  QString title;
  std::string metadata;
};

class CompendiumLinkService final : public CompendiumEntries {
 public:
  // The entries' rows by project and the kind their metadata names.
  static constexpr const char* kEntryKindIndex = "tellwick_documents_compendium_kind";

  // The module ids the project's characters, locations, organizations and
  // timeline events already use, so a new entry never repeats one.
  using RecordModuleIds = std::function<std::set<QString>(const std::string& projectId)>;

  explicit CompendiumLinkService(database::AppDatabase& db, RecordModuleIds recordModuleIds = {});

  // A new entry at the binder root; its id. `customFields` wins over
  // `inlineFields` when both are given. An empty title stores
  // "Untitled <Label>"; the entity id comes from the stored title and is
  // made unique in the project with "_2", "_3", ...
  [[nodiscard]] Result<std::string, database::DatabaseError> createFromInlineBlock(
      CompendiumDocumentType kind, const QString& title, const std::string& projectId,
      const std::optional<editor::BlockFields>& inlineFields = std::nullopt,
      const std::optional<Json>& customFields = std::nullopt) const override;

  // A new empty entry made in the Compendium section: as above with no
  // fields, carrying the project's module id when it has one.
  [[nodiscard]] Result<std::string, database::DatabaseError> createEntry(CompendiumDocumentType kind,
                                                                         const QString& name,
                                                                         const std::string& projectId,
                                                                         const std::optional<QString>& moduleId) const;

  // The project's live entries of the kind, in binder order.
  [[nodiscard]] Result<std::vector<CompendiumEntryInfo>, database::DatabaseError> getCompendiumEntriesOfType(
      CompendiumDocumentType kind, const std::string& projectId) const override;
  // Every live entry of the project, of any kind, in binder order.
  [[nodiscard]] Result<std::vector<CompendiumEntryInfo>, database::DatabaseError> getCompendiumEntries(
      const std::string& projectId) const;
  // The rows behind getCompendiumEntries, before their metadata is decoded
  // (rows whose metadata cannot name a kind are left out).
  [[nodiscard]] Result<std::vector<CompendiumEntryRow>, database::DatabaseError> getCompendiumEntryRows(
      const std::string& projectId) const;

  // The entry's whole field map replaced by the block's; nothing else of the
  // metadata changes. A missing entry or one without an object does nothing.
  // Failures are logged, never passed on.
  void syncToCompendium(const std::string& entryId, const editor::BlockFields& blockFields) const;

  // A linked block's edit in the editor: copied only when the entry belongs to
  // the project and is of the block's kind (a block from sync, a shared
  // document or the assistant may name any document); a skip is logged by id.
  void syncBlockEditToCompendium(const std::string& entryId, const std::string& projectId,
                                 CompendiumDocumentType blockKind, const editor::BlockFields& blockFields) const;

  // The entry's fields put into every top-level block linked to it, in the
  // project's live documents (found through the link index, so documents
  // that do not link the entry are not read). A document changed by someone
  // else between its read and its write is read again once, then skipped.
  // The number of documents written; failures are logged, never passed on.
  int syncToInlineBlocks(const std::string& entryId, const Json& customFields, const std::string& projectId) const;

  // The entity id a new entry of the kind with this stored title gets.
  [[nodiscard]] Result<QString, database::DatabaseError> uniqueEntityId(CompendiumDocumentType kind,
                                                                       const QString& storedTitle,
                                                                       const std::string& projectId) const;

  // Runs after a document is read and before its guarded write (tests).
  void setBeforeWriteHook(std::function<void(const std::string& documentId)> hook) {
    beforeWrite_ = std::move(hook);
  }
  // How a document's new content was made (tests): only its linked node
  // entries re-encoded, or the whole document read and written again.
  enum class RewritePath { linkedNodesOnly, wholeDocument };
  void setRewritePathHook(std::function<void(const std::string& documentId, RewritePath path)> hook) {
    rewritePath_ = std::move(hook);
  }

 private:
  Result<std::string, database::DatabaseError> insertEntry(CompendiumDocumentType kind, const QString& title,
                                                           const std::string& projectId, Json customFields,
                                                           const std::optional<QString>& moduleId) const;
  Result<std::vector<CompendiumEntryRow>, database::DatabaseError> readEntryRows(
      const std::string& projectId, std::optional<CompendiumDocumentType> kind) const;
  Result<std::vector<CompendiumEntryInfo>, database::DatabaseError> readEntries(
      const std::string& projectId, std::optional<CompendiumDocumentType> kind) const;
  enum class WriteOutcome { written, unchanged, stale, failed };
  WriteOutcome rewriteLinkedBlocks(const std::string& documentId, const std::string& entryId,
                                   const editor::BlockFields& fields) const;
  struct Written {
    std::size_t size = 0;
    std::pair<std::size_t, std::size_t> digest;
    int words = 0;
    int characters = 0;
  };
  std::pair<std::size_t, std::size_t> digestOf(const std::string& content) const;
  std::optional<Written> writtenByUs(const std::string& documentId, const std::string& content) const;
  void rememberWritten(const std::string& documentId, const std::string& content, int words, int characters) const;

  database::AppDatabase* db_;
  CompendiumLinkIndex links_;
  mutable std::atomic<bool> kindIndexMade_{false};
  RecordModuleIds recordModuleIds_;
  std::function<void(const std::string& documentId)> beforeWrite_;
  std::function<void(const std::string& documentId, RewritePath path)> rewritePath_;
  // The content this service last wrote to each document, by fingerprint:
  // stored text that still matches is in the writer's own form, so only its
  // linked node entries need encoding again, and its counts are known.
  std::size_t seeds_[2];
  mutable std::mutex writtenMutex_;
  mutable std::unordered_map<std::string, Written> written_;
};

// "Untitled <Label>" for an empty (or blank) title, else the title trimmed.
QString compendiumStoredTitle(CompendiumDocumentType kind, const QString& title);

// The text under "moduleId" in the project metadata's "ymra" object; none
// when either is missing or the value is no text.
std::optional<QString> projectModuleId(const std::optional<Json>& projectMetadata);

// The editor's copy of a linked block's edit, for the block class's short
// name ("Item", "Quest"): posted to the event loop and never waited on; other
// kinds are not copied. Failures are the service's to log.
using BlockEditCopy = std::function<void(const QString& entryId, const QString& blockKind,
                                         const editor::BlockFields& fields)>;
BlockEditCopy postedBlockEditCopy(std::shared_ptr<const CompendiumLinkService> link, std::string projectId);

}  // namespace tellwick::ttrpg
