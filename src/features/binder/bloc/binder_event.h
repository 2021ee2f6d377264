/*
 * Carries the requests made of a binder, and its watch's reports back to it, as value structs
 * under one polymorphic base. A sender builds an event and adds it to BinderBloc, which handles
 * them one at a time. Selection and focus requests are decided by the functions in
 * binder_rules.cpp, while changes to documents are written to the table and come back as
 * BinderDocumentsUpdated, from which the next loaded state is built. CreateDocumentEvent can also
 * be answered directly, through a CreateDocumentOutcome matched by its request id. An absent
 * optional often has a meaning of its own, such as the top level or a cleared value, so senders
 * must not put an empty string in its place.
 */
#pragma once

// The events of a project's binder. Each compares by value with an event of
// its own type. Ids are the ids of documents rows; events that name ids with
// no row change nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/documents_table.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/documents/domain/document_type.h"
#include "features/documents/domain/format_inclusion.h"
#include <nlohmann/json.hpp>

#include "platform/json/json_fwd.h"

namespace tellwick::binder {

// The virtual destructor lets an event be destroyed through a pointer to this base. It also stops
// the derived structs from being aggregates, so they are made through their constructors, or
// default-constructed and then filled field by field.
struct BinderEvent {
  virtual ~BinderEvent() = default;
};

struct LoadBinderEvent final : BinderEvent {
  explicit LoadBinderEvent(std::string projectId) : projectId(std::move(projectId)) {}
  std::string projectId;
  bool operator==(const LoadBinderEvent&) const = default;
};

// Sent only by the binder's own watch.
struct BinderDocumentsUpdated final : BinderEvent {
  // Takes the rows by value and moves them in, so a caller that gives up its vector pays for no
  // copy of the texts.
  BinderDocumentsUpdated(std::string projectId, std::vector<database::DocumentEntry> documents)
      : projectId(std::move(projectId)), documents(std::move(documents)) {}
  std::string projectId;
  // Table rows, not yet entities: binderDocumentsFrom converts them and leaves the compendium
  // entries out, so this count can be higher than the number of documents in the state.
  std::vector<database::DocumentEntry> documents;
  // Looks at the project and the number of rows only. Two updates of ten rows each are equal here
  // even when a title differs, so a change of the documents has to be found by comparing the
  // lists, as onlyContentFieldsChanged does.
  bool operator==(const BinderDocumentsUpdated& o) const {
    return projectId == o.projectId && documents.size() == o.documents.size();
  }
};

// Sent only by the binder's own watch, when its read failed.
struct BinderWatchFailed final : BinderEvent {
  BinderWatchFailed(std::string projectId, std::string error) : projectId(std::move(projectId)), error(std::move(error)) {}
  std::string projectId;
  std::string error;
  bool operator==(const BinderWatchFailed&) const = default;
};

// Has no constructor: a sender default-constructs it and sets the fields it needs. Left alone, the
// fields describe a chapter without a parent, with an empty title and an empty project id, so at
// least the project must be set.
struct CreateDocumentEvent final : BinderEvent {
  std::string projectId;
  // Without a parent the place follows from the type: defaultFolderTypeFor names the special
  // folder, for example the notes folder for a note, or none for the top level.
  std::optional<std::string> parentId;
  std::string title;
  DocumentType documentType = DocumentType::chapter;
  // The rules test this flag before documentType, so a folder whose type was left at chapter is
  // still treated as a folder and gets no default folder of the chapter kind.
  bool isFolder = false;
  std::optional<std::string> content;
  std::optional<std::string> synopsis;
  std::optional<std::string> folderType;  // a FolderType name
  // A "sectionType" key matters already at creation: the value "part" makes a folder count as part
  // of the manuscript, and any value but null keeps a section type from being offered for the
  // title.
  std::optional<Json> metadata;           // an object
  std::optional<std::string> id;          // the new item's id; none: a fresh one
  WorldbuildingSeed seed;                 // what a character, location or organization starts with
  // Set by a sender that waits for the item: the binder answers it on
  // BinderBloc::createOutcomes() with the new id or the failure text.
  std::optional<std::string> requestId;
  bool operator==(const CreateDocumentEvent&) const = default;
};

// The answer to a CreateDocumentEvent that carried a request id.
struct CreateDocumentOutcome {
  // The id from the event, by which a waiting sender picks its own answer out of a stream shared
  // by all senders.
  std::string requestId;
  // Test this for success rather than an empty error text.
  std::optional<std::string> documentId;  // none: not created
  std::string error;                      // the binder's message when not created
};

// Goes through BinderHistory, as deletions, moves and section-type changes do, so it can be
// undone.
struct RenameDocumentEvent final : BinderEvent {
  RenameDocumentEvent(std::string documentId, std::string newTitle)
      : documentId(std::move(documentId)), newTitle(std::move(newTitle)) {}
  std::string documentId;
  std::string newTitle;
  bool operator==(const RenameDocumentEvent&) const = default;
};

struct DeleteDocumentEvent final : BinderEvent {
  explicit DeleteDocumentEvent(std::string documentId) : documentId(std::move(documentId)) {}
  std::string documentId;
  bool operator==(const DeleteDocumentEvent&) const = default;
};

// Parent and position travel together, so a reorder within one folder must name the current parent
// again: leaving it out asks for the top level.
struct MoveDocumentEvent final : BinderEvent {
  MoveDocumentEvent(std::string documentId, std::optional<std::string> newParentId, std::int64_t sortOrder)
      : documentId(std::move(documentId)), newParentId(std::move(newParentId)), sortOrder(sortOrder) {}
  std::string documentId;
  std::optional<std::string> newParentId;  // none: the top level
  std::int64_t sortOrder = 0;
  bool operator==(const MoveDocumentEvent&) const = default;
};

struct BatchMoveDocumentsEvent final : BinderEvent {
  BatchMoveDocumentsEvent(std::vector<std::string> documentIds, std::optional<std::string> newParentId,
                          std::int64_t sortOrder)
      : documentIds(std::move(documentIds)), newParentId(std::move(newParentId)), sortOrder(sortOrder) {}
  // The order given here is not necessarily the order of the result: orderedBatchIds puts the
  // visible items in display order first and drops repeats.
  std::vector<std::string> documentIds;
  std::optional<std::string> newParentId;
  std::int64_t sortOrder = 0;  // of the first moved item
  bool operator==(const BatchMoveDocumentsEvent&) const = default;
};

// Events over one document id and nothing else.
template <int Tag>
struct BinderDocumentIdEvent : BinderEvent {
  // The tag gives each event below a base type of its own, so code written for one base
  // instantiation cannot take another event by accident. A new event needs an unused number.
  explicit BinderDocumentIdEvent(std::string documentId) : documentId(std::move(documentId)) {}
  std::string documentId;
  bool operator==(const BinderDocumentIdEvent&) const = default;
};
// Asks for a flip, not for a given state: sent twice, it ends where it began. A sender that wants
// a folder open or closed uses ExpandCollapseFocusedEvent, which checks first.
struct ToggleExpandedEvent final : BinderDocumentIdEvent<1> {
  using BinderDocumentIdEvent::BinderDocumentIdEvent;
};
struct ToggleIncludeInCompileEvent final : BinderDocumentIdEvent<2> {
  using BinderDocumentIdEvent::BinderDocumentIdEvent;
};
struct DuplicateDocumentEvent final : BinderDocumentIdEvent<3> {
  using BinderDocumentIdEvent::BinderDocumentIdEvent;
};
// Adds the item to the selection or takes it out, and moves the focus to it in both cases.
struct ToggleDocumentSelectionEvent final : BinderDocumentIdEvent<4> {
  using BinderDocumentIdEvent::BinderDocumentIdEvent;
};
// The id is only the far end of the range. The near end is the anchor in the state, and without a
// visible anchor just this item is added.
struct RangeSelectDocumentsEvent final : BinderDocumentIdEvent<5> {
  using BinderDocumentIdEvent::BinderDocumentIdEvent;
};

struct FocusDocumentEvent final : BinderEvent {
  explicit FocusDocumentEvent(std::optional<std::string> documentId) : documentId(std::move(documentId)) {}
  std::optional<std::string> documentId;  // none clears the focus
  bool operator==(const FocusDocumentEvent&) const = default;
};

// Steps through the visible rows, so children of collapsed folders are passed over.
struct MoveFocusEvent final : BinderEvent {
  explicit MoveFocusEvent(int delta) : delta(delta) {}
  // Positive moves down the list and negative up, stopping at either end. With no visible focused
  // item, a value below 1 starts at the last row and any other at the first.
  int delta = 1;
  bool operator==(const MoveFocusEvent&) const = default;
};

// Carries no id because it acts on the focused item; folderToToggle gives nothing to do for a
// document, or for a folder already in the wanted state.
struct ExpandCollapseFocusedEvent final : BinderEvent {
  explicit ExpandCollapseFocusedEvent(bool expand) : expand(expand) {}
  bool expand = true;
  bool operator==(const ExpandCollapseFocusedEvent&) const = default;
};

struct SearchBinderEvent final : BinderEvent {
  // The query stays in the state when the documents are reloaded, so it does not have to be sent
  // again after each change.
  explicit SearchBinderEvent(std::string query) : query(std::move(query)) {}
  std::string query;
  bool operator==(const SearchBinderEvent&) const = default;
};

struct UpdateDocumentSynopsisEvent final : BinderEvent {
  UpdateDocumentSynopsisEvent(std::string documentId, std::optional<std::string> synopsis)
      : documentId(std::move(documentId)), synopsis(std::move(synopsis)) {}
  std::string documentId;
  std::optional<std::string> synopsis;  // none clears it
  bool operator==(const UpdateDocumentSynopsisEvent&) const = default;
};

struct UpdateDocumentStatusEvent final : BinderEvent {
  UpdateDocumentStatusEvent(std::string documentId, std::string status)
      : documentId(std::move(documentId)), status(std::move(status)) {}
  std::string documentId;
  std::string status;  // the stored status text
  bool operator==(const UpdateDocumentStatusEvent&) const = default;
};

// Carries ids without numbers: the position of an id in the list is its new place, so the sender
// must give them already sorted.
struct UpdateDocumentSortOrderEvent final : BinderEvent {
  explicit UpdateDocumentSortOrderEvent(std::vector<std::string> documentIds) : documentIds(std::move(documentIds)) {}
  std::vector<std::string> documentIds;  // in the new order
  bool operator==(const UpdateDocumentSortOrderEvent&) const = default;
};

struct UpdateDocumentLabelEvent final : BinderEvent {
  UpdateDocumentLabelEvent(std::string documentId, std::optional<std::string> label)
      : documentId(std::move(documentId)), label(std::move(label)) {}
  std::string documentId;
  std::optional<std::string> label;  // none clears it
  bool operator==(const UpdateDocumentLabelEvent&) const = default;
};

// Writes one key of the document's metadata and keeps every other key.
struct UpdateDocumentMetadataValueEvent final : BinderEvent {
  UpdateDocumentMetadataValueEvent(std::string documentId, std::string key, std::optional<std::string> value)
      : documentId(std::move(documentId)), key(std::move(key)), value(std::move(value)) {}
  std::string documentId;
  std::string key;
  std::optional<std::string> value;  // none removes the key
  bool operator==(const UpdateDocumentMetadataValueEvent&) const = default;
};
// Drops the range anchor along with the selected ids, but leaves the focus where it is.
struct ClearSelectionEvent final : BinderEvent {
  bool operator==(const ClearSelectionEvent&) const = default;
};

// Each setting has a value and a clear flag, because an absent value alone could not tell "leave
// it as it is" from "remove it". A default-constructed event therefore asks for no change.
struct UpdateFolderSettingsEvent final : BinderEvent {
  std::string documentId;
  std::optional<std::string> folderType;
  bool clearFolderType = false;
  std::optional<std::string> icon;
  bool clearIcon = false;
  std::optional<std::string> colorLabel;
  bool clearColorLabel = false;
  bool operator==(const UpdateFolderSettingsEvent&) const = default;
};

// The section type is kept under the document's "sectionType" metadata key, but has its own event
// because it goes through the undo history, unlike a plain metadata value.
struct UpdateSectionTypeEvent final : BinderEvent {
  UpdateSectionTypeEvent(std::string documentId, std::optional<std::string> sectionType)
      : documentId(std::move(documentId)), sectionType(std::move(sectionType)) {}
  std::string documentId;
  std::optional<std::string> sectionType;  // a SectionType name; none removes it
  bool operator==(const UpdateSectionTypeEvent&) const = default;
};

struct UpdateFormatInclusionEvent final : BinderEvent {
  UpdateFormatInclusionEvent(std::string documentId, FormatInclusion formatInclusion)
      : documentId(std::move(documentId)), formatInclusion(formatInclusion) {}
  std::string documentId;
  FormatInclusion formatInclusion = FormatInclusion::all;
  bool operator==(const UpdateFormatInclusionEvent&) const = default;
};

// Dismisses the pending suggestion. A rebuilt state from loadedStateFor drops it as well, so this
// is needed only while the documents stay as they are.
struct ClearSuggestionEvent final : BinderEvent {
  bool operator==(const ClearSuggestionEvent&) const = default;
};

// One event for all the ids, so that the selection can be handled as a whole instead of one
// deletion at a time.
struct BatchDeleteEvent final : BinderEvent {
  explicit BatchDeleteEvent(std::vector<std::string> documentIds) : documentIds(std::move(documentIds)) {}
  std::vector<std::string> documentIds;
  bool operator==(const BatchDeleteEvent&) const = default;
};

struct BatchSetStatusEvent final : BinderEvent {
  BatchSetStatusEvent(std::vector<std::string> documentIds, std::string status)
      : documentIds(std::move(documentIds)), status(std::move(status)) {}
  std::vector<std::string> documentIds;
  std::string status;
  bool operator==(const BatchSetStatusEvent&) const = default;
};

struct BatchSetLabelEvent final : BinderEvent {
  BatchSetLabelEvent(std::vector<std::string> documentIds, std::optional<std::string> label)
      : documentIds(std::move(documentIds)), label(std::move(label)) {}
  std::vector<std::string> documentIds;
  std::optional<std::string> label;
  bool operator==(const BatchSetLabelEvent&) const = default;
};

// Names no document or project: what is undone comes from BinderHistory, which is shared by the
// whole process.
struct UndoBinderEvent final : BinderEvent {
  bool operator==(const UndoBinderEvent&) const = default;
};

struct RedoBinderEvent final : BinderEvent {
  bool operator==(const RedoBinderEvent&) const = default;
};

}  // namespace tellwick::binder
