/*
 * Turns document rows into binder state and works out what each selection, focus, creation or
 * batch request means for that state. Rows pass through binderDocumentsFrom, which filters and
 * converts them; onlyContentFieldsChanged then tells whether the new list needs a rebuild by
 * loadedStateFor or only the lighter withNewWordCounts. The remaining functions take a state and
 * return a changed copy, or a value for the caller to write, and keep nothing between calls.
 * Trees, nodes and entities are shared between successive states, so they are replaced and not
 * edited in place.
 */
#include "features/binder/bloc/binder_rules.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "features/documents/domain/section_type.h"
#include "features/ttrpg/domain/compendium_document_metadata.h"
#include "platform/json/json.h"

namespace tellwick::binder {

namespace {

// An absent id is never found, which lets callers pass the state's optional focus or anchor
// directly.
bool binderHasId(const DocumentList& docs, const std::optional<std::string>& id) {
  if (!id) return false;
  return std::any_of(docs.begin(), docs.end(), [&](const DocumentEntity& d) { return d.id == *id; });
}

// Decides what counts as a visible change. A field missing here is treated as content, and a
// change in it alone does not rebuild the tree, so any new field that the binder displays must be
// added. The word count is left out on purpose, because withNewWordCounts carries it over without
// a rebuild.
bool sameBinderFields(const DocumentEntity& a, const DocumentEntity& b) {
  return a.id == b.id && a.title == b.title && a.parentId == b.parentId && a.sortOrder == b.sortOrder &&
         a.depth == b.depth && a.icon == b.icon && a.colorLabel == b.colorLabel && a.documentType == b.documentType &&
         a.status == b.status && a.statusText == b.statusText && a.isFolder == b.isFolder && a.isExpanded == b.isExpanded &&
         a.includeInCompile == b.includeInCompile && a.folderType == b.folderType && a.synopsis == b.synopsis &&
         a.targetWordCount == b.targetWordCount && a.sectionType() == b.sectionType() &&
         a.formatInclusion() == b.formatInclusion();  // the actions menu shows it
}

// Gives none alike for absent metadata, metadata that is no object, a missing key and a value that
// is not a string, so callers need no checks of their own.
std::optional<std::string> metadataString(const std::optional<Json>& metadata, std::string_view key) {
  if (!metadata || !metadata->is_object()) return std::nullopt;
  const Json* value = jsonFind(*metadata, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Asks only for presence: {"sectionType": 5} has the key here, though metadataString gives none
// for it. An explicit null counts as absent.
bool hasMetadataKey(const std::optional<Json>& metadata, std::string_view key) {
  if (!metadata || !metadata->is_object()) return false;
  const Json* value = jsonFind(*metadata, key);
  return value && !value->is_null();
}

// The match is exact, so "Part" is not a part folder.
bool isPartFolder(bool isFolder, const std::optional<Json>& metadata) {
  return isFolder && metadataString(metadata, "sectionType") == std::optional<std::string>("part");
}

// Gives -1 both for no id and for an item that exists but is hidden in a collapsed folder, so
// callers treat the two alike.
int binderIndexOf(const std::vector<const DocumentEntity*>& visible, const std::optional<std::string>& id) {
  if (!id) return -1;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    if (visible[i]->id == *id) return static_cast<int>(i);
  }
  return -1;
}

// Keeps the order of first insertion, which a set would lose. Each call scans the whole list.
void binderAddOnce(std::vector<std::string>& ids, const std::string& id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// The same tree over another list that holds, position by position, the same
// items: the nodes keep their shape and order and share `to`.
DocumentTree repointDocumentTree(const DocumentTree& tree, const DocumentList& from,
                                 const std::shared_ptr<const DocumentList>& to) {
  // Builds new nodes because the earlier state still shares the old ones.
  DocumentTree out;
  out.reserve(tree.size());
  for (const auto& node : tree) {
    auto made = std::make_shared<DocumentTreeNode>();
    // The position comes from pointer distance, so each entity must lie inside the storage of
    // `from`; passing another list than the one the tree was built over makes the subtraction
    // invalid. For example, an entity three elements after from.data() is matched with (*to)[3].
    const auto index = static_cast<std::size_t>(node->entity.get() - from.data());
    // The aliasing constructor points at one element but owns the whole list, so a node keeps its
    // list alive even after the state that held it is gone.
    made->entity = index < to->size() ? std::shared_ptr<const DocumentEntity>(to, &(*to)[index]) : node->entity;
    made->isExpanded = node->isExpanded;
    made->children = repointDocumentTree(node->children, from, to);
    out.push_back(std::move(made));
  }
  return out;
}

}  // namespace

// The text search spares most rows a JSON parse: {"sectionType":"scene"} is turned away by it. It
// also works when the object is stored inside a JSON string, since the key itself has no
// characters that need escaping there. A match only means that the text must be parsed; the parsed
// value decides.
bool isCompendiumEntry(const std::optional<std::string>& metadataText) {
  // An entry's metadata names its kind; a text without the key (and without
  // escapes that could spell it) is none, and most documents' texts are so.
  if (!metadataText || (metadataText->find("ymraEntityType") == std::string::npos &&
                        metadataText->find("\\u") == std::string::npos)) {
    return false;
  }
  const auto metadata = ttrpg::parseCompendiumMetadataJson(metadataText);
  return ttrpg::CompendiumDocumentMetadata::tryParse(metadata).has_value() || ttrpg::isLegacyFactionMetadata(metadata);
}

namespace {

// Most documents of a project carry one of a few metadata texts ({"sectionType":"scene"}):
// each distinct text is decoded once per list, and the rest take a copy.
class MetadataTexts {
 public:
  // The 64 only limits the space reserved up front; the map still grows when there are more
  // distinct texts.
  explicit MetadataTexts(std::size_t rows) { decoded_.reserve(std::min<std::size_t>(rows, 64)); }
  // `text` must outlive this object.
  std::optional<Json> decode(const std::optional<std::string>& text) {
    // Absent and empty texts go past the map, as an absent one has no string to use as a key.
    if (!text || text->empty()) return decodeDocumentMetadata(text);
    // Inserts an empty result for a new text and reports whether it was new. With 200 rows of one
    // text, the first decodes it and the other 199 find it. A result of none is remembered too, so
    // an undecodable text is not tried again.
    const auto [at, made] = decoded_.try_emplace(std::string_view(*text));
    if (made) at->second = decodeDocumentMetadata(text);
    return at->second;
  }

 private:
  std::unordered_map<std::string_view, std::optional<Json>> decoded_;
};

}  // namespace

std::shared_ptr<const DocumentList> binderDocumentsFrom(const std::vector<database::DocumentEntry>& rows) {
  auto docs = std::make_shared<DocumentList>();
  docs->reserve(rows.size());
  MetadataTexts texts(rows.size());
  for (const auto& row : rows) {
    if (!isCompendiumEntry(row.metadata)) docs->push_back(DocumentEntity::fromEntry(row, texts.decode(row.metadata)));
  }
  return docs;
}

std::shared_ptr<const DocumentList> binderDocumentsFrom(std::vector<database::DocumentEntry>&& rows) {
  auto docs = std::make_shared<DocumentList>();
  docs->reserve(rows.size());
  MetadataTexts texts(rows.size());
  for (auto& row : rows) {
    if (isCompendiumEntry(row.metadata)) continue;
    // Has to come before the row is moved from in the next statement, which takes the metadata
    // text with it.
    std::optional<Json> metadata = texts.decode(row.metadata);
    docs->push_back(DocumentEntity::fromEntry(std::move(row), std::move(metadata)));
  }
  return docs;
}

// Compares position by position, so the same items in another order are a change. A true result
// therefore also means that index i names the same document in both lists, which withNewWordCounts
// relies on.
bool onlyContentFieldsChanged(const DocumentList& before, const DocumentList& after) {
  if (before.size() != after.size()) return false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!sameBinderFields(before[i], after[i])) return false;
  }
  return true;
}

// Call it only after onlyContentFieldsChanged has returned true for the same lists; here just the
// sizes are compared, not the ids.
std::optional<BinderLoaded> withNewWordCounts(const BinderLoaded& state,
                                              const std::shared_ptr<const DocumentList>& documents) {
  const DocumentList& before = state.documents();
  if (before.size() != documents->size()) return std::nullopt;
  bool changed = false;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Compares each count rather than the totals: going from 100 and 200 to 200 and 100 leaves the
    // total at 300, but both rows must show new numbers.
    changed = changed || before[i].wordCount != (*documents)[i].wordCount;
    total += (*documents)[i].wordCount;
  }
  if (!changed) return std::nullopt;
  BinderLoaded next = state;
  // Uses `before`, the list that state.tree still points into, to find the positions. The state
  // passed in is not touched, so that reference stays valid.
  next.tree = repointDocumentTree(state.tree, before, documents);
  next.documentList = documents;
  next.totalWordCount = total;
  return next;
}

BinderLoaded loadedStateFor(const BinderState& current, const std::string& projectId,
                            std::shared_ptr<const DocumentList> documents) {
  BinderLoaded next;
  next.projectId = projectId;
  // The tree and the total are made first, because the list pointer is moved away just below.
  next.tree = buildDocumentTree(documents);
  for (const auto& d : *documents) next.totalWordCount += d.wordCount;
  next.documentList = std::move(documents);
  if (const auto* loaded = std::get_if<BinderLoaded>(&current)) {
    const DocumentList& docs = next.documents();
    next.searchQuery = loaded->searchQuery;
    if (binderHasId(docs, loaded->focusedDocumentId)) next.focusedDocumentId = loaded->focusedDocumentId;
    if (binderHasId(docs, loaded->selectionAnchorId)) next.selectionAnchorId = loaded->selectionAnchorId;
    // Holds views of the ids in the new list, which `next` keeps alive; the set makes each
    // selected id a quick lookup, and the loop over the old selection keeps its order.
    std::unordered_set<std::string_view> ids;
    for (const auto& d : docs) ids.insert(d.id);
    for (const auto& id : loaded->selectedDocumentIds) {
      if (ids.contains(id)) next.selectedDocumentIds.push_back(id);
    }
  }
  return next;
}

std::optional<BinderLoaded> toggleSelection(const BinderLoaded& state, const std::string& documentId) {
  BinderLoaded next = state;
  auto& ids = next.selectedDocumentIds;
  auto found = std::find(ids.begin(), ids.end(), documentId);
  if (found != ids.end()) ids.erase(found);
  else ids.push_back(documentId);
  next.focusedDocumentId = documentId;
  const DocumentEntity* d = state.findDocument(documentId);
  // Taking a document out of the selection makes it the anchor as well. A folder, or an id with no
  // document, leaves the earlier anchor in place.
  if (d && !d->isFolder) next.selectionAnchorId = documentId;
  return next;
}

// Adds to the selection instead of replacing it, and leaves the anchor alone, so a second range
// starts from the same item. With the anchor at row 3 and the target at row 0, rows 0 to 3 are
// added in display order, except folders and those already selected.
std::optional<BinderLoaded> rangeSelect(const BinderLoaded& state, const std::string& documentId) {
  const auto visible = state.flattenedVisibleDocuments();
  const int target = binderIndexOf(visible, documentId);
  const int anchor = binderIndexOf(visible, state.selectionAnchorId);
  BinderLoaded next = state;
  next.focusedDocumentId = documentId;
  // Without both ends on screen there is no range, so the item is selected alone and becomes the
  // anchor for the next one. This holds for a folder too, unlike inside a range.
  if (target < 0 || anchor < 0) {
    binderAddOnce(next.selectedDocumentIds, documentId);
    next.selectionAnchorId = documentId;
    return next;
  }
  const int from = std::min(target, anchor);
  const int to = std::max(target, anchor);
  for (int i = from; i <= to; ++i) {
    if (!visible[static_cast<std::size_t>(i)]->isFolder) {
      binderAddOnce(next.selectedDocumentIds, visible[static_cast<std::size_t>(i)]->id);
    }
  }
  return next;
}

std::optional<BinderLoaded> clearSelection(const BinderLoaded& state) {
  // With nothing selected there is no new state, and an anchor that may still be set stays.
  if (state.selectedDocumentIds.empty()) return std::nullopt;
  BinderLoaded next = state;
  next.selectedDocumentIds.clear();
  next.selectionAnchorId.reset();
  return next;
}

// Stores the id without looking it up; an id that has no document is dropped at the next
// loadedStateFor.
BinderLoaded focusDocument(const BinderLoaded& state, const std::optional<std::string>& documentId) {
  BinderLoaded next = state;
  next.focusedDocumentId = documentId;
  return next;
}

std::optional<BinderLoaded> moveFocus(const BinderLoaded& state, int delta) {
  const auto visible = state.flattenedVisibleDocuments();
  if (visible.empty()) return std::nullopt;
  const int at = binderIndexOf(visible, state.focusedDocumentId);
  const int last = static_cast<int>(visible.size()) - 1;
  // With five rows and the focus on index 3, a delta of 4 gives 7, which the clamp turns into 4.
  // Without a visible focus, a delta of -1 starts at index 4 and a delta of 1 at index 0.
  int next = at < 0 ? (delta < 1 ? last : 0) : at + delta;
  next = std::clamp(next, 0, last);
  return focusDocument(state, visible[static_cast<std::size_t>(next)]->id);
}

std::optional<BinderLoaded> clearSuggestion(const BinderLoaded& state) {
  if (!state.pendingSuggestion) return std::nullopt;
  return state.copyWith({.clearPendingSuggestion = true});
}

std::optional<std::string> folderToToggle(const BinderLoaded& state, bool expand) {
  if (!state.focusedDocumentId) return std::nullopt;
  const DocumentEntity* d = state.findDocument(*state.focusedDocumentId);
  // The caller toggles the returned folder, so one already in the wanted state must give none, or
  // a repeated expand would close it.
  if (!d || !d->isFolder || d->isExpanded == expand) return std::nullopt;
  return d->id;
}

std::optional<FolderType> defaultFolderTypeFor(DocumentType type, bool isFolder, const std::optional<Json>& metadata) {
  // Must come before the general folder test, which would send a part to the top level.
  if (isPartFolder(isFolder, metadata)) return FolderType::manuscript;
  if (isFolder) return std::nullopt;
  // There is no default branch, so a compiler that warns about unhandled enumerators can point
  // here when a document type is added.
  switch (type) {
    case DocumentType::chapter:
    case DocumentType::scene:
    case DocumentType::beat:
      return FolderType::manuscript;
    case DocumentType::note:
      return FolderType::notes;
    case DocumentType::character:
      return FolderType::characters;
    case DocumentType::location:
      return FolderType::locations;
    case DocumentType::research:
      return FolderType::research;
    case DocumentType::organization:
      return FolderType::organizations;
    case DocumentType::folder:
      break;
  }
  return std::nullopt;
}

// The type is ignored for folders: a plain folder is left out unless it belongs to the manuscript
// or is a part. For other items, a chapter gives true and a note false.
bool includeInCompileFor(DocumentType type, bool isFolder, const std::optional<Json>& metadata,
                         bool manuscriptFolder) {
  if (isFolder) return manuscriptFolder || isPartFolder(isFolder, metadata);
  return type != DocumentType::note && type != DocumentType::character && type != DocumentType::location &&
         type != DocumentType::organization;
}

std::optional<SectionType> sectionTypeOffer(DocumentType type, bool isFolder, const std::optional<Json>& metadata,
                                            const std::string& title) {
  if (isFolder) return std::nullopt;
  if (type != DocumentType::chapter && type != DocumentType::scene && type != DocumentType::beat) return std::nullopt;
  // A section type already present, even an unreadable one, is left to stand and no offer is made
  // over it.
  if (hasMetadataKey(metadata, "sectionType")) return std::nullopt;
  return suggestSectionType(title);
}

// With A, B and C visible in that order, the ids C, X, A, C with X hidden become A, C, X. When no
// binder is loaded there is no display order, and the ids come back unchanged, repeats included.
std::vector<std::string> orderedBatchIds(const BinderState& state, const std::vector<std::string>& ids) {
  const auto* loaded = std::get_if<BinderLoaded>(&state);
  if (!loaded) return ids;
  std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
  std::vector<std::string> out;
  for (const DocumentEntity* d : loaded->flattenedVisibleDocuments()) {
    if (wanted.contains(d->id)) binderAddOnce(out, d->id);
  }
  // Picks up the hidden ids; those placed by the first loop are skipped as already present.
  for (const auto& id : ids) binderAddOnce(out, id);
  return out;
}

}  // namespace tellwick::binder
