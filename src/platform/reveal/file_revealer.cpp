/*
 * Asks the desktop's file manager to show a file selected, by starting explorer on Windows and by
 * an asynchronous D-Bus call elsewhere. Both revealers build their request with a free function
 * that sends nothing itself, and both report the outcome from the event loop, so a caller's
 * callback does not run inside reveal().
 */
#include "platform/reveal/file_revealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include "platform/log/debug_log.h"

namespace tellwick {

QStringList explorerSelectArguments(const QString& filePath) {
  return {QStringLiteral("/select,"), QDir::toNativeSeparators(QFileInfo(filePath).absoluteFilePath())};
}

FileManagerShowItems fileManagerShowItems(const QString& filePath) {
  FileManagerShowItems request;
  request.uris = {QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toString(QUrl::FullyEncoded)};
  return request;
}

namespace {

// Delivers the outcome later, on the event loop, as the asynchronous path does.
void revealerReportLater(QObject* context, FileRevealer::Done done, bool revealed) {
  // The queued call is tied to the context and is dropped if that object is destroyed first, so
  // without a context nothing is reported.
  if (!context || !done) return;
  QMetaObject::invokeMethod(
      context, [done = std::move(done), revealed] { done(revealed); }, Qt::QueuedConnection);
}

#ifdef Q_OS_WIN
class ExplorerFileRevealer final : public FileRevealer {
 public:
  void reveal(const QString& filePath, QObject* context, Done done) override {
    const bool started = QProcess::startDetached(QStringLiteral("explorer"), explorerSelectArguments(filePath));
    if (!started) logDebug(QStringLiteral("FileRevealer"), QStringLiteral("explorer did not start"));
    revealerReportLater(context, std::move(done), started);
  }
};
#else
class FileManagerBusRevealer final : public FileRevealer {
 public:
  void reveal(const QString& filePath, QObject* context, Done done) override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      logDebug(QStringLiteral("FileRevealer"), QStringLiteral("no session bus"));
      revealerReportLater(context, std::move(done), false);
      return;
    }
    const FileManagerShowItems request = fileManagerShowItems(filePath);
    QDBusMessage message =
        QDBusMessage::createMethodCall(request.service, request.path, request.interface, request.method);
    message << request.uris << request.startupId;
    // The context is the watcher's parent: destroying it destroys the watcher too, and the
    // callback does not run.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* call) {
                       // Frees the watcher once its single reply is in; otherwise each reveal
                       // would leave one behind until the context goes.
                       call->deleteLater();
                       const bool failed = call->isError();
                       if (failed) {
                         logDebug(QStringLiteral("FileRevealer"),
                                  QStringLiteral("ShowItems failed: ") + call->error().name());
                       }
                       if (done) done(!failed);
                     });
  }
};
#endif

}  // namespace

std::shared_ptr<FileRevealer> createSystemFileRevealer() {
#ifdef Q_OS_WIN
  return std::make_shared<ExplorerFileRevealer>();
#else
  return std::make_shared<FileManagerBusRevealer>();
#endif
}

}  // namespace tellwick
