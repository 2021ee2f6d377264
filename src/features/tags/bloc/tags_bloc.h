#pragma once

// The tags of one project, the map from each document to its tag ids, and
// the tags the binder is filtered by. One per open project (the shell's);
// every view reads its state and changes tags only by sending it events.
// A change is applied to the state current when its database call returns,
// and only while that state is still loaded for the same project.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "features/tags/bloc/tags_event.h"
#include "features/tags/bloc/tags_state.h"
#include "platform/state/bloc.h"

namespace tellwick::tags {

class TagRepository;

// Document id to tag ids, from tag id to document ids.
std::shared_ptr<const DocumentTagIds> invertTagMappings(const database::TagDocumentMap& links);

class TagsBloc : public Bloc<TagsEvent, TagsState> {
 public:
  explicit TagsBloc(std::shared_ptr<TagRepository> repository);
  ~TagsBloc() override;

 protected:
  void onClose() override;

 private:
  using Emit = Emitter<TagsState>;

  void onLoad(const LoadTagsEvent& event, Emit& emitter);
  void onTagsDelivered(const TagsStreamUpdated& event, Emit& emitter);
  void onLinksDelivered(const TagLinksStreamUpdated& event, Emit& emitter);
  // Runs `call` while loaded; on success `apply` changes a copy of the state
  // current then, on failure that copy takes `failureText`.
  template <class Value, class Call, class Apply>
  void change(const char* handler, const char* failureText, Call call, Apply apply, Emit& emitter);
  // The delivered map, or the current object when its content is the same.
  std::shared_ptr<const DocumentTagIds> keepIfSame(const TagsLoaded& current,
                                                   std::shared_ptr<const DocumentTagIds> next) const;
  void cancelWatches();

  std::shared_ptr<TagRepository> repository_;
  std::optional<std::string> currentProject_;
  std::uint64_t load_ = 0;
  Subscription tagsWatch_;
  Subscription linksWatch_;
};

}  // namespace tellwick::tags
