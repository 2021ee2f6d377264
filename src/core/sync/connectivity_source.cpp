/*
 * An empty list counts as offline, and one real network beside `none` is enough for online.
 */
#include "core/sync/connectivity_source.h"

#include <algorithm>

namespace tellwick::sync {

bool countsAsOnline(const ConnectivityResults& results) {
  return std::any_of(results.begin(), results.end(), [](ConnectivityResult r) { return r != ConnectivityResult::none; });
}

}  // namespace tellwick::sync
