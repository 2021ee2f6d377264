#pragma once

// The one-shot loopback listener of the browser sign-in: it waits for the
// browser to come back to "/callback" with the sign-in code. Only the
// loopback interface is bound, and only one listener can hold the port.
// Each connection must deliver its request head (at most 8 KB) within 5 s or
// is dropped, so a stuck or hostile local client cannot hold the sign-in
// open; the wait itself ends after 120 s. Everything runs on the UI thread.

#include <QFuture>
#include <QPromise>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/result/result.h"

class QTcpServer;
class QTcpSocket;

namespace tellwick {
class Timer;
class TimerSource;
}  // namespace tellwick

namespace tellwick::auth {

inline constexpr quint16 kDesktopOAuthPort = 9298;
inline constexpr int kDesktopOAuthWaitMs = 120000;
inline constexpr int kDesktopOAuthRequestMs = 5000;
inline constexpr char kDesktopOAuthCallbackPath[] = "/callback";

class DesktopOAuthServer {
 public:
  explicit DesktopOAuthServer(std::shared_ptr<TimerSource> timers, quint16 port = kDesktopOAuthPort);
  ~DesktopOAuthServer();
  DesktopOAuthServer(const DesktopOAuthServer&) = delete;
  DesktopOAuthServer& operator=(const DesktopOAuthServer&) = delete;

  quint16 port() const { return port_; }
  // Binds the port; the error text when it is taken.
  Result<void, QString> start();
  // The "code" of the first request to "/callback" (none when it had none),
  // or none after 120 s or a cancel. The listener is stopped afterwards.
  QFuture<std::optional<QString>> waitForCode();
  void stop();
  // Ends a pending wait with no code; marks the server cancelled either way.
  void cancel();
  bool cancelled() const { return cancelled_; }
  bool isListening() const;

 private:
  struct Connection;
  void acceptPending();
  void read(Connection& connection);
  void drop(QTcpSocket* socket);
  void finishWait(std::optional<QString> code);

  std::shared_ptr<TimerSource> timers_;
  quint16 port_;
  std::unique_ptr<QTcpServer> server_;
  std::shared_ptr<QPromise<std::optional<QString>>> codeCompleter_;
  std::unique_ptr<Timer> waitTimer_;
  std::vector<std::unique_ptr<Connection>> connections_;
  bool cancelled_ = false;
};

}  // namespace tellwick::auth
