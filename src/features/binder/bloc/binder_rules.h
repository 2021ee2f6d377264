#pragma once

// The binder's decisions as plain functions of the state and an event's
// values, so they are tested without an event loop. A function that gives
// none leaves the state as it is.

#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/documents_table.h"
#include "features/binder/bloc/binder_state.h"
#include "features/documents/domain/document_type.h"
#include "features/documents/domain/folder_type.h"
#include "platform/json/json_fwd.h"

namespace tellwick::binder {

// A row whose metadata names a tabletop compendium kind under
// "ymraEntityType" (also when the object is stored as a JSON text), or the
// legacy "faction". Unreadable metadata is no entry.
bool isCompendiumEntry(const std::optional<std::string>& metadataText);

// The rows the binder shows, as entities, in order.
std::shared_ptr<const DocumentList> binderDocumentsFrom(const std::vector<database::DocumentEntry>& rows);
// The same from rows given up: their texts move into the entities.
std::shared_ptr<const DocumentList> binderDocumentsFrom(std::vector<database::DocumentEntry>&& rows);

// True when the lists differ only in content fields (content, counts,
// version, other metadata keys, times), which never make a new binder state.
bool onlyContentFieldsChanged(const DocumentList& before, const DocumentList& after);

// For a list that changed only in content fields: the state with the new
// list and its word counts, the tree keeping its shape (no rebuild); none
// when no word count changed.
std::optional<BinderLoaded> withNewWordCounts(const BinderLoaded& state,
                                              const std::shared_ptr<const DocumentList>& documents);

// The loaded state for a new list: from a loaded state the search, the focus,
// the selection and the anchor survive as far as their items do; from any
// other state everything starts empty. The suggestion is dropped.
BinderLoaded loadedStateFor(const BinderState& current, const std::string& projectId,
                            std::shared_ptr<const DocumentList> documents);

// Selection, focus and search.
std::optional<BinderLoaded> toggleSelection(const BinderLoaded& state, const std::string& documentId);
std::optional<BinderLoaded> rangeSelect(const BinderLoaded& state, const std::string& documentId);
std::optional<BinderLoaded> clearSelection(const BinderLoaded& state);
BinderLoaded focusDocument(const BinderLoaded& state, const std::optional<std::string>& documentId);
std::optional<BinderLoaded> moveFocus(const BinderLoaded& state, int delta);
std::optional<BinderLoaded> clearSuggestion(const BinderLoaded& state);
// The folder to toggle for an expand or collapse of the focused item.
std::optional<std::string> folderToToggle(const BinderLoaded& state, bool expand);

// Creating: the special folder a new item goes into without a parent (none:
// the top level), its compile flag, and the section type offered for a title.
// `manuscriptFolder`: a folder of the book's own (none of the binder's kinds
// of folder, and in none of another kind), which is one of its chapters.
std::optional<FolderType> defaultFolderTypeFor(DocumentType type, bool isFolder, const std::optional<Json>& metadata);
bool includeInCompileFor(DocumentType type, bool isFolder, const std::optional<Json>& metadata,
                         bool manuscriptFolder = false);
std::optional<SectionType> sectionTypeOffer(DocumentType type, bool isFolder, const std::optional<Json>& metadata,
                                            const std::string& title);

// A batch move's ids in display order (those not visible after, in the
// event's order, without repeats).
std::vector<std::string> orderedBatchIds(const BinderState& state, const std::vector<std::string>& ids);

}  // namespace tellwick::binder
