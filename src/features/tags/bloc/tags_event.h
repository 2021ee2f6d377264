/*
 * Declares the messages the tags bloc accepts, all plain data derived from one base. Views send
 * the load, edit and filter events, while the bloc sends itself the last three from its watch
 * callbacks. Those three carry a load number, which the handlers compare with the current one to
 * drop late arrivals.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/database/operations/tag_operations.h"
#include "features/tags/domain/tag_entity.h"

namespace tellwick::tags {

// The virtual destructor lets an event be destroyed through a pointer to this base.
struct TagsEvent {
  virtual ~TagsEvent() = default;
};

// Loads the project's tags and links and follows both tables.
struct LoadTagsEvent : TagsEvent {
  explicit LoadTagsEvent(std::string id) : projectId(std::move(id)) {}
  std::string projectId;
};

// Carries no project: the handler takes it from the loaded state.
struct CreateTagEvent : TagsEvent {
  CreateTagEvent(std::string n, std::optional<std::string> c) : name(std::move(n)), color(std::move(c)) {}
  std::string name;
  // Empty means the tag is stored with a null colour.
  std::optional<std::string> color;
};

struct RenameTagEvent : TagsEvent {
  RenameTagEvent(std::string id, std::string n) : tagId(std::move(id)), name(std::move(n)) {}
  std::string tagId;
  std::string name;
};

// No colour removes it.
struct RecolorTagEvent : TagsEvent {
  RecolorTagEvent(std::string id, std::optional<std::string> c) : tagId(std::move(id)), color(std::move(c)) {}
  std::string tagId;
  std::optional<std::string> color;
};

// On success the tag also leaves every document's list and the active filter.
struct DeleteTagEvent : TagsEvent {
  explicit DeleteTagEvent(std::string id) : tagId(std::move(id)) {}
  std::string tagId;
};

// Both ids are strings, so the compiler won't catch a swap: the document comes first.
struct AddTagToDocumentEvent : TagsEvent {
  AddTagToDocumentEvent(std::string d, std::string t) : documentId(std::move(d)), tagId(std::move(t)) {}
  std::string documentId;
  std::string tagId;
};

// Takes the same argument order as AddTagToDocumentEvent.
struct RemoveTagFromDocumentEvent : TagsEvent {
  RemoveTagFromDocumentEvent(std::string d, std::string t) : documentId(std::move(d)), tagId(std::move(t)) {}
  std::string documentId;
  std::string tagId;
};

// The id is not checked against the tags.
struct ToggleTagFilterEvent : TagsEvent {
  explicit ToggleTagFilterEvent(std::string id) : tagId(std::move(id)) {}
  std::string tagId;
};

// Ignored when no filter is active.
struct ClearTagFiltersEvent : TagsEvent {};

// From the watches of one load (its project and number).
struct TagsStreamUpdated : TagsEvent {
  TagsStreamUpdated(std::string p, std::uint64_t l, std::vector<TagEntity> t)
      : projectId(std::move(p)), load(l), tags(std::move(t)) {}
  std::string projectId;
  std::uint64_t load;
  std::vector<TagEntity> tags;
};

// Links come keyed by tag id; the handler inverts them to be keyed by document.
struct TagLinksStreamUpdated : TagsEvent {
  TagLinksStreamUpdated(std::string p, std::uint64_t l, database::TagDocumentMap m)
      : projectId(std::move(p)), load(l), links(std::move(m)) {}
  std::string projectId;
  std::uint64_t load;
  database::TagDocumentMap links;
};

// Sent by either watch of a load when its read failed.
struct TagsWatchFailed : TagsEvent {
  TagsWatchFailed(std::uint64_t l, std::string e) : load(l), error(std::move(e)) {}
  std::uint64_t load;
  // Goes to the log only; the state shows a fixed message.
  std::string error;
};

}  // namespace tellwick::tags
