/*
 * Fetches two version limits from a configuration source, holds them in a shared block and
 * compares them with the running build. fetchVersionConfig starts both requests, and each writes
 * its own field when its answer arrives; the update queries read whatever is stored at that
 * moment. prefetchVersionCheck races such a fetch against a timer, so that its caller waits a
 * limited time.
 */
#include "core/versioning/version_check_repository.h"

#include <QPromise>
#include <QTimer>
#include <QFuture>
#include <exception>

#include "core/versioning/app_config_source.h"
#include "platform/log/debug_log.h"

namespace tellwick {

namespace {

void logFetchFailure(const QString& key, const QString& error) {
  logDebug(QStringLiteral("VersionCheckRepository: Failed to fetch %1: %2").arg(key, error));
}

}  // namespace

struct VersionCheckRepository::Versions {
  std::optional<AppVersion> minVersion;
  std::optional<AppVersion> latestVersion;
};

VersionCheckRepository::VersionCheckRepository(std::function<bool()> isBackendAvailable,
                                               std::shared_ptr<AppConfigSource> source)
    : isBackendAvailable_(std::move(isBackendAvailable)),
      source_(std::move(source)),
      versions_(std::make_shared<Versions>()) {}

VersionCheckRepository::~VersionCheckRepository() = default;

const std::optional<AppVersion>& VersionCheckRepository::minVersion() const { return versions_->minVersion; }
const std::optional<AppVersion>& VersionCheckRepository::latestVersion() const { return versions_->latestVersion; }

bool VersionCheckRepository::isUpdateRequired() const {
  // Without a stored minimum nothing is required. The minimum itself may still run: for build
  // 1.0.0 a minimum of 1.0.0 gives false, 1.0.1 gives true.
  return minVersion().has_value() && AppVersion::current() < *minVersion();
}

bool VersionCheckRepository::isUpdateAvailable() const {
  return latestVersion().has_value() && AppVersion::current() < *latestVersion();
}

QFuture<void> VersionCheckRepository::fetchVersionConfig() {
  // The function is tested before it is called, since calling an empty std::function throws.
  if (source_ == nullptr || !isBackendAvailable_ || !isBackendAvailable_()) return QtFuture::makeReadyFuture();

  const std::weak_ptr<Versions> target = versions_;
  // The source finishes on this thread, so the stores run here too.
  const auto fetchKey = [&](const QString& key, std::optional<AppVersion> Versions::*field) {
    // fetchKey runs only within this call, so it may capture by reference; the continuations run
    // later and copy what they need.
    return source_->fetchConfigValue(key)
        .then([key, target, field](const AppConfigSource::FetchResult& answer) {
          // The lock keeps the block alive while the field is written, even if the repository goes
          // meanwhile.
          const auto versions = target.lock();
          if (!versions) return;
          if (!answer) {
            logFetchFailure(key, answer.error().message);
            (*versions).*field = std::nullopt;
            return;
          }
          // A text that is no version counts as no value, without a line.
          (*versions).*field = answer->has_value() ? AppVersion::tryParse(**answer) : std::nullopt;
        })
        .onFailed([key, target, field](const std::exception& error) {
          // Reached when the future carries an exception instead of an error value. Handling it
          // here clears the field and lets this key's future finish normally.
          logFetchFailure(key, QString::fromUtf8(error.what()));
          if (const auto versions = target.lock()) (*versions).*field = std::nullopt;
        });
  };
  QFuture<void> minFetch = fetchKey(QString::fromLatin1(kMinAppVersionKey), &Versions::minVersion);
  QFuture<void> latestFetch = fetchKey(QString::fromLatin1(kLatestAppVersionKey), &Versions::latestVersion);
  QList<QFuture<void>> fetches{minFetch, latestFetch};
  // whenAll() gives a list of the finished futures; the empty continuation turns that into a plain
  // QFuture<void>.
  return QtFuture::whenAll(fetches.begin(), fetches.end()).then([](const QList<QFuture<void>>&) {});
}

QFuture<void> prefetchVersionCheck(VersionCheckRepository& repository, std::chrono::milliseconds bound) {
  // Shared by the timer and the fetch. The first to call finish() completes the promise, and the
  // flag makes the later call do nothing. The plain bool relies on both arriving on one thread.
  struct Wait {
    QPromise<void> promise;
    bool finished = false;
    void finish() {
      if (finished) return;
      finished = true;
      promise.finish();
    }
  };
  auto wait = std::make_shared<Wait>();
  wait->promise.start();
  QFuture<void> waited = wait->promise.future();

  // The timer holds only the shared wait, so it is safe without a context.
  QTimer::singleShot(bound, [wait] { wait->finish(); });
  // then() is skipped for a failed future, so the handlers come first: one for standard
  // exceptions, one for anything else. Without a backend the fetch is already finished, so the
  // wait ends before this function returns and the timer later finds nothing to do.
  repository.fetchVersionConfig()
      .onFailed([](const std::exception& error) {
        logDebug(QStringLiteral("Version check prefetch error: %1").arg(QString::fromUtf8(error.what())));
      })
      .onFailed([] { logDebug(QStringLiteral("Version check prefetch error: unknown error")); })
      .then([wait] { wait->finish(); });
  return waited;
}

}  // namespace tellwick
