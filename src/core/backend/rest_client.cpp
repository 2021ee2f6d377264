/*
 * Sends table reads, table writes and server function calls to the backend over HTTP and turns
 * each answer into a Result. A table call first checks its names, and a refusal comes back as a
 * finished future before any request is built. Otherwise the call builds an address with encoded
 * filters, takes the access token of that moment and hands the request to BackendHttp. The
 * continuation then maps the answer to nothing, to rows or to a RestError. The client keeps no
 * state between calls, so they need no particular order.
 */
#include "core/backend/rest_client.h"

#include <set>

#include <QHash>
#include <QUrlQuery>

#include "core/backend/backend_http.h"
#include "core/sync/sync_schema.h"

namespace tellwick {

namespace {

// Lets a call that ends early, by a refusal or an empty list, return the same future type as one
// that went to the network.
template <class T>
QFuture<T> readyRest(T value) {
  return QtFuture::makeReadyFuture(std::move(value));
}

// Transport failures are sorted out first because they have no HTTP answer to read: their status
// stays 0 and their text is the transport's own. Whatever is left was answered, so the status is
// kept and the body is searched for the backend's JSON error.
RestError restErrorFrom(const BackendAnswer& answer) {
  RestError error;
  if (answer.transport == BackendTransport::timeout) {
    error.kind = RestErrorKind::timeout;
    error.message = answer.transportError;
    return error;
  }
  if (answer.transport == BackendTransport::network) {
    error.kind = RestErrorKind::network;
    error.message = answer.transportError;
    return error;
  }
  error.status = answer.status;
  auto parsed = parseJson(answer.body);
  // Either field is enough to recognise the backend's error object. JSON with neither falls to the
  // status text, so a 502 with an HTML page reads "HTTP 502".
  if (parsed && parsed->is_object() && (jsonFind(*parsed, "code") || jsonFind(*parsed, "message"))) {
    // The code is optional and is set only from a JSON string; a number here leaves it none.
    if (const Json* code = jsonFind(*parsed, "code"); code && code->is_string()) error.code = jsonString(*parsed, "code");
    error.message = jsonString(*parsed, "message");
    error.details = jsonString(*parsed, "details");
    error.hint = jsonString(*parsed, "hint");
  } else {
    // A proxy's page or an empty body: only the status is known.
    error.message = QStringLiteral("HTTP %1").arg(answer.status);
  }
  return error;
}

// `eq.` filters, each value fully encoded.
void addFilters(QUrlQuery& query, const RestFilters& filters) {
  // Several filters must all hold, since the backend joins query parameters with "and". The value
  // "a&b" goes out as "eq.a%26b", so its "&" cannot start another parameter.
  for (const auto& [column, value] : filters) {
    query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(column)),
                       QStringLiteral("eq.") + QString::fromLatin1(QUrl::toPercentEncoding(value)));
  }
}

// Only the names are returned, for the name check; filter values are not restricted.
QStringList filterColumns(const RestFilters& filters) {
  QStringList columns;
  for (const auto& filter : filters) columns << filter.first;
  return columns;
}

// The columns an object names, or every object of an array (each name once).
QStringList rowColumns(const Json& row) {
  QStringList columns;
  if (row.is_array()) {
    // Each name once, looked up before it is converted: a bulk body's rows mostly name the same columns.
    std::set<std::string> seen;
    for (const Json& each : row) {
      // An element that is not an object has no names to offer and adds nothing to the list.
      if (!each.is_object()) continue;
      for (auto it = each.begin(); it != each.end(); ++it) {
        // insert() reports whether the name was new, so [{"id":1,"a":2},{"id":3}] yields "id" and
        // "a" with one conversion each.
        if (seen.insert(it.key()).second) columns << QString::fromStdString(it.key());
      }
    }
    return columns;
  }
  // A value that is neither array nor object names no columns, so only the table and the caller's
  // other columns are left to check.
  if (!row.is_object()) return columns;
  for (auto it = row.begin(); it != row.end(); ++it) columns << QString::fromStdString(it.key());
  return columns;
}

// "in.(...)" over the values, each quoted with its quotes and backslashes
// escaped, so no value can end the list or add another filter.
QString inList(const QStringList& values) {
  QStringList quoted;
  for (QString value : values) {
    // Backslashes are doubled before quotes are escaped. In the other order the backslash put
    // before a quote would itself be doubled, and the quote would end the value. The value a"b
    // becomes "a\"b" with its outer quotes.
    value.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    quoted << u'"' + value + u'"';
  }
  // The commas between values are encoded along with the values; only the "in.(" and the closing
  // bracket stay literal.
  return QStringLiteral("in.(") + QString::fromLatin1(QUrl::toPercentEncoding(quoted.join(u','))) + u')';
}

// The continuation shared by the writes. A success body is ignored, because nothing is read back
// from a write.
Result<void, RestError> voidAnswer(const BackendAnswer& answer) {
  if (!answer.ok()) return fail(restErrorFrom(answer));
  return {};
}

// The rows of a select's answer, or why there are none.
Result<Json, RestError> rowsOf(const BackendAnswer& answer) {
  if (!answer.ok()) return fail(restErrorFrom(answer));
  auto parsed = parseJson(answer.body);
  // A 2xx answer can still fail here, for instance with a JSON object in place of a list. The
  // error then has kind server together with a status such as 200, so a caller cannot take the
  // status alone as proof of success.
  if (!parsed || !parsed->is_array()) {
    return fail(RestError{RestErrorKind::server, std::nullopt, QStringLiteral("the backend's answer is not a list of rows"),
                          {}, {}, answer.status});
  }
  return std::move(*parsed);
}

}  // namespace

// Returns none when the names may be used and the refusal's text otherwise. The first unknown name
// decides the text, and the comparison is exact, including case.
std::optional<QString> checkTableNames(const QString& table, const QStringList& columns) {
  const sync::SyncTable* known = sync::powerSyncSchema().table(table.toStdString());
  if (!known) return QStringLiteral("the table \"%1\" is not one of the synced tables").arg(table);
  for (const QString& column : columns) {
    // "id" is accepted for any synced table without being looked up among its declared columns.
    if (column == QLatin1String("id")) continue;
    const std::string name = column.toStdString();
    const bool declared = std::any_of(known->columns.begin(), known->columns.end(),
                                      [&](const sync::SyncColumn& c) { return c.name == name; });
    if (!declared) return QStringLiteral("the column \"%1\" is not one of the columns of %2").arg(column, table);
  }
  return std::nullopt;
}

// Unlike checkTableNames, this makes no exception for "id": a feedback row that names it is
// refused. A new table for insert() has to be added to the map below with the columns it may
// write.
std::optional<QString> checkBackendTableNames(const QString& table, const QStringList& columns) {
  // The backend's insert-only tables and their columns (docs/backend-contract.md).
  static const QHash<QString, QStringList> kTables = {
      {QStringLiteral("feedback"), {QStringLiteral("user_id"), QStringLiteral("message"), QStringLiteral("category"),
                                    QStringLiteral("device_info"), QStringLiteral("app_version")}},
  };
  const auto known = kTables.constFind(table);
  if (known == kTables.constEnd()) return QStringLiteral("the table \"%1\" is not one of the backend's tables").arg(table);
  for (const QString& column : columns) {
    if (!known->contains(column)) return QStringLiteral("the column \"%1\" is not one of the columns of %2").arg(column, table);
  }
  return std::nullopt;
}

// The token is a function and not a string because it is asked for again with each request, so a
// refreshed session is picked up without a new client.
RestClient::RestClient(std::shared_ptr<BackendHttp> http, std::function<std::optional<QString>()> accessToken)
    : http_(std::move(http)), accessToken_(std::move(accessToken)) {}

QFuture<Result<void, RestError>> RestClient::upsert(const QString& table, const Json& row, const QStringList& onConflict) {
  // The conflict columns are checked with the row's own, since they are joined into the address
  // below without encoding.
  if (const auto refusal = checkTableNames(table, rowColumns(row) + onConflict)) {
    return readyRest(Result<void, RestError>(fail(RestError{RestErrorKind::refused, std::nullopt, *refusal, {}, {}, 0})));
  }
  QUrl url = http_->address(QStringLiteral("/rest/v1/") + table);
  // Without on_conflict the backend compares rows by primary key.
  if (!onConflict.isEmpty()) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("on_conflict"), onConflict.join(u','));
    url.setQuery(query);
  }
  BackendRequest request{"POST", url, QByteArray::fromStdString(dumpJson(row)), accessToken_()};
  // merge-duplicates is what turns this POST into an upsert; without it a row that already exists
  // would be an error. return=minimal keeps the written rows out of the answer.
  request.headers.append(qMakePair(QByteArray("Prefer"), QByteArray("resolution=merge-duplicates,return=minimal")));
  return http_->send(request).then(voidAnswer);
}

// Names are checked against the backend's own tables, so a synced table is refused here. No merge
// is asked for, so a row that breaks a unique key comes back as an error.
QFuture<Result<void, RestError>> RestClient::insert(const QString& table, const Json& row) {
  if (const auto refusal = checkBackendTableNames(table, rowColumns(row))) {
    return readyRest(Result<void, RestError>(fail(RestError{RestErrorKind::refused, std::nullopt, *refusal, {}, {}, 0})));
  }
  BackendRequest request{"POST", http_->address(QStringLiteral("/rest/v1/") + table),
                         QByteArray::fromStdString(dumpJson(row)), accessToken_()};
  request.headers.append(qMakePair(QByteArray("Prefer"), QByteArray("return=minimal")));
  return http_->send(request).then(voidAnswer);
}

QFuture<Result<void, RestError>> RestClient::update(const QString& table, const Json& values, const RestFilters& filters) {
  // The columns being set and the columns being compared pass one check, so a bad name on either
  // side stops the call.
  if (const auto refusal = checkTableNames(table, rowColumns(values) + filterColumns(filters))) {
    return readyRest(Result<void, RestError>(fail(RestError{RestErrorKind::refused, std::nullopt, *refusal, {}, {}, 0})));
  }
  QUrl url = http_->address(QStringLiteral("/rest/v1/") + table);
  QUrlQuery query;
  addFilters(query, filters);
  url.setQuery(query);
  BackendRequest request{"PATCH", url, QByteArray::fromStdString(dumpJson(values)), accessToken_()};
  // A success says that the backend accepted the request, not that a row matched: the number of
  // changed rows is not reported.
  return http_->send(request).then(voidAnswer);
}

QFuture<Result<void, RestError>> RestClient::updateIn(const QString& table, const Json& values, const QString& column,
                                                     const QStringList& matching) {
  if (const auto refusal = checkTableNames(table, rowColumns(values) + QStringList{column})) {
    return readyRest(Result<void, RestError>(fail(RestError{RestErrorKind::refused, std::nullopt, *refusal, {}, {}, 0})));
  }
  // An empty list matches no row, so the call succeeds without a request. The names were checked
  // first, so a wrong column is refused even then.
  if (matching.isEmpty()) return readyRest(Result<void, RestError>());
  QUrl url = http_->address(QStringLiteral("/rest/v1/") + table);
  QUrlQuery query;
  query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(column)), inList(matching));
  url.setQuery(query);
  BackendRequest request{"PATCH", url, QByteArray::fromStdString(dumpJson(values)), accessToken_()};
  return http_->send(request).then(voidAnswer);
}

QFuture<Result<void, RestError>> RestClient::remove(const QString& table, const RestFilters& filters) {
  // A delete has no row to send, so the filter columns are the only ones to check.
  if (const auto refusal = checkTableNames(table, filterColumns(filters))) {
    return readyRest(Result<void, RestError>(fail(RestError{RestErrorKind::refused, std::nullopt, *refusal, {}, {}, 0})));
  }
  QUrl url = http_->address(QStringLiteral("/rest/v1/") + table);
  QUrlQuery query;
  addFilters(query, filters);
  url.setQuery(query);
  BackendRequest request{"DELETE", url, std::nullopt, accessToken_()};
  return http_->send(request).then(voidAnswer);
}

QFuture<Result<void, RestError>> RestClient::removeIn(const QString& table, const QString& column,
                                                     const QStringList& values) {
  if (const auto refusal = checkTableNames(table, {column})) {
    return readyRest(Result<void, RestError>(fail(RestError{RestErrorKind::refused, std::nullopt, *refusal, {}, {}, 0})));
  }
  // As in updateIn, nothing to match is a success with no request, after the name check.
  if (values.isEmpty()) return readyRest(Result<void, RestError>());
  QUrl url = http_->address(QStringLiteral("/rest/v1/") + table);
  QUrlQuery query;
  query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(column)), inList(values));
  url.setQuery(query);
  BackendRequest request{"DELETE", url, std::nullopt, accessToken_()};
  return http_->send(request).then(voidAnswer);
}

QFuture<Result<std::optional<Json>, RestError>> RestClient::selectSingle(const QString& table, const RestFilters& filters) {
  using Answer = Result<std::optional<Json>, RestError>;
  if (const auto refusal = checkTableNames(table, filterColumns(filters))) {
    return readyRest(Answer(fail(RestError{RestErrorKind::refused, std::nullopt, *refusal, {}, {}, 0})));
  }
  QUrl url = http_->address(QStringLiteral("/rest/v1/") + table);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("select"), QStringLiteral("*"));
  addFilters(query, filters);
  // At most one row travels. No order is requested, so if several rows match, the backend chooses
  // which one comes.
  query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
  url.setQuery(query);
  BackendRequest request{"GET", url, std::nullopt, accessToken_()};
  return http_->send(request).then([](const BackendAnswer& answer) -> Answer {
    auto parsed = rowsOf(answer);
    if (!parsed) return fail(parsed.error());
    // No match is a success holding an empty optional, which callers must tell apart from a failed
    // call.
    if (parsed->empty()) return std::optional<Json>();
    return std::optional<Json>((*parsed)[0]);
  });
}

QFuture<Result<std::vector<Json>, RestError>> RestClient::selectIn(const QString& table, const QStringList& columns,
                                                                  const QString& column, const QStringList& values) {
  using Answer = Result<std::vector<Json>, RestError>;
  // The requested columns are checked too, since they are joined into "select" as they are.
  if (const auto refusal = checkTableNames(table, columns + QStringList{column})) {
    return readyRest(Answer(fail(RestError{RestErrorKind::refused, std::nullopt, *refusal, {}, {}, 0})));
  }
  // No values means no rows, so an empty list is the full answer.
  if (values.isEmpty()) return readyRest(Answer(std::vector<Json>()));
  QUrl url = http_->address(QStringLiteral("/rest/v1/") + table);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("select"), columns.join(u','));
  query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(column)), inList(values));
  url.setQuery(query);
  BackendRequest request{"GET", url, std::nullopt, accessToken_()};
  return http_->send(request).then([](const BackendAnswer& answer) -> Answer {
    auto parsed = rowsOf(answer);
    if (!parsed) return fail(parsed.error());
    std::vector<Json> rows;
    rows.reserve(parsed->size());
    // Rows keep the backend's order, not that of `values`, and a value without a row leaves no
    // gap. Callers match them up by a column they asked for.
    for (auto& row : *parsed) rows.push_back(std::move(row));
    return rows;
  });
}

QFuture<Result<FunctionAnswer, RestError>> RestClient::invoke(const QString& name, const std::optional<Json>& body) {
  using Answer = Result<FunctionAnswer, RestError>;
  // Encoded into one path segment, so a name cannot reach another endpoint.
  const QUrl url = http_->address(QStringLiteral("/functions/v1/") + QString::fromLatin1(QUrl::toPercentEncoding(name)));
  std::optional<QByteArray> payload;
  // Without a body the payload stays none, which differs from passing an empty JSON object: that
  // one is sent as "{}".
  if (body) payload = QByteArray::fromStdString(dumpJson(*body));
  BackendRequest request{"POST", url, payload, accessToken_()};
  return http_->send(request).then([](const BackendAnswer& answer) -> Answer {
    if (!answer.ok()) return fail(restErrorFrom(answer));
    // The body is handed over as raw bytes, so a function may answer with something other than
    // JSON and the caller does the parsing.
    return FunctionAnswer{answer.status, answer.body};
  });
}

}  // namespace tellwick
