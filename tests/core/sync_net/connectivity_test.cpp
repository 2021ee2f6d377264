// Following the network: which results count as online, and the system
// monitor's answer, online when the machine has no monitor at all.

#include <QNetworkInformation>
#include <gtest/gtest.h>

#include "core/sync_net/network_information_connectivity.h"

namespace tellwick::sync {
namespace {

TEST(ConnectivityTest, AnyResultOtherThanNoneCountsAsOnline) {
  using R = ConnectivityResult;
  struct Case {
    ConnectivityResults results;
    bool online;
  };
  const Case cases[] = {{{}, false}, {{R::none}, false}, {{R::none, R::none}, false},
                        {{R::wifi}, true}, {{R::none, R::ethernet}, true}, {{R::other}, true}};
  for (const Case& c : cases) EXPECT_EQ(countsAsOnline(c.results), c.online) << c.results.size();
}

TEST(ConnectivityTest, TheSystemMonitorIsOnlineUnlessItSaysDisconnected) {
  NetworkInformationConnectivity connectivity;
  const bool online = countsAsOnline(connectivity.check());
  if (!connectivity.hasBackend()) {
    EXPECT_TRUE(online);
    return;
  }
  EXPECT_EQ(online, QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected);
}

}  // namespace
}  // namespace tellwick::sync
