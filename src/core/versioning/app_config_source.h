#pragma once

// Where the version check reads the backend's configuration values. The
// backend client implements it; tests give a fake.

#include <QFuture>
#include <QString>
#include <optional>

#include "platform/result/result.h"

namespace tellwick {

struct AppConfigError {
  // The backend's own text, which carries its error code. May hold anything
  // the backend echoes: pass it through the redaction step before logging.
  QString message;
};

class AppConfigSource {
 public:
  // The version text kept under a key, or nothing when the backend's answer
  // carries none.
  using FetchResult = Result<std::optional<QString>, AppConfigError>;

  AppConfigSource() = default;
  AppConfigSource(const AppConfigSource&) = delete;
  AppConfigSource& operator=(const AppConfigSource&) = delete;
  virtual ~AppConfigSource();

  // Finishes on the thread that started it; a failure is a value, never an
  // exception.
  virtual QFuture<FetchResult> fetchConfigValue(const QString& key) = 0;
};

}  // namespace tellwick
