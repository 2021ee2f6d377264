#include "platform/di/service_locator.h"

#include <algorithm>

#include "platform/di/type_name.h"

namespace tellwick {

ServiceLocator getIt;

ServiceLocator::~ServiceLocator() { reset(); }

std::string ServiceLocator::nameOf(const std::type_info& type) { return typeName(type); }

void ServiceLocator::add(std::type_index type, Kind kind, Builder build,
                         std::shared_ptr<void> instance) {
  std::lock_guard lock(mutex_);
  if (entries_.contains(type)) {
    throw LocatorError("ServiceLocator: " + typeName(type) + " is already registered");
  }
  if (instance) created_.emplace_back(type, instance);
  entries_.emplace(type, Entry{kind, std::move(build), std::move(instance)});
  order_.push_back(type);
}

std::vector<std::type_index> ServiceLocator::registrationOrder() const {
  std::lock_guard lock(mutex_);
  return order_;
}

std::shared_ptr<void> ServiceLocator::resolve(std::type_index type) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(type);
  if (it == entries_.end()) {
    throw LocatorError("ServiceLocator: " + typeName(type) + " is not registered");
  }
  if (it->second.instance) return it->second.instance;
  if (it->second.building) {
    throw LocatorError("ServiceLocator: " + typeName(type) + " depends on itself");
  }

  // The builder may register or look up other types, which can rehash the
  // map: run it on a copy and find the entry again afterwards.
  it->second.building = true;
  const Kind kind = it->second.kind;
  Builder build = it->second.build;
  std::shared_ptr<void> made;
  try {
    made = build();
  } catch (...) {
    if (auto again = entries_.find(type); again != entries_.end()) again->second.building = false;
    throw;
  }
  auto again = entries_.find(type);
  if (again == entries_.end()) return made;  // unregistered by its own builder
  again->second.building = false;
  if (!made)
    throw LocatorError("ServiceLocator: the builder of " + typeName(type) + " gave nothing");
  if (kind == Kind::lazySingleton) {
    again->second.instance = made;
    created_.emplace_back(type, made);
  }
  return made;
}

bool ServiceLocator::contains(std::type_index type) const {
  std::lock_guard lock(mutex_);
  return entries_.contains(type);
}

void ServiceLocator::remove(std::type_index type) {
  std::shared_ptr<void> dropped;  // released after the lock, its destructor may look things up
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(type);
    if (it == entries_.end()) return;
    dropped = std::move(it->second.instance);
    entries_.erase(it);
    std::erase(order_, type);
    std::erase_if(created_, [&](const auto& item) { return item.first == type; });
  }
}

void ServiceLocator::reset() {
  decltype(created_) created;
  decltype(entries_) entries;
  {
    std::lock_guard lock(mutex_);
    created = std::move(created_);
    created_.clear();
    entries = std::move(entries_);
    entries_.clear();
    order_.clear();
  }
  // Drop the entries' references first so that each singleton really dies
  // when its turn in the reverse creation order comes.
  for (auto& [type, entry] : entries) entry.instance.reset();
  entries.clear();
  while (!created.empty()) created.pop_back();
}

}  // namespace tellwick
