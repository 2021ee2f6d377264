/*
 * Turns the system's reachability into a one-element connectivity list, read afresh on each check
 * and sent to listeners when the reachability changes.
 */
#include "core/sync_net/network_information_connectivity.h"

#include <QNetworkInformation>

namespace tellwick::sync {

namespace {

ConnectivityResults resultsOf(const QNetworkInformation* information) {
  if (!information || information->reachability() == QNetworkInformation::Reachability::Unknown) {
    return {ConnectivityResult::other};
  }
  // Local and Site reachability count as online too: only a definite Disconnected gives none.
  if (information->reachability() == QNetworkInformation::Reachability::Disconnected) return {ConnectivityResult::none};
  return {ConnectivityResult::other};
}

}  // namespace

NetworkInformationConnectivity::NetworkInformationConnectivity() : context_(std::make_unique<QObject>()) {
  hasBackend_ = QNetworkInformation::instance() != nullptr || QNetworkInformation::loadDefaultBackend();
  if (!hasBackend_) return;
  // context_ is declared after changes_, so it is destroyed first and ends this connection before
  // the stream goes.
  QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, context_.get(),
                   [this] { changes_.add(check()); });
}

NetworkInformationConnectivity::~NetworkInformationConnectivity() = default;

ConnectivityResults NetworkInformationConnectivity::check() const {
  return resultsOf(hasBackend_ ? QNetworkInformation::instance() : nullptr);
}

}  // namespace tellwick::sync
