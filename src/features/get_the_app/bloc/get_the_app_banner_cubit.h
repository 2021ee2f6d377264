#pragma once

// What the get-the-app banner could know of an install offer. The desktop
// application is already the installed one: the root makes the holder with
// no offer, and nothing changes it. The banner itself reads no state.

#include <QString>
#include <optional>

#include "platform/state/cubit.h"

namespace tellwick::get_the_app {

struct GetTheAppBannerState {
  // Whether the system offers to install the application from here.
  bool installOfferAvailable = false;
  // The platform that offer is for.
  std::optional<QString> offerPlatform;

  friend bool operator==(const GetTheAppBannerState&, const GetTheAppBannerState&) = default;
};

class GetTheAppBannerCubit : public Cubit<GetTheAppBannerState> {
 public:
  GetTheAppBannerCubit();
};

}  // namespace tellwick::get_the_app
