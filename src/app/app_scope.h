#pragma once

// The application-wide state holders the root provides to every screen.
// Route builders reach them through AppScope::current() and hand them to the
// screens they build; screens themselves take them as constructor arguments.
//
// Every holder is made at its first lookup. Holders the scope made itself
// (or took fresh from a locator factory) are closed with the scope; holders
// that are the locator's singletons are only handed on and never closed here.

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "platform/di/service_locator.h"

namespace tellwick {
class ThemeCubit;
class FontCubit;
namespace projects {
class ProjectsBloc;
}
namespace get_the_app {
class GetTheAppBannerCubit;
}
namespace sync {
class SyncNotificationCubit;
}
}  // namespace tellwick

namespace tellwick::app {

// One lazily made holder and whether the scope closes it.
template <class T>
struct HolderSource {
  std::function<std::shared_ptr<T>()> make;
  // True for holders made for this scope; false for shared singletons.
  bool closedWithScope = true;
  // Runs once, right after the holder is made.
  std::function<void(T&)> onMade;
};

class AppScope {
 public:
  struct Sources {
    HolderSource<ThemeCubit> themeCubit;
    HolderSource<FontCubit> fontCubit;
    HolderSource<projects::ProjectsBloc> projectsBloc;
    HolderSource<get_the_app::GetTheAppBannerCubit> getTheAppBannerCubit;
    HolderSource<sync::SyncNotificationCubit> syncNotificationCubit;
  };

  explicit AppScope(Sources sources);
  ~AppScope();
  AppScope(const AppScope&) = delete;
  AppScope& operator=(const AppScope&) = delete;

  // The scope of the root that is alive. Looking it up without a root is a
  // programmer error and throws std::logic_error.
  static AppScope& current();
  static AppScope* currentOrNull();

  ThemeCubit& themeCubit();
  FontCubit& fontCubit();
  // Null when nothing can make one (no registration yet).
  projects::ProjectsBloc* projectsBloc();
  // Whether the projects state holder has been made (and sent its first load).
  bool hasProjectsBloc() const { return projectsBloc_ != nullptr; }
  // Null when nothing can make one.
  get_the_app::GetTheAppBannerCubit* getTheAppBannerCubit();
  // The run's skipped uploads as notifications; null when nothing can make one.
  std::shared_ptr<sync::SyncNotificationCubit> syncNotificationCubit();

  // A singleton of the locator, handed on unchanged: the same instance for
  // the scope's whole life, never closed by it; null when T is not registered.
  // (AuthBloc, SyncSettingsCubit, TutorialCubit, AiBudgetCubit, DevModeCubit.)
  template <class T>
  std::shared_ptr<T> handOn() {
    const std::type_index type(typeid(T));
    if (const auto it = handedOn_.find(type); it != handedOn_.end()) return std::static_pointer_cast<T>(it->second);
    if (!getIt.isRegistered<T>()) return nullptr;
    std::shared_ptr<T> instance = getIt.get<T>();
    handedOn_.emplace(type, instance);
    return instance;
  }

 private:
  template <class T>
  T* lookUp(HolderSource<T>& source, std::shared_ptr<T>& slot);
  template <class T>
  static void closeIfOwned(const HolderSource<T>& source, const std::shared_ptr<T>& holder);

  Sources sources_;
  std::shared_ptr<ThemeCubit> themeCubit_;
  std::shared_ptr<FontCubit> fontCubit_;
  std::shared_ptr<projects::ProjectsBloc> projectsBloc_;
  std::shared_ptr<get_the_app::GetTheAppBannerCubit> getTheAppBannerCubit_;
  std::shared_ptr<sync::SyncNotificationCubit> syncNotificationCubit_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> handedOn_;
};

}  // namespace tellwick::app
