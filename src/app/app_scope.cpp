/*
 * Holds the application-wide state holders, making each one from its source at the first lookup
 * and keeping it in a slot for the later ones. Route code finds the living scope through one
 * static pointer, which the constructor sets and the destructor clears. On destruction the scope
 * closes the holders it made whose source says so, in a fixed order.
 */
#include "app/app_scope.h"

#include "core/sync/sync_notification_cubit.h"
#include "features/get_the_app/bloc/get_the_app_banner_cubit.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/theme_cubit.h"

#include <stdexcept>

namespace tellwick::app {

namespace {

AppScope*& currentScope() {
  static AppScope* scope = nullptr;
  return scope;
}

}  // namespace

// The newest scope becomes the current one, even while an older one is still alive.
AppScope::AppScope(Sources sources) : sources_(std::move(sources)) { currentScope() = this; }

AppScope::~AppScope() {
  // If scope B replaced scope A, destroying A leaves the pointer on B.
  if (currentScope() == this) currentScope() = nullptr;
  // The reverse of the order the root provides them in.
  closeIfOwned(sources_.syncNotificationCubit, syncNotificationCubit_);
  closeIfOwned(sources_.getTheAppBannerCubit, getTheAppBannerCubit_);
  closeIfOwned(sources_.projectsBloc, projectsBloc_);
  closeIfOwned(sources_.fontCubit, fontCubit_);
  closeIfOwned(sources_.themeCubit, themeCubit_);
}

AppScope& AppScope::current() {
  if (currentScope() == nullptr) throw std::logic_error("AppScope::current: no root application object is alive");
  return *currentScope();
}

AppScope* AppScope::currentOrNull() { return currentScope(); }

template <class T>
T* AppScope::lookUp(HolderSource<T>& source, std::shared_ptr<T>& slot) {
  // A make that returns null leaves the slot empty, so the next lookup tries again. The slot is
  // filled before onMade runs, so a lookup of the same holder from inside onMade gets this object
  // and not a second one.
  if (!slot && source.make) {
    slot = source.make();
    if (slot && source.onMade) source.onMade(*slot);
  }
  return slot.get();
}

template <class T>
void AppScope::closeIfOwned(const HolderSource<T>& source, const std::shared_ptr<T>& holder) {
  // A holder that was never looked up has an empty slot and nothing to close.
  if (holder && source.closedWithScope) holder->close();
}

ThemeCubit& AppScope::themeCubit() {
  ThemeCubit* cubit = lookUp(sources_.themeCubit, themeCubit_);
  if (cubit == nullptr) throw std::logic_error("AppScope: no ThemeCubit source");
  return *cubit;
}

FontCubit& AppScope::fontCubit() {
  FontCubit* cubit = lookUp(sources_.fontCubit, fontCubit_);
  if (cubit == nullptr) throw std::logic_error("AppScope: no FontCubit source");
  return *cubit;
}

projects::ProjectsBloc* AppScope::projectsBloc() { return lookUp(sources_.projectsBloc, projectsBloc_); }

get_the_app::GetTheAppBannerCubit* AppScope::getTheAppBannerCubit() {
  return lookUp(sources_.getTheAppBannerCubit, getTheAppBannerCubit_);
}

std::shared_ptr<sync::SyncNotificationCubit> AppScope::syncNotificationCubit() {
  // Called to fill the slot; the raw pointer it returns is dropped, because callers here share
  // ownership.
  lookUp(sources_.syncNotificationCubit, syncNotificationCubit_);
  return syncNotificationCubit_;
}

}  // namespace tellwick::app
