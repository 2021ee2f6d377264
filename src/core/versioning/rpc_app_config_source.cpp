/*
 * Fetches one configuration value through a remote call handed in as a function. fetchConfigValue
 * takes the raw answer from callWithFallback and lets versionOf turn it into a text, nothing or an
 * error. Backend errors travel along the chain as values.
 */
#include "core/versioning/rpc_app_config_source.h"

#include <QFuture>

namespace tellwick {

namespace {

// The backend's answers when it knows no procedure of that signature.
bool isUnknownProcedure(const AppConfigError& error) {
  // Either the code or the wording is enough to match.
  return error.message.contains(QLatin1String("PGRST202")) ||
         error.message.contains(QLatin1String("Could not find the function"));
}

Json singleParameter(const char* name, const QString& value) {
  Json params = Json::object();
  params[name] = toStdString(value);
  return params;
}

}  // namespace

RpcAppConfigSource::RpcAppConfigSource(RemoteProcedureCaller call) : call_(std::move(call)) {}

QFuture<Result<Json, AppConfigError>> RpcAppConfigSource::callWithFallback(const QString& key) {
  const QString procedure = QString::fromLatin1(kAppConfigProcedure);
  // The second call may be made after this object is gone, so the continuation holds a copy of the
  // caller instead of this.
  RemoteProcedureCaller call = call_;
  // The continuation returns a future itself, and unwrap() flattens the nested pair into one.
  return call(procedure, singleParameter("p_key", key))
      .then([call, procedure, key](Result<Json, AppConfigError> first) -> QFuture<Result<Json, AppConfigError>> {
        // A success or any other error is passed on as it came, wrapped in a ready future so that
        // both paths return the same type.
        if (first.ok() || !isUnknownProcedure(first.error())) return QtFuture::makeReadyFuture(std::move(first));
        // The second answer is final, even when it is an unknown-procedure error again.
        return call(procedure, singleParameter("key", key));
      })
      .unwrap();
}

QFuture<AppConfigSource::FetchResult> RpcAppConfigSource::fetchConfigValue(const QString& key) {
  return callWithFallback(key).then([](const Result<Json, AppConfigError>& answer) -> FetchResult {
    if (!answer) return fail(answer.error());
    return versionOf(*answer);
  });
}

AppConfigSource::FetchResult RpcAppConfigSource::versionOf(const Json& answer) {
  const Json* version = jsonFind(answer, "version");
  // A success that holds no text, which callers can tell apart from a failure.
  if (version == nullptr || version->is_null()) return std::optional<QString>();
  if (!version->is_string()) {
    return fail(AppConfigError{QStringLiteral("\"version\" is not a text: %1").arg(dumpJsonString(*version))});
  }
  return std::optional<QString>(toQString(version->get_ref<const std::string&>()));
}

}  // namespace tellwick
