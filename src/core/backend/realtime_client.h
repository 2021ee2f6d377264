#pragma once

// The backend's realtime broadcast channels over one WebSocket
// ("<SUPABASE_URL as ws or wss>/realtime/v1/websocket?apikey=<key>&vsn=1.0.0").
// Channels are joined as private ones with the user's access token, so the
// backend decides who may read and write them. The socket is opened when a
// channel first subscribes, answers to a heartbeat every 25 s (a missed
// reply closes it), and after a break it reconnects with a back-off and
// joins its channels again, which then report subscribed again. Frames
// larger than 256 KB or of another shape are dropped and logged by their
// size only. Timers run on the injected TimerSource; everything runs on the
// UI thread.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

class QWebSocket;

namespace tellwick {

class Timer;
class TimerSource;
struct RealtimeFrame;

inline constexpr int kRealtimeJoinTimeoutMs = 10000;
inline constexpr int kRealtimeHeartbeatMs = 25000;
// Reconnect and re-join waits, the last one repeated.
inline constexpr int kRealtimeBackoffMs[] = {1000, 2000, 5000, 10000};

enum class RealtimeChannelStatus { subscribed, closed, channelError, timedOut };

// One named broadcast channel.
class RealtimeChannel {
 public:
  using StatusCallback = std::function<void(RealtimeChannelStatus status, const QString& error)>;
  virtual ~RealtimeChannel() = default;

  virtual QString name() const = 0;
  // The inner payload of each broadcast of `event`.
  virtual void onBroadcast(const QString& event, std::function<void(const Json& payload)> handler) = 0;
  // Joins; every later status change (a re-join included) reaches `status`.
  virtual void subscribe(StatusCallback status) = 0;
  // Hands one broadcast to the socket; fails while the channel is not joined.
  [[nodiscard]] virtual Result<void, QString> send(const QString& event, const Json& payload) = 0;
};

// What the co-editing channels are opened from.
class RealtimeChannels {
 public:
  virtual ~RealtimeChannels() = default;
  virtual std::shared_ptr<RealtimeChannel> channel(const QString& name) = 0;
  // Leaves the channel and forgets it; its callbacks hear nothing more.
  [[nodiscard]] virtual Result<void, QString> removeChannel(const std::shared_ptr<RealtimeChannel>& channel) = 0;
};

class RealtimeClient final : public RealtimeChannels {
 public:
  RealtimeClient(QString supabaseUrl, QString anonKey, std::shared_ptr<TimerSource> timers,
                 std::function<std::optional<QString>()> accessToken);
  ~RealtimeClient() override;
  RealtimeClient(const RealtimeClient&) = delete;
  RealtimeClient& operator=(const RealtimeClient&) = delete;

  std::shared_ptr<RealtimeChannel> channel(const QString& name) override;
  Result<void, QString> removeChannel(const std::shared_ptr<RealtimeChannel>& channel) override;

  // A refreshed token: sent on every joined channel, and used by later joins.
  void setAuth(const QString& accessToken);
  bool isConnected() const;

 private:
  class Channel;
  friend class Channel;

  void openSocket();
  void onConnected();
  void onDisconnected();
  void onMessage(const QString& text);
  void handleFrame(const RealtimeFrame& frame);
  void sendFrame(const RealtimeFrame& frame);
  void join(Channel& channel);
  void scheduleRejoin(Channel& channel);
  void heartbeat();
  void scheduleReconnect();
  QString nextRef();
  std::optional<QString> currentToken() const;

  QString socketUrl_;
  QString anonKey_;
  std::shared_ptr<TimerSource> timers_;
  std::function<std::optional<QString>()> accessToken_;
  std::optional<QString> token_;
  std::unique_ptr<QObject> context_;
  QPointer<QWebSocket> socket_;
  bool connected_ = false;
  std::vector<std::shared_ptr<Channel>> channels_;
  std::unique_ptr<Timer> heartbeatTimer_;
  std::unique_ptr<Timer> reconnectTimer_;
  std::optional<QString> pendingHeartbeat_;
  int reconnectAttempt_ = 0;
  quint64 ref_ = 0;
};

}  // namespace tellwick
