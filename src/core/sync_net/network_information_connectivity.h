#pragma once

// The system's view of the network through QNetworkInformation's default
// backend. Machines without one (Linux without NetworkManager, say) give no
// answer at all: the device then counts as online, so sync is never held
// back by a missing monitor.

#include <QObject>
#include <memory>

#include "core/sync/connectivity_source.h"

namespace tellwick::sync {

class NetworkInformationConnectivity final : public ConnectivitySource {
 public:
  NetworkInformationConnectivity();
  ~NetworkInformationConnectivity() override;

  ConnectivityResults check() const override;
  Stream<ConnectivityResults> changes() const override { return changes_.stream(); }
  // Whether a backend answers; false means every check is online.
  bool hasBackend() const { return hasBackend_; }

 private:
  bool hasBackend_ = false;
  StreamController<ConnectivityResults> changes_;
  std::unique_ptr<QObject> context_;
};

}  // namespace tellwick::sync
