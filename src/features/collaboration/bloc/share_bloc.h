#pragma once

// The share dialog's state: the project's links, kept current by the
// repository's watch, and the token of the link just made. It lives as long
// as the dialog; closing it cancels the watch first.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "features/collaboration/bloc/share_event.h"
#include "features/collaboration/bloc/share_state.h"
#include "platform/state/bloc.h"

namespace tellwick::collaboration {

class ShareRepository;

class ShareBloc : public Bloc<ShareEvent, ShareState> {
 public:
  explicit ShareBloc(std::shared_ptr<ShareRepository> repository);
  ~ShareBloc() override;

 protected:
  void onClose() override;

 private:
  using Emit = Emitter<ShareState>;

  void onLoad(const std::string& projectId, Emit& emitter);
  void onCreate(const CreateShareLink& event, Emit& emitter);
  void onRevoke(const RevokeShareLink& event, Emit& emitter);

  std::shared_ptr<ShareRepository> repository_;
  std::optional<std::string> projectId_;
  std::uint64_t load_ = 0;
  Subscription watch_;
};

}  // namespace tellwick::collaboration
