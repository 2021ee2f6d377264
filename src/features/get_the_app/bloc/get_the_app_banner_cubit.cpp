/*
 * Starts the cubit from its default state: no offer, no platform.
 */
#include "features/get_the_app/bloc/get_the_app_banner_cubit.h"

namespace tellwick::get_the_app {

GetTheAppBannerCubit::GetTheAppBannerCubit() : Cubit(GetTheAppBannerState{}) {}

}  // namespace tellwick::get_the_app
