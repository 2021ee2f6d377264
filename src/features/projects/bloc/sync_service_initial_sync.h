#pragma once

// The projects list's view of the process's sync service, for the
// composition root. Header-only on purpose: the projects library does not
// link the sync layer; whoever includes this does.

#include <memory>

#include "core/sync/sync_service.h"
#include "features/projects/bloc/projects_bloc.h"

namespace tellwick::projects {

inline bool isInitialSyncEndState(sync::SyncConnectionState state) {
  return state == sync::SyncConnectionState::disconnected || state == sync::SyncConnectionState::error;
}

// `service` must outlive the bloc (it is the process-wide instance).
inline InitialSyncSource initialSyncSourceOf(sync::SyncService& service) {
  InitialSyncSource source;
  source.isBackendAvailable = [&service] { return service.isBackendAvailable(); };
  source.hasCompletedSync = [&service] {
    const auto status = service.powerSyncStatus();
    return status && status->lastSyncedAt.has_value();
  };
  source.isConnectionDown = [&service] { return isInitialSyncEndState(service.connectionState()); };
  source.listenForEnd = [&service](std::function<void()> ended) {
    auto bag = std::make_shared<SubscriptionBag>();
    if (auto statuses = service.powerSyncStatusStream()) {
      bag->add(statuses->listen([ended](const sync::PowerSyncStatus& status) {
        if (status.lastSyncedAt) ended();
      }));
    }
    bag->add(service.stateStream().listen([ended](const sync::SyncConnectionState& state) {
      if (isInitialSyncEndState(state)) ended();
    }));
    return Subscription([bag] { bag->cancelAll(); });
  };
  return source;
}

}  // namespace tellwick::projects
