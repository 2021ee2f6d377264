/*
 * Turns each read, write or remove into one QKeychain job and gives its outcome back through a
 * QFuture. The methods create the job and pass runJob() a small function that maps the finished
 * job to a Result. runJob() first asks unreachableKeyStore() and, if that finds nothing wrong,
 * sets up and starts the job and returns without waiting for it. The job's finished signal later
 * fills the promise behind the future.
 */
#include "platform/secure/keychain_secure_store.h"

#include <qt6keychain/keychain.h>

#include <QByteArrayView>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <memory>
#include <optional>

namespace tellwick {

namespace {

// Call it only for a job that failed: NoError has no case here and would come out as `other`.
SecureStoreError toError(const QKeychain::Job& job) {
  SecureStoreErrorKind kind = SecureStoreErrorKind::other;
  switch (job.error()) {
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
      kind = SecureStoreErrorKind::accessDenied;
      break;
    // Without a Secret Service on the bus the library reports one of these.
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
      kind = SecureStoreErrorKind::unavailable;
      break;
    default:
      break;
  }
  return SecureStoreError{kind, job.errorString().toStdString()};
}

// Why no key store can be reached, before a request is made: on Linux the
// store lives behind the D-Bus session. Without a session address the key
// store library would start a private bus of its own, and a key store on it
// that is not the desktop's: an empty one, which reads as a lost key.
std::optional<SecureStoreError> unreachableKeyStore() {
#ifdef Q_OS_LINUX
  const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // Either the variable or a socket at the usual place counts: with XDG_RUNTIME_DIR=/run/user/1000
  // that is /run/user/1000/bus.
  const bool sessionAddress = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
                              (!runtimeDir.isEmpty() && QFileInfo::exists(QDir(runtimeDir).filePath("bus")));
  // The address is tested first because sessionBus() connects on first use, and that attempt alone
  // could start a private bus.
  if (!sessionAddress || !QDBusConnection::sessionBus().isConnected()) {
    return SecureStoreError{SecureStoreErrorKind::noSession, "no D-Bus session bus"};
  }
  if (QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface()) {
    const QStringList activatable = bus->activatableServiceNames().value();
    for (const QString& service : {QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                                   QStringLiteral("org.kde.kwalletd5")}) {
      // One service is enough. One that is not running but can be activated counts too, since the
      // bus starts it on demand.
      if (bus->isServiceRegistered(service).value() || activatable.contains(service)) return std::nullopt;
    }
    return SecureStoreError{SecureStoreErrorKind::noService, "no key-store service on the session bus"};
  }
#endif
  return std::nullopt;
}

template <class T>
using SharedPromise = std::shared_ptr<QPromise<T>>;

template <class T>
SharedPromise<T> startedPromise() {
  // A QPromise cannot be copied, so runJob() and the finished handler share one. If the last
  // holder let go before finish(), Qt would cancel the future.
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  return promise;
}

template <class T>
void finish(const SharedPromise<T>& promise, T result) {
  promise->addResult(std::move(result));
  promise->finish();
}

// The job deletes itself once it has finished.
template <class T, class JobType, class OnFinished>
QFuture<T> runJob(JobType* job, const std::string& key, OnFinished onFinished) {
  auto promise = startedPromise<T>();
  if (auto unreachable = unreachableKeyStore()) {
    // Auto-delete acts only on a job that has finished, and this one is never started, so it is
    // deleted by hand.
    delete job;
    finish<T>(promise, fail(*unreachable));
    return promise->future();
  }
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(QString::fromStdString(key));
  // Connected before start() so the signal cannot be missed. The handler holds the promise and
  // captures nothing of the store.
  QObject::connect(job, &QKeychain::Job::finished, job,
                   [promise, onFinished](QKeychain::Job* done) {
                     finish<T>(promise, onFinished(static_cast<JobType&>(*done)));
                   });
  job->start();
  return promise->future();
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : service_(std::move(service)) {}

QFuture<SecureStore::ReadResult> KeychainSecureStore::read(const std::string& key) {
  return runJob<ReadResult>(new QKeychain::ReadPasswordJob(service_), key,
                            [](QKeychain::ReadPasswordJob& job) -> ReadResult {
                              if (job.error() == QKeychain::NoError) {
                                return std::optional<std::string>(job.textData().toStdString());
                              }
                              // Taken out before toError(), whose default case would turn a
                              // missing entry into the error `other`.
                              if (job.error() == QKeychain::EntryNotFound) {
                                return std::optional<std::string>();
                              }
                              return fail(toError(job));
                            });
}

QFuture<SecureStore::WriteResult> KeychainSecureStore::write(const std::string& key,
                                                             const std::string& value) {
  // Text only: anything else would come back altered.
  if (!QByteArrayView(value.data(), static_cast<qsizetype>(value.size())).isValidUtf8()) {
    // No job exists yet, so a value already stored under the key stays as it was.
    auto promise = startedPromise<WriteResult>();
    finish<WriteResult>(promise, fail(SecureStoreError{SecureStoreErrorKind::other,
                                                       "a secure value must be UTF-8 text"}));
    return promise->future();
  }
  auto* job = new QKeychain::WritePasswordJob(service_);
  job->setTextData(QString::fromStdString(value));
  // runJob() takes over the job and sees to its deletion on both of its paths, so it must not be
  // used after this call.
  return runJob<WriteResult>(job, key, [](QKeychain::WritePasswordJob& done) -> WriteResult {
    if (done.error() == QKeychain::NoError) return {};
    return fail(toError(done));
  });
}

QFuture<SecureStore::WriteResult> KeychainSecureStore::remove(const std::string& key) {
  return runJob<WriteResult>(
      new QKeychain::DeletePasswordJob(service_), key,
      [](QKeychain::DeletePasswordJob& job) -> WriteResult {
        // A missing entry already is the state the caller asked for, so a second remove of the
        // same key succeeds like the first.
        if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) {
          return {};
        }
        return fail(toError(job));
      });
}

}  // namespace tellwick
