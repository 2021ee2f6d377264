#pragma once

// The oldest version the backend still lets run and the newest one
// published, fetched once per start and compared with the running build.
// Nothing is kept on disk; without a backend nothing is fetched, so no update
// is ever required or announced.

#include <QFuture>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/versioning/app_version.h"

namespace tellwick {

class AppConfigSource;

inline constexpr char kMinAppVersionKey[] = "min_app_version";
inline constexpr char kLatestAppVersionKey[] = "latest_app_version";

class VersionCheckRepository {
 public:
  // `isBackendAvailable` answers whether a backend client is set up; a null
  // source counts as no backend.
  VersionCheckRepository(std::function<bool()> isBackendAvailable, std::shared_ptr<AppConfigSource> source);
  ~VersionCheckRepository();
  VersionCheckRepository(const VersionCheckRepository&) = delete;
  VersionCheckRepository& operator=(const VersionCheckRepository&) = delete;

  // Fetches both keys at once; each value is stored (a missing one clears
  // what was there) as soon as its own answer arrives, on this thread.
  // Finishes when both have; never fails: a key's failure is logged and
  // leaves that key without a value. Without a backend it finishes at once
  // and changes nothing.
  QFuture<void> fetchVersionConfig();

  bool isUpdateRequired() const;
  bool isUpdateAvailable() const;

  const std::optional<AppVersion>& minVersion() const;
  const std::optional<AppVersion>& latestVersion() const;

 private:
  struct Versions;

  std::function<bool()> isBackendAvailable_;
  std::shared_ptr<AppConfigSource> source_;
  // Answers hold it weakly, so one that arrives after the repository is gone
  // is dropped.
  std::shared_ptr<Versions> versions_;
};

inline constexpr std::chrono::milliseconds kVersionPrefetchBound{5000};

// Start-up's head start for the version check: fetches the configuration
// and finishes when the fetch has, or when `bound` has passed, whichever
// comes first, without an error either way. A fetch that outlasts the bound
// goes on and still stores its result. Errors are logged as
// "Version check prefetch error: <error>".
QFuture<void> prefetchVersionCheck(VersionCheckRepository& repository,
                                   std::chrono::milliseconds bound = kVersionPrefetchBound);

}  // namespace tellwick
