#pragma once

// The composition root's registry of services, looked up by type.
//
//   getIt.registerLazySingleton<ProjectRepository>(
//       [] { return std::make_shared<ProjectRepositoryImpl>(getIt.get<AppDatabase>()); });
//   auto repo = getIt.get<ProjectRepository>();
//
// Every builder returns std::shared_ptr<T> (a std::unique_ptr converts), and
// get<T>() always hands out a std::shared_ptr<T>: for a singleton it shares the
// one instance, for a factory the caller holds the only reference to a new
// object and is its owner. Registering a type twice, looking up a type that is
// not registered, and a builder that looks up its own type (directly or through
// others) are programmer errors and throw LocatorError naming the type.
//
// Builders may look up other types; the lock is re-entrant so they can, and
// lookups from worker threads are safe, though the design keeps lookups to the
// composition root and route builders on the UI thread.

#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tellwick {

class LocatorError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class ServiceLocator {
 public:
  ServiceLocator() = default;
  ServiceLocator(const ServiceLocator&) = delete;
  ServiceLocator& operator=(const ServiceLocator&) = delete;
  ~ServiceLocator();

  // Built by the factory at the first get<T>(), then the same object until reset().
  template <class T, class F>
  requires std::convertible_to<std::invoke_result_t<F&>, std::shared_ptr<T>>
  void registerLazySingleton(F factory) {
    add(typeid(T), Kind::lazySingleton, erase<T>(std::move(factory)), nullptr);
  }

  // Built anew by the factory at every get<T>().
  template <class T, class F>
  requires std::convertible_to<std::invoke_result_t<F&>, std::shared_ptr<T>>
  void registerFactory(F factory) {
    add(typeid(T), Kind::factory, erase<T>(std::move(factory)), nullptr);
  }

  // An object that already exists; it counts as created now for reset()'s order.
  template <class T>
  void registerSingleton(std::shared_ptr<T> instance) {
    if (!instance) throw LocatorError("registerSingleton: null instance for " + nameOf(typeid(T)));
    add(typeid(T), Kind::singleton, {}, std::shared_ptr<void>(std::move(instance)));
  }

  template <class T>
  [[nodiscard]] std::shared_ptr<T> get() {
    return std::static_pointer_cast<T>(resolve(typeid(T)));
  }

  template <class T>
  bool isRegistered() const {
    return contains(typeid(T));
  }

  // Drops the registration and the locator's reference to its instance.
  template <class T>
  void unregister() {
    remove(typeid(T));
  }

  // Every registered type, in the order it was registered.
  std::vector<std::type_index> registrationOrder() const;

  // Forgets every registration; the singletons it built or was given are
  // released newest first, so a service goes before what it was built from.
  void reset();

 private:
  enum class Kind { lazySingleton, factory, singleton };
  using Builder = std::function<std::shared_ptr<void>()>;

  struct Entry {
    Kind kind;
    Builder build;
    std::shared_ptr<void> instance;
    bool building = false;
  };

  // The stored pointer keeps the address of the T part (not of the
  // implementation), so the static_pointer_cast in get<T>() is exact.
  template <class T, class F>
  static Builder erase(F factory) {
    return [factory = std::move(factory)]() mutable -> std::shared_ptr<void> {
      std::shared_ptr<T> made = factory();
      return made;
    };
  }

  static std::string nameOf(const std::type_info& type);
  void add(std::type_index type, Kind kind, Builder build, std::shared_ptr<void> instance);
  std::shared_ptr<void> resolve(std::type_index type);
  bool contains(std::type_index type) const;
  void remove(std::type_index type);

  mutable std::recursive_mutex mutex_;
  std::unordered_map<std::type_index, Entry> entries_;
  std::vector<std::type_index> order_;
  // Singletons in the order they came to exist, for reset().
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> created_;
};

// The one process-wide locator. The composition root fills it and resets it
// before the application object goes away (singletons may own QObjects);
// tests reset() it.
extern ServiceLocator getIt;

}  // namespace tellwick
