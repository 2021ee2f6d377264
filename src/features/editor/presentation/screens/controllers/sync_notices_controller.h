#pragma once

// Uploads the backend could never take, told to the writer as they happen.
// Contract: from construction on, each notification the holder records with a
// sequence above every one it held at construction is handed to `show` once,
// in order, with a dismiss action that removes that notification (by its
// sequence) from the holder while it lives. Earlier notifications were the
// root's to show. Without a holder it does nothing.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/stream/stream.h"

namespace tellwick::sync {
class SyncNotificationCubit;
}

namespace tellwick::editor {

class SyncNoticesController {
 public:
  using Show = std::function<void(const QString& message, std::function<void()> dismiss)>;

  SyncNoticesController(std::shared_ptr<sync::SyncNotificationCubit> notifications, Show show);

  std::uint64_t lastShown() const { return lastShown_; }

 private:
  void showNew();

  std::shared_ptr<sync::SyncNotificationCubit> notifications_;
  Show show_;
  std::uint64_t lastShown_ = 0;
  Subscription subscription_;
};

}  // namespace tellwick::editor
