#pragma once

// The backend's tables and server functions for the signed-in user. Table
// and column names are taken only from the synced schema (and "id"), never
// from data, and every value goes into the address fully encoded, so a value
// holding "&", "=", "," or "(" stays one value. Each call has the backend
// request time-out.

#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/json/json.h"
#include "platform/result/result.h"

namespace tellwick {

class BackendHttp;

enum class RestErrorKind {
  server,   // the backend answered outside 2xx
  network,  // no answer
  timeout,  // no answer in time
  refused,  // a table or column outside the synced schema: nothing was sent
};

struct RestError {
  RestErrorKind kind = RestErrorKind::server;
  std::optional<QString> code;  // none when the body was not the backend's JSON error
  QString message;
  QString details;
  QString hint;
  int status = 0;
};

// column = value, compared for equality.
using RestFilters = QList<QPair<QString, QString>>;

struct FunctionAnswer {
  int status = 0;
  QByteArray body;
};

class RestClient {
 public:
  RestClient(std::shared_ptr<BackendHttp> http, std::function<std::optional<QString>()> accessToken);

  // Inserts the row, or merges it into the row that has its id (or its
  // `onConflict` keys). An array of rows (each naming the same columns) goes
  // in one request that lands whole or not at all.
  QFuture<Result<void, RestError>> upsert(const QString& table, const Json& row, const QStringList& onConflict = {});
  // Inserts one row into a backend table outside the synced schema (the
  // backend's own write-only tables, such as "feedback").
  QFuture<Result<void, RestError>> insert(const QString& table, const Json& row);
  QFuture<Result<void, RestError>> update(const QString& table, const Json& values, const RestFilters& filters);
  // Sets the same `values` on every row whose `column` is one of `values`, in one request.
  QFuture<Result<void, RestError>> updateIn(const QString& table, const Json& values, const QString& column,
                                            const QStringList& matching);
  QFuture<Result<void, RestError>> remove(const QString& table, const RestFilters& filters);
  // Deletes every row whose `column` is one of `values`, in one request.
  QFuture<Result<void, RestError>> removeIn(const QString& table, const QString& column, const QStringList& values);
  // The one row that matches, or none.
  QFuture<Result<std::optional<Json>, RestError>> selectSingle(const QString& table, const RestFilters& filters);
  // The `columns` of every row whose `column` is one of `values`, in one request.
  QFuture<Result<std::vector<Json>, RestError>> selectIn(const QString& table, const QStringList& columns,
                                                         const QString& column, const QStringList& values);

  // POSTs to "/functions/v1/<name>" with the session's token; a status
  // outside 200-299 fails the call.
  QFuture<Result<FunctionAnswer, RestError>> invoke(const QString& name, const std::optional<Json>& body = std::nullopt);

 private:
  std::shared_ptr<BackendHttp> http_;
  std::function<std::optional<QString>()> accessToken_;
};

// The names a table call may use; the text of the refusal otherwise.
std::optional<QString> checkTableNames(const QString& table, const QStringList& columns);
// The same for the backend's own tables that insert() writes.
std::optional<QString> checkBackendTableNames(const QString& table, const QStringList& columns);

}  // namespace tellwick
