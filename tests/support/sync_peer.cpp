// A second device for the two-device sync tests: the application's own
// composition root over a data folder of its own, with a test backend's
// .env, driven by one command a line on standard input and answering one
// JSON object a line on standard output.
//
//   tellwick_sync_peer DATA_DIR ENV_FILE
//
//   signin EMAIL PASSWORD      {"ok":true,"user":"<id>"}
//   write TABLE ID JSON        writes the row's columns through the database layer (queued for upload)
//   delete TABLE ID            removes the row (queued)
//   wait_synced MS             {"ok":true} once connected, synced once and nothing is queued
//   dump TABLE ID              {"ok":true,"row":{...}} or {"ok":true,"row":null}
//   queue                      {"ok":true,"queue":<count>}
//   offline / online           stops syncing (local data kept) / connects again
//   coedit DOC MS              opens the document's stored content in an editor of its own and starts
//                              the application's co-editing session on it: {"ok":true} once active
//   type NODE TEXT             types TEXT at the end of the node, one keystroke a character
//   text NODE                  {"ok":true,"text":"..."}
//   received                   {"ok":true,"ids":[...]}: the received edits, in the order the adapter took them
//   coedit_end                 ends the session
//   quit
//
// Table names must be synced tables; anything else is refused.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/injection.h"
#include "coediting_desk.h"
#include "core/backend/supabase_service.h"
#include "core/database/app_database.h"
#include "core/sync/sync_schema.h"
#include "core/sync/sync_service.h"
#include "features/collaboration/bloc/co_editing_cubit.h"
#include "features/collaboration/data/services/yjs_sync_service.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/di/service_locator.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "platform/sql/database.h"
#include "platform/state/continue_in.h"

namespace {

using namespace tellwick;

void answer(const QJsonObject& object) {
  std::cout << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

void failed(const QString& why) { answer(QJsonObject{{"ok", false}, {"error", why}}); }

bool isSyncedTable(const std::string& name) {
  for (const auto& table : sync::powerSyncSchema().tables) {
    if (table.name == name) return true;
  }
  return false;
}

sql::Database& library() { return getIt.get<database::AppDatabase>()->connection(); }

std::int64_t queued() {
  auto length = sync::SyncService::instance().pendingUploadCount();
  return length.value_or(-1);
}

void writeRow(const std::string& table, const std::string& id, const QByteArray& json) {
  auto parsed = parseJson(json.toStdString());
  if (!isSyncedTable(table) || !parsed || !parsed.value().is_object()) return failed(QStringLiteral("bad write"));
  std::vector<std::pair<std::string, sql::Value>> values{{"id", sql::Value(id)}};
  for (const auto& [column, value] : parsed.value().items()) {
    if (value.is_string()) {
      values.emplace_back(column, sql::Value(value.get<std::string>()));
    } else if (value.is_number_integer()) {
      values.emplace_back(column, sql::Value(value.get<std::int64_t>()));
    } else if (value.is_number()) {
      values.emplace_back(column, sql::Value(value.get<double>()));
    } else if (value.is_null()) {
      values.emplace_back(column, sql::Value());
    } else {
      values.emplace_back(column, sql::Value(dumpJson(value)));
    }
  }
  auto written = library().upsert(table, values, {"id"});
  if (!written) return failed(QString::fromStdString(written.error().message));
  answer(QJsonObject{{"ok", true}});
}

void dumpRow(const std::string& table, const std::string& id) {
  if (!isSyncedTable(table)) return failed(QStringLiteral("not a synced table"));
  auto row = library().select("SELECT * FROM \"" + table + "\" WHERE id = ?", {sql::Value(id)});
  if (!row) return failed(QString::fromStdString(row.error().message));
  if (row.value().empty()) return answer(QJsonObject{{"ok", true}, {"row", QJsonValue::Null}});
  QJsonObject out;
  const auto& first = row.value().front();
  for (const auto& column : first.columnNames()) {
    const sql::Value& value = first[column];
    out.insert(QString::fromStdString(column), value.isNull() ? QJsonValue::Null
                                                              : QJsonValue(QString::fromStdString(value.asText())));
  }
  answer(QJsonObject{{"ok", true}, {"row", out}});
}

void waitSynced(int ms) {
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  auto poll = std::make_shared<QTimer>();
  poll->setInterval(50);
  QObject::connect(poll.get(), &QTimer::timeout, [poll, clock, ms] {
    auto& service = sync::SyncService::instance();
    const auto status = service.powerSyncStatus();
    const bool done = service.connectionState() == sync::SyncConnectionState::connected && status &&
                      status->connected && status->hasSynced && !status->downloading && queued() == 0;
    if (done || clock->elapsed() > ms) {
      poll->stop();
      if (done) {
        answer(QJsonObject{{"ok", true}});
      } else {
        failed(QStringLiteral("not synced in time"));
      }
      QTimer::singleShot(0, [poll] {});
    }
  });
  poll->start();
}

QString signedInUser;

void signIn(const QString& email, const QString& password) {
  auto client = SupabaseService::requireClient();
  if (!client) return failed(QStringLiteral("no backend client"));
  (void)continueIn(qApp, client.value()->auth().signInWithPassword(email, password),
                   [](const Result<AuthSession, AuthClientError>& signedIn) {
                     if (!signedIn.ok()) return failed(QStringLiteral("sign-in refused"));
                     signedInUser = signedIn.value().user.id;
                     answer(QJsonObject{{"ok", true}, {"user", signedIn.value().user.id}});
                   });
}

// The open document's editor and its co-editing session, from the locator as an editor screen takes them.
struct CoEditingSession {
  std::unique_ptr<testing::CoEditingDesk> desk;
  std::shared_ptr<collaboration::CoEditingCubit> cubit;
  Subscription heard;
  QJsonArray received;
};
std::unique_ptr<CoEditingSession> session;

void startCoEditing(const QString& documentId, int ms) {
  auto row = library().select("SELECT content FROM documents WHERE id = ?", {sql::Value(documentId.toStdString())});
  if (!row || row.value().empty()) return failed(QStringLiteral("no such document"));
  auto document = editor::DocumentSerializer::fromJsonFlexible(QString::fromStdString(row.value().front()["content"].asText()));
  if (!document) return failed(QStringLiteral("unreadable content"));
  session.reset();
  session = std::make_unique<CoEditingSession>();
  session->desk = std::make_unique<testing::CoEditingDesk>(document.value());
  session->cubit = getIt.get<collaboration::CoEditingCubit>();
  session->heard = getIt.get<collaboration::YjsSyncService>()->remoteOperations().listen(
      [](const collaboration::EditOperation& o) { session->received.append(o.id); });
  session->cubit->startSession(session->desk->document(), documentId, session->desk->editor(), signedInUser);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  auto poll = std::make_shared<QTimer>();
  poll->setInterval(20);
  QObject::connect(poll.get(), &QTimer::timeout, [poll, clock, ms] {
    const auto status = session ? session->cubit->state().status : collaboration::CoEditingStatus::error;
    if (status != collaboration::CoEditingStatus::active && clock->elapsed() <= ms) return;
    poll->stop();
    if (status == collaboration::CoEditingStatus::active) {
      answer(QJsonObject{{"ok", true}});
    } else {
      failed(QStringLiteral("co-editing not active in time"));
    }
    QTimer::singleShot(0, [poll] {});
  });
  poll->start();
}

void typeInto(const QString& nodeId, const QString& text) {
  if (!session) return failed(QStringLiteral("no co-editing session"));
  if (session->desk->textOf(nodeId) == QLatin1String("<none>")) return failed(QStringLiteral("no such node"));
  session->desk->placeCaret(nodeId);
  session->desk->type(text, [] { session->cubit->onLocalDocumentChanged(); });
  answer(QJsonObject{{"ok", true}});
}

void run(const QString& line) {
  const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
  if (words.isEmpty()) return;
  const QString command = words[0];
  if (command == QLatin1String("signin") && words.size() == 3) return signIn(words[1], words[2]);
  if (command == QLatin1String("write") && words.size() >= 4) {
    return writeRow(words[1].toStdString(), words[2].toStdString(), line.section(u' ', 3).toUtf8());
  }
  if (command == QLatin1String("delete") && words.size() == 3) {
    if (!isSyncedTable(words[1].toStdString())) return failed(QStringLiteral("not a synced table"));
    auto gone = library().execute("DELETE FROM \"" + words[1].toStdString() + "\" WHERE id = ?",
                                  {sql::Value(words[2].toStdString())});
    return gone ? answer(QJsonObject{{"ok", true}}) : failed(QString::fromStdString(gone.error().message));
  }
  if (command == QLatin1String("wait_synced") && words.size() == 2) return waitSynced(words[1].toInt());
  if (command == QLatin1String("dump") && words.size() == 3) return dumpRow(words[1].toStdString(), words[2].toStdString());
  if (command == QLatin1String("queue")) return answer(QJsonObject{{"ok", true}, {"queue", qint64(queued())}});
  if (command == QLatin1String("offline") || command == QLatin1String("online")) {
    auto& service = sync::SyncService::instance();
    auto changed = command == QLatin1String("offline") ? service.disconnect() : service.connect();
    (void)continueIn(qApp, changed, [](const Result<void, sync::SyncError>&) { answer(QJsonObject{{"ok", true}}); });
    return;
  }
  if (command == QLatin1String("coedit") && words.size() == 3) return startCoEditing(words[1], words[2].toInt());
  if (command == QLatin1String("type") && words.size() >= 3) return typeInto(words[1], line.section(u' ', 2));
  if (command == QLatin1String("text") && words.size() == 2) {
    if (!session) return failed(QStringLiteral("no co-editing session"));
    return answer(QJsonObject{{"ok", true}, {"text", session->desk->textOf(words[1])}});
  }
  if (command == QLatin1String("received")) {
    return answer(QJsonObject{{"ok", true}, {"ids", session ? session->received : QJsonArray()}});
  }
  if (command == QLatin1String("coedit_end")) {
    if (session) session->cubit->endSession();
    return answer(QJsonObject{{"ok", true}});
  }
  if (command == QLatin1String("quit")) return QCoreApplication::quit();
  failed(QStringLiteral("unknown command"));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    std::cerr << "usage: tellwick_sync_peer DATA_DIR ENV_FILE" << std::endl;
    return 2;
  }
  QFile env(args[2]);
  if (!env.open(QIODevice::ReadOnly)) {
    std::cerr << "tellwick_sync_peer: cannot read the .env file" << std::endl;
    return 2;
  }
  // The session lives only as long as the process, never in the system key store.
  SupabaseService::setDependencies({std::make_shared<InMemorySecureStore>(), {}, {}, {}});
  SupabaseService::loadEnvFromText(QString::fromUtf8(env.readAll()));
  const QString db = args[1] + QStringLiteral("/tellwick_powersync.db");
  sync::SyncService::instance().dbPathProvider = [db] { return db; };
  DependencyOptions options;
  options.supabaseAuthEnabled = true;
  options.cloudSyncEnabled = true;
  options.preferences = std::make_shared<InMemoryPreferenceStore>();
  // No key store: the library is a plain file that a restarted peer opens
  // again (a killed peer's restart is what the tests check), and the session
  // is never kept.
  auto store = std::make_shared<InMemorySecureStore>();
  store->failAll(SecureStoreErrorKind::unavailable);
  options.secureStore = [store] { return store; };
  auto configured = configureDependencies(options);
  while (!configured.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!configured.result()) {
    std::cerr << "tellwick_sync_peer: start-up failed" << std::endl;
    return 1;
  }
  auto buffer = std::make_shared<QByteArray>();
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&input, buffer] {
    char chunk[4096];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) {
      input.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    buffer->append(chunk, static_cast<qsizetype>(got));
    qsizetype end;
    while ((end = buffer->indexOf('\n')) >= 0) {
      const QString line = QString::fromUtf8(buffer->left(end)).trimmed();
      buffer->remove(0, end + 1);
      run(line);
    }
  });
  answer(QJsonObject{{"ok", true}, {"ready", true}});
  const int code = app.exec();
  // The session's editor goes before the adapter it is attached to.
  if (session) session->cubit->close();
  session.reset();
  getIt.reset();
  return code;
}
