#pragma once

// Configuration values read through the backend's remote procedure
// "get_app_config_value", whose answer is an object with a "version" member.

#include <QFuture>
#include <QString>
#include <functional>

#include "core/versioning/app_config_source.h"
#include "platform/json/json.h"

namespace tellwick {

// Calls a remote procedure by name with named parameters and answers its
// decoded JSON result, or the backend's error.
using RemoteProcedureCaller =
    std::function<QFuture<Result<Json, AppConfigError>>(const QString& name, const Json& params)>;

inline constexpr char kAppConfigProcedure[] = "get_app_config_value";

class RpcAppConfigSource final : public AppConfigSource {
 public:
  explicit RpcAppConfigSource(RemoteProcedureCaller call);

  // Asks with the parameter "p_key"; a backend that knows the procedure only
  // under the older parameter name "key" is asked once more with that one.
  QFuture<FetchResult> fetchConfigValue(const QString& key) override;

  // The "version" text of an answer: nothing for an answer that is not an
  // object or has no (or a null) "version"; an error when "version" is not
  // a text.
  static FetchResult versionOf(const Json& answer);

 private:
  QFuture<Result<Json, AppConfigError>> callWithFallback(const QString& key);

  RemoteProcedureCaller call_;
};

}  // namespace tellwick
