/*
 * Keeps one WebSocket for many broadcast channels. A subscribe leads to join, which opens the
 * socket if needed; once connected, every wanted channel that is not closed sends its join, and
 * the reply found by handleFrame moves it to joined. Breaks and refusals put a channel in waiting,
 * from which timers lead back to join. Channels hold a raw pointer to the client, cleared by
 * forget, and status callbacks may remove channels, so the code copies lists and checks client_
 * after reporting. One counter numbers all frames, which lets late replies be told from current
 * ones.
 */
#include "core/backend/realtime_client.h"

#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>

#include "core/backend/realtime_frame.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/net/network_access.h"
#include "platform/time/timer_source.h"

namespace tellwick {

namespace {

constexpr char kLogSource[] = "RealtimeClient";
constexpr char kPhoenixTopic[] = "phoenix";
// Qt closes the socket on a larger message; up to it a frame is read and dropped on its own.
constexpr qint64 kMaxSocketMessageBytes = 1024 * 1024;

QString socketAddress(const QString& supabaseUrl, const QString& anonKey) {
  QUrl url(supabaseUrl + QStringLiteral("/realtime/v1/websocket"));
  if (url.scheme() == QLatin1String("https")) {
    url.setScheme(QStringLiteral("wss"));
  } else if (url.scheme() == QLatin1String("http")) {
    url.setScheme(QStringLiteral("ws"));
  } else {
    return {};
  }
  QUrlQuery query;
  // Encoded beforehand because QUrlQuery leaves a "+" as it is; here it travels as "%2B".
  query.addQueryItem(QStringLiteral("apikey"), QString::fromLatin1(QUrl::toPercentEncoding(anonKey)));
  query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("1.0.0"));
  url.setQuery(query);
  return url.toString(QUrl::FullyEncoded);
}

// Attempts 0, 1, 2 and 3 wait 1000, 2000, 5000 and 10000 ms; attempt 4 and later are clamped to
// index 3 and wait 10000 ms again.
int backoffMs(int attempt) {
  constexpr int count = static_cast<int>(std::size(kRealtimeBackoffMs));
  return kRealtimeBackoffMs[std::clamp(attempt, 0, count - 1)];
}

QString replyStatus(const Json& payload) { return jsonString(payload, "status"); }

QString replyReason(const Json& payload) {
  const Json& response = jsonObject(payload, "response");
  const QString reason = jsonString(response, "reason");
  return reason.isEmpty() ? QStringLiteral("the backend refused the channel") : reason;
}

}  // namespace

// The client's side of a channel: the client drives its state and timers directly, while callers
// see only the RealtimeChannel interface. Callers may hold it longer than the client lives, hence
// the client_ checks.
class RealtimeClient::Channel final : public RealtimeChannel {
 public:
  // idle has not been subscribed; joining has sent a join and awaits its reply; waiting has no
  // join under way and depends on a socket, a timer or another subscribe. closed follows the
  // backend's phx_close, and only a new subscribe leaves it.
  enum class State { idle, joining, joined, waiting, closed };

  Channel(RealtimeClient* client, QString name) : client_(client), name_(std::move(name)) {}

  QString name() const override { return name_; }
  QString topic() const { return QStringLiteral("realtime:") + name_; }

  void onBroadcast(const QString& event, std::function<void(const Json&)> handler) override {
    handlers_.emplace_back(event, std::move(handler));
  }

  // The newest callback replaces the former one even when no join follows. On a joining or joined
  // channel nothing is sent, and a joined one gets no immediate subscribed report.
  void subscribe(StatusCallback status) override {
    status_ = std::move(status);
    if (!client_ || state_ == State::joining || state_ == State::joined) return;
    wanted_ = true;
    client_->join(*this);
  }

  // Success means the frame was handed to the socket, not that a peer received it. Nothing is
  // queued for later: a channel that is waiting to re-join refuses the broadcast.
  Result<void, QString> send(const QString& event, const Json& payload) override {
    if (!client_ || state_ != State::joined || !client_->connected_)
      return fail(QStringLiteral("the channel is not joined"));
    RealtimeFrame frame;
    frame.topic = topic();
    frame.event = QStringLiteral("broadcast");
    frame.payload = Json{{"type", "broadcast"}, {"event", event.toStdString()}, {"payload", payload}};
    frame.ref = client_->nextRef();
    frame.joinRef = joinRef_;
    client_->sendFrame(frame);
    return {};
  }

  void report(RealtimeChannelStatus status, const QString& error = {}) {
    // Copied: the callback may remove this channel.
    if (auto callback = status_) callback(status, error);
  }

  // Works on a copy because a handler may remove the channel, which clears handlers_ during the
  // loop. The client_ check then keeps the remaining handlers from being called.
  void deliver(const RealtimeBroadcast& broadcast) {
    const auto handlers = handlers_;
    for (const auto& [event, handler] : handlers) {
      if (event == broadcast.event && client_) handler(broadcast.payload);
    }
  }

  // Cuts the channel off from the client: later subscribe and send calls find no client_, and
  // dropping the timers keeps their callbacks from reaching a client that has let go of it.
  void forget() {
    client_ = nullptr;
    status_ = nullptr;
    handlers_.clear();
    joinTimer_.reset();
    rejoinTimer_.reset();
  }

  RealtimeClient* client_;
  QString name_;
  State state_ = State::idle;
  // Set by subscribe and kept through breaks; reconnecting and re-joining serve only channels that
  // have it.
  bool wanted_ = false;
  // The ref of the latest join. It goes out with each later frame of the channel and marks
  // incoming frames of older joins as stale.
  std::optional<QString> joinRef_;
  std::unique_ptr<Timer> joinTimer_;
  std::unique_ptr<Timer> rejoinTimer_;
  // Counts re-joins since the last accepted join and picks the back-off; separate from the
  // socket's reconnectAttempt_.
  int rejoinAttempt_ = 0;

 private:
  StatusCallback status_;
  std::vector<std::pair<QString, std::function<void(const Json&)>>> handlers_;
};

// socketUrl_ is declared before anonKey_, so the address is built while anonKey still holds its
// text; swapping the two members would build it from a moved-from string.
RealtimeClient::RealtimeClient(QString supabaseUrl, QString anonKey, std::shared_ptr<TimerSource> timers,
                               std::function<std::optional<QString>()> accessToken)
    : socketUrl_(socketAddress(supabaseUrl, anonKey)),
      anonKey_(std::move(anonKey)),
      timers_(std::move(timers)),
      accessToken_(std::move(accessToken)),
      context_(std::make_unique<QObject>()) {}

// Channels are detached first since callers may still share them. The signals are disconnected
// before the abort so that it cannot start onDisconnected, which would schedule a reconnect during
// destruction.
RealtimeClient::~RealtimeClient() {
  for (const auto& channel : channels_) channel->forget();
  heartbeatTimer_.reset();
  reconnectTimer_.reset();
  if (socket_) {
    socket_->disconnect(context_.get());
    socket_->abort();
  }
}

std::shared_ptr<RealtimeChannel> RealtimeClient::channel(const QString& name) {
  auto made = std::make_shared<Channel>(this, name);
  channels_.push_back(made);
  return made;
}

Result<void, QString> RealtimeClient::removeChannel(const std::shared_ptr<RealtimeChannel>& channel) {
  const auto it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c == channel; });
  if (it == channels_.end()) return fail(QStringLiteral("the channel is not open"));
  // This copy keeps the channel alive after the erase, for the leave frame and forget.
  const std::shared_ptr<Channel> removed = *it;
  channels_.erase(it);
  if (connected_ && (removed->state_ == Channel::State::joined || removed->state_ == Channel::State::joining)) {
    RealtimeFrame leave;
    leave.topic = removed->topic();
    leave.event = QStringLiteral("phx_leave");
    leave.ref = nextRef();
    leave.joinRef = removed->joinRef_;
    sendFrame(leave);
  }
  removed->forget();
  // No channel left: nothing to keep the socket and its heartbeats for.
  if (channels_.empty() && socket_) {
    heartbeatTimer_.reset();
    reconnectTimer_.reset();
    connected_ = false;
    QWebSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(context_.get());
    socket->close();
    socket->deleteLater();
  }
  return {};
}

// Goes out at once on joined channels only. A channel still joining already sent its token, and
// later joins ask accessToken_ first and use this one only if that gives none.
void RealtimeClient::setAuth(const QString& accessToken) {
  token_ = accessToken;
  if (!connected_) return;
  for (const auto& channel : channels_) {
    if (channel->state_ != Channel::State::joined) continue;
    RealtimeFrame frame;
    frame.topic = channel->topic();
    frame.event = QStringLiteral("access_token");
    frame.payload = Json{{"access_token", accessToken.toStdString()}};
    frame.ref = nextRef();
    frame.joinRef = channel->joinRef_;
    sendFrame(frame);
  }
}

bool RealtimeClient::isConnected() const { return connected_; }

std::optional<QString> RealtimeClient::currentToken() const {
  if (accessToken_) {
    if (auto token = accessToken_()) return token;
  }
  return token_;
}

// The numbers keep rising across reconnects and are shared by all frame kinds, so a ref from an
// earlier join or heartbeat does not match a current one.
QString RealtimeClient::nextRef() { return QString::number(++ref_); }

void RealtimeClient::openSocket() {
  if (socket_) return;
  const QUrl address(socketUrl_);
  std::optional<QString> problem;
  if (socketUrl_.isEmpty() || !address.isValid()) {
    problem = QStringLiteral("SUPABASE_URL is not an http or https address");
  } else if (isLoopbackOnly() && !isLoopbackHost(address.host())) {
    problem = QString::fromLatin1(kLoopbackRefusedMessage);
  }
  // A bad address cannot heal by waiting, so no reconnect is scheduled. The channels stay in
  // waiting, and another subscribe runs the check again.
  if (problem) {
    for (const auto& channel : std::vector(channels_)) {
      if (!channel->wanted_ || channel->state_ == Channel::State::closed) continue;
      channel->state_ = Channel::State::waiting;
      channel->report(RealtimeChannelStatus::channelError, *problem);
    }
    return;
  }
  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, context_.get());
  socket->setMaxAllowedIncomingMessageSize(kMaxSocketMessageBytes);
  socket_ = socket;
  // Each handler compares its own socket with socket_, so a late signal from a replaced socket
  // cannot change the state of the current one.
  QObject::connect(socket, &QWebSocket::connected, context_.get(), [this, socket] {
    if (socket == socket_) onConnected();
  });
  QObject::connect(socket, &QWebSocket::disconnected, context_.get(), [this, socket] {
    if (socket == socket_) onDisconnected();
  });
  // A socket that never connected reports only its error.
  QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), context_.get(), [this, socket](QAbstractSocket::SocketError) {
    if (socket == socket_ && socket->state() == QAbstractSocket::UnconnectedState) onDisconnected();
  });
  QObject::connect(socket, &QWebSocket::textMessageReceived, context_.get(), [this, socket](const QString& text) {
    if (socket == socket_) onMessage(text);
  });
  QObject::connect(socket, &QWebSocket::binaryMessageReceived, context_.get(), [](const QByteArray& data) {
    logDebug(QString::fromLatin1(kLogSource),
             QStringLiteral("Dropped a binary frame of %1 bytes").arg(data.size()));
  });
  socket->open(address);
}

void RealtimeClient::onConnected() {
  connected_ = true;
  reconnectAttempt_ = 0;
  pendingHeartbeat_.reset();
  heartbeatTimer_ = timers_->startSingleShot(kRealtimeHeartbeatMs, [this] { heartbeat(); });
  for (const auto& channel : std::vector(channels_)) {
    if (channel->wanted_ && channel->state_ != Channel::State::joined && channel->state_ != Channel::State::closed)
      join(*channel);
  }
}

// Also runs when a connection attempt fails, so channels that were not joined go to waiting
// without a report; only joined ones report closed. Their own timers are dropped because
// onConnected will join them all again.
void RealtimeClient::onDisconnected() {
  connected_ = false;
  heartbeatTimer_.reset();
  pendingHeartbeat_.reset();
  if (socket_) {
    socket_->disconnect(context_.get());
    // Deleted later, not here, because this may be running inside one of the socket's own signals.
    socket_->deleteLater();
    socket_ = nullptr;
  }
  bool anyWanted = false;
  for (const auto& channel : std::vector(channels_)) {
    if (!channel->wanted_ || channel->state_ == Channel::State::closed) continue;
    anyWanted = true;
    const bool wasJoined = channel->state_ == Channel::State::joined;
    channel->state_ = Channel::State::waiting;
    channel->joinTimer_.reset();
    channel->rejoinTimer_.reset();
    if (wasJoined) channel->report(RealtimeChannelStatus::closed);
  }
  if (anyWanted) scheduleReconnect();
}

// The attempt count grows with each break or failed try and returns to 0 in onConnected.
void RealtimeClient::scheduleReconnect() {
  const int wait = backoffMs(reconnectAttempt_++);
  reconnectTimer_ = timers_->startSingleShot(wait, [this] {
    reconnectTimer_.reset();
    openSocket();
  });
}

// Without a connection the channel just waits: an open socket on its way or a pending reconnect
// timer will end in onConnected, which calls join again. Only when neither exists is a socket
// opened here.
void RealtimeClient::join(Channel& channel) {
  if (!connected_) {
    channel.state_ = Channel::State::waiting;
    if (!socket_ && !reconnectTimer_) openSocket();
    return;
  }
  channel.state_ = Channel::State::joining;
  channel.rejoinTimer_.reset();
  channel.joinRef_ = nextRef();
  Json config = {{"broadcast", {{"self", false}, {"ack", false}}},
                 {"presence", {{"key", ""}}},
                 {"postgres_changes", Json::array()},
                 {"private", true}};
  Json payload = {{"config", std::move(config)}};
  const std::optional<QString> token = currentToken();
  payload["access_token"] = token ? Json(token->toStdString()) : Json();
  RealtimeFrame frame;
  frame.topic = channel.topic();
  frame.event = QStringLiteral("phx_join");
  frame.payload = std::move(payload);
  frame.ref = channel.joinRef_;
  frame.joinRef = channel.joinRef_;
  sendFrame(frame);
  const QString ref = *channel.joinRef_;
  Channel* target = &channel;
  // The captured ref ties the time-out to this join; if a newer join has replaced joinRef_, or a
  // reply has changed the state, it does nothing.
  channel.joinTimer_ = timers_->startSingleShot(kRealtimeJoinTimeoutMs, [this, target, ref] {
    if (target->state_ != Channel::State::joining || target->joinRef_ != ref) return;
    target->joinTimer_.reset();
    target->state_ = Channel::State::waiting;
    logDebug(QString::fromLatin1(kLogSource), QStringLiteral("No join reply for %1 within 10 s").arg(target->topic()));
    target->report(RealtimeChannelStatus::timedOut);
    if (target->client_) scheduleRejoin(*target);
  });
}

void RealtimeClient::scheduleRejoin(Channel& channel) {
  Channel* target = &channel;
  channel.rejoinTimer_ = timers_->startSingleShot(backoffMs(channel.rejoinAttempt_++), [this, target] {
    target->rejoinTimer_.reset();
    if (target->wanted_ && target->state_ == Channel::State::waiting) join(*target);
  });
}

// pendingHeartbeat_ still being set means the previous beat went a full interval without a reply.
// A beat sent at 25 s and unanswered therefore closes the socket at 50 s.
void RealtimeClient::heartbeat() {
  if (!connected_ || !socket_) return;
  if (pendingHeartbeat_) {
    logDebug(QString::fromLatin1(kLogSource), QStringLiteral("No heartbeat reply, closing the socket"));
    // Aborting reports the break as any other, so the channels re-join.
    socket_->abort();
    // If the abort already signalled the disconnect, connected_ is false by now; otherwise the
    // clean-up is run here, so it happens once either way.
    if (connected_) onDisconnected();
    return;
  }
  RealtimeFrame frame;
  frame.topic = QString::fromLatin1(kPhoenixTopic);
  frame.event = QStringLiteral("heartbeat");
  frame.ref = nextRef();
  pendingHeartbeat_ = frame.ref;
  sendFrame(frame);
  heartbeatTimer_ = timers_->startSingleShot(kRealtimeHeartbeatMs, [this] { heartbeat(); });
}

void RealtimeClient::sendFrame(const RealtimeFrame& frame) {
  if (socket_) socket_->sendTextMessage(QString::fromUtf8(encodeRealtimeFrame(frame)));
}

void RealtimeClient::onMessage(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  auto frame = decodeRealtimeFrame(bytes);
  if (!frame) {
    logDebug(QString::fromLatin1(kLogSource),
             QStringLiteral("Dropped a frame of %1 bytes: %2").arg(bytes.size()).arg(frame.error()));
    return;
  }
  handleFrame(*frame);
}

void RealtimeClient::handleFrame(const RealtimeFrame& frame) {
  if (frame.topic == QLatin1String(kPhoenixTopic)) {
    if (frame.event == QLatin1String("phx_reply") && frame.ref && frame.ref == pendingHeartbeat_)
      pendingHeartbeat_.reset();
    return;
  }
  // Only joining and joined channels match, so frames for a waiting or closed channel are ignored.
  // The shared pointer taken below keeps the channel alive if its callback removes it.
  const auto it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) {
    return c->topic() == frame.topic && (c->state_ == Channel::State::joining || c->state_ == Channel::State::joined);
  });
  if (it == channels_.end()) return;
  const std::shared_ptr<Channel> channel = *it;
  // A frame of an earlier join of this topic.
  if (frame.joinRef && frame.joinRef != channel->joinRef_) return;

  if (frame.event == QLatin1String("phx_reply")) {
    if (channel->state_ != Channel::State::joining || frame.ref != channel->joinRef_) return;
    channel->joinTimer_.reset();
    if (replyStatus(frame.payload) == QLatin1String("ok")) {
      channel->state_ = Channel::State::joined;
      channel->rejoinAttempt_ = 0;
      channel->report(RealtimeChannelStatus::subscribed);
    } else {
      channel->state_ = Channel::State::waiting;
      channel->report(RealtimeChannelStatus::channelError, replyReason(frame.payload));
      // The callback may have removed the channel, which clears client_; no re-join is planned
      // then.
      if (channel->client_) scheduleRejoin(*channel);
    }
  } else if (frame.event == QLatin1String("phx_error")) {
    channel->joinTimer_.reset();
    channel->state_ = Channel::State::waiting;
    channel->report(RealtimeChannelStatus::channelError, QStringLiteral("the channel reported an error"));
    if (channel->client_) scheduleRejoin(*channel);
  } else if (frame.event == QLatin1String("phx_close")) {
    // Unlike phx_error, a close plans no re-join, and onConnected skips the channel too.
    channel->joinTimer_.reset();
    channel->state_ = Channel::State::closed;
    channel->report(RealtimeChannelStatus::closed);
  } else if (channel->state_ == Channel::State::joined) {
    if (auto broadcast = broadcastOf(frame)) {
      channel->deliver(*broadcast);
    } else if (frame.event == QLatin1String("broadcast")) {
      logDebug(QString::fromLatin1(kLogSource), QStringLiteral("Dropped a broadcast of another shape"));
    }
  }
}

}  // namespace tellwick
