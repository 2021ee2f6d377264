#pragma once

// The smart collections of one project, the selected one and its matching
// documents. One per open project (the shell's). A change is applied to the
// state current when its database call returns, and only while that state
// is still loaded for the same project.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/collections/bloc/collections_event.h"
#include "features/collections/bloc/collections_state.h"
#include "platform/state/bloc.h"

namespace tellwick::collections {

class CollectionRepository;

class CollectionsBloc : public Bloc<CollectionsEvent, CollectionsState> {
 public:
  // The project's searchable texts (the search index's, brought up to date
  // first); none when they cannot be read, and the text then matches titles only.
  using SearchableTextReader = std::function<std::optional<SearchableTexts>(const std::string& projectId)>;

  explicit CollectionsBloc(std::shared_ptr<CollectionRepository> repository, SearchableTextReader texts = {});
  ~CollectionsBloc() override;

 protected:
  void onClose() override;

 private:
  using Emit = Emitter<CollectionsState>;

  void onLoad(const LoadCollectionsEvent& event, Emit& emitter);
  void onRefresh(const RefreshMatchingDocumentsEvent& event, Emit& emitter);
  // Runs `call` while loaded; on success `apply` changes a copy of the state
  // current then, on failure that copy takes `failureText`.
  template <class Value, class Call, class Apply>
  void change(const char* handler, const char* failureText, Call call, Apply apply, Emit& emitter);

  std::shared_ptr<CollectionRepository> repository_;
  SearchableTextReader texts_;
  std::optional<std::string> currentProject_;
  std::uint64_t load_ = 0;
  Subscription watch_;
};

}  // namespace tellwick::collections
