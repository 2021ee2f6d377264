#pragma once

// Whether the device has a network, as the sync service follows it: a
// current check and a stream of changes, each a list of results of which
// `none` means no network.

#include <vector>

#include "platform/stream/stream.h"

namespace tellwick::sync {

enum class ConnectivityResult { none, ethernet, wifi, mobile, other };

using ConnectivityResults = std::vector<ConnectivityResult>;

// Any result other than `none`.
bool countsAsOnline(const ConnectivityResults& results);

class ConnectivitySource {
 public:
  virtual ~ConnectivitySource() = default;
  virtual ConnectivityResults check() const = 0;
  virtual Stream<ConnectivityResults> changes() const = 0;
};

}  // namespace tellwick::sync
