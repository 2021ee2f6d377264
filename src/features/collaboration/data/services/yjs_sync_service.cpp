/*
 * Runs one co-editing session at a time over a realtime channel: connect sets up the session state
 * that the other methods check, and teardown clears it. An outgoing edit passes through bind and
 * goes straight to the channel when that is joined for its document; otherwise it waits in
 * pending_ until flushPending sorts and sends the queue. An incoming payload is decoded and
 * filtered in handleRemote, gathered in remoteBuffer_, then sorted and handed to listeners from a
 * zero-delay timer. pending_ and pendingKeys_ must change together, and so must seen_ and
 * seenOrder_.
 */
#include "features/collaboration/data/services/yjs_sync_service.h"

#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "core/backend/realtime_client.h"
#include "core/backend/supabase_service.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/time/timer_source.h"

namespace tellwick::collaboration {

using coedit::SyncConnectionState;

namespace {

void logTransport(const QString& text) { logDebug(QStringLiteral("YjsSyncService: ") + text); }

void logDropped(const EditOperation& operation, const char* reason) {
  logTransport(QStringLiteral("Dropped unbound operation (%1) during %2; empty documentId is not allowed.")
              .arg(operation.id, QString::fromLatin1(reason)));
}

// The document is part of the key because the queue can hold edits of several documents at once.
QString pendingKey(const EditOperation& operation) { return operation.documentId + QStringLiteral("::") + operation.id; }

QString newClientId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A writer's two devices may stamp the same id in one millisecond.
QString receivedKey(const EditOperation& operation) {
  return (operation.placement ? operation.placement->clientId : QString()) + u'/' + operation.id;
}

// Strictly less than zero, so equal edits compare false both ways, as std::stable_sort requires,
// and keep the order they came in.
bool causallyBefore(const EditOperation& a, const EditOperation& b) {
  return EditOperation::compareByCausalOrder(a, b) < 0;
}

}  // namespace

YjsSyncService::YjsSyncService(ChannelsSource channels, std::shared_ptr<WallClock> wallClock)
    : channels_(std::move(channels)),
      wallClock_(std::move(wallClock)),
      context_(std::make_unique<QObject>()),
      clientId_(newClientId()) {}

YjsSyncService::~YjsSyncService() {
  if (channel_ && backend_) (void)backend_->removeChannel(channel_);
}

// The lookup runs inside the returned function, at each connect, so a client that becomes
// available later is still found. A null result makes connect publish the error state.
YjsSyncService::ChannelsSource YjsSyncService::supabaseChannels() {
  return []() -> std::shared_ptr<RealtimeChannels> {
    if (!SupabaseService::isAvailable()) return nullptr;
    auto client = SupabaseService::requireClient();
    if (!client) return nullptr;
    return client.value()->realtime();
  };
}

qint64 YjsSyncService::nextTimestamp() {
  // Floored, so a clock before the epoch still gives whole milliseconds below it.
  const qint64 us = wallClock_->nowUs();
  const qint64 ms = us / 1000 - ((us % 1000 != 0 && us < 0) ? 1 : 0);
  // A clock that stands still or steps back is overruled by counting up: after 1000, readings of
  // 1000 and 900 give 1001 and 1002. teardown leaves lastTimestamp_ alone, so the rise continues
  // across sessions.
  lastTimestamp_ = lastTimestamp_ >= ms ? lastTimestamp_ + 1 : ms;
  return lastTimestamp_;
}

EditOperation YjsSyncService::stamped(const QString& type, const QString& nodeId, qint64 offset) {
  EditOperation operation;
  operation.hlcTimestamp = nextTimestamp();
  operation.userId = userId_ && !userId_->isEmpty() ? *userId_ : QString::fromLatin1(kEditOperationLocalUser);
  // Without a session this is empty, and broadcastOperation and enqueue drop such an edit unless
  // the caller fills in a document first.
  operation.documentId = documentId_.value_or(QString());
  // Unique within the process because the timestamp never repeats: user "u1" at 1700 gives
  // "u1_1700".
  operation.id = operation.userId + u'_' + QString::number(operation.hlcTimestamp);
  operation.type = type;
  operation.nodeId = nodeId;
  operation.offset = offset;
  return operation;
}

EditOperation YjsSyncService::createInsertOp(const QString& nodeId, qint64 offset, const QString& text) {
  EditOperation operation = stamped(QString::fromLatin1(kEditOperationInsert), nodeId, offset);
  operation.text = text;
  return operation;
}

EditOperation YjsSyncService::createDeleteOp(qint64 count, const QString& nodeId, qint64 offset) {
  EditOperation operation = stamped(QString::fromLatin1(kEditOperationDelete), nodeId, offset);
  operation.deleteCount = count;
  return operation;
}

// Puts the session's user on an edit of the active document that carries another one, such as the
// local placeholder from stamped. Edits of other documents pass unchanged, since this session's
// user says nothing about them.
EditOperation YjsSyncService::bind(const EditOperation& operation) const {
  if (documentId_ && operation.documentId == *documentId_ && userId_ && !userId_->isEmpty() &&
      operation.userId != *userId_)
    return operation.copyWith(std::nullopt, std::nullopt, *userId_);
  return operation;
}

void YjsSyncService::setState(SyncConnectionState state) {
  // Published even when unchanged: listeners count every transition.
  state_ = state;
  // state_ is already set here, so a listener that reads currentState sees the new value.
  states_.add(state);
}

void YjsSyncService::broadcastOperation(const EditOperation& given) {
  const EditOperation operation = bind(given);
  if (operation.documentId.isEmpty()) {
    logDropped(operation, "broadcast");
    return;
  }
  if (hasActiveDocument() && operation.documentId != *documentId_) return enqueue(operation);
  if (state_ != SyncConnectionState::connected || !channel_) return enqueue(operation);
  if (auto sent = sendOperation(operation); !sent) {
    logTransport(QStringLiteral("Failed to broadcast operation: ") + sent.error());
    // The edit now waits for the next flushPending, which runs when the channel reports subscribed
    // or when connect is called again for the joined document.
    enqueue(operation);
  }
}

Result<void, QString> YjsSyncService::sendOperation(const EditOperation& operation) {
  if (operation.documentId.isEmpty()) return fail(QStringLiteral("Refusing to send unbound operation with empty documentId"));
  if (hasActiveDocument() && operation.documentId != *documentId_)
    return fail(QStringLiteral("Refusing to send operation for \"%1\" while active document is \"%2\".")
                    .arg(operation.documentId, *documentId_));
  if (!channel_) return fail(QStringLiteral("No realtime channel available to send operation"));
  return channel_->send(QString::fromLatin1(kEditOperationEvent), operation.toJson());
}

void YjsSyncService::enqueue(const EditOperation& given) {
  const EditOperation operation = bind(given);
  if (operation.documentId.isEmpty()) {
    logDropped(operation, "enqueue");
    return;
  }
  const QString key = pendingKey(operation);
  // The first copy queued wins; a later one with the same document and id is ignored.
  if (pendingKeys_.contains(key)) return;
  pendingKeys_.insert(key);
  pending_.push_back(operation);
}

// Puts unsent edits back ahead of whatever is queued. They go in as one block because pushing them
// to the front one by one would reverse their order.
void YjsSyncService::requeueFront(const std::vector<EditOperation>& operations) {
  std::vector<EditOperation> kept;
  for (const EditOperation& given : operations) {
    const EditOperation operation = bind(given);
    if (operation.documentId.isEmpty()) {
      logDropped(operation, "requeue");
      continue;
    }
    const QString key = pendingKey(operation);
    if (pendingKeys_.contains(key)) continue;
    pendingKeys_.insert(key);
    kept.push_back(operation);
  }
  pending_.insert(pending_.begin(), kept.begin(), kept.end());
}

void YjsSyncService::dropUnbound(const char* reason) {
  bool removed = false;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->documentId.isEmpty()) {
      logDropped(*it, reason);
      it = pending_.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  if (!removed) return;
  pendingKeys_.clear();
  // Rebuilt from what is left, so that the set again holds exactly the keys of the queue.
  for (const EditOperation& operation : pending_) pendingKeys_.insert(pendingKey(operation));
}

void YjsSyncService::flushPending() {
  const auto ready = [this] { return !pending_.empty() && state_ == SyncConnectionState::connected && channel_; };
  if (!ready()) return;
  dropUnbound("flush");
  // Asked again because dropUnbound may have emptied the queue.
  if (!ready()) return;
  std::vector<EditOperation> sorted(pending_.begin(), pending_.end());
  std::stable_sort(sorted.begin(), sorted.end(), causallyBefore);
  // Both are emptied before sending, since requeueFront skips any edit whose key is still present
  // and would otherwise lose the unsent ones.
  pending_.clear();
  pendingKeys_.clear();

  // Collects what stays queued, in sorted order. With document A active and A1, B1, A2, A3 queued,
  // a failure on A2 leaves A1 sent and B1, A2, A3 here; stopping at the failure keeps A3 from
  // overtaking A2 within this flush.
  std::vector<EditOperation> aside;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (!hasActiveDocument() || sorted[i].documentId != *documentId_) {
      aside.push_back(sorted[i]);
      continue;
    }
    const EditOperation operation = bind(sorted[i]);
    // Checked on each round, in case a send has led to a status change that ended the connection.
    if (state_ != SyncConnectionState::connected || !channel_) {
      aside.insert(aside.end(), sorted.begin() + static_cast<std::ptrdiff_t>(i), sorted.end());
      break;
    }
    if (auto sent = sendOperation(operation); !sent) {
      logTransport(QStringLiteral("Failed to flush queued operation: ") + sent.error());
      aside.push_back(operation);
      aside.insert(aside.end(), sorted.begin() + static_cast<std::ptrdiff_t>(i) + 1, sorted.end());
      break;
    }
  }
  requeueFront(aside);
}

void YjsSyncService::handleRemote(const Json& payload) {
  auto decoded = EditOperation::fromJson(payload);
  if (!decoded) {
    logTransport(QStringLiteral("Failed to decode remote operation: ") + decoded.error());
    return;
  }
  EditOperation operation = std::move(decoded).value();
  // The session's own echo, told by its client id: the same writer's other
  // device is another session. A peer that sends no client id is told by its user.
  if (operation.placement ? operation.placement->clientId == clientId_ : (userId_ && operation.userId == *userId_)) return;
  if (!hasActiveDocument() || operation.documentId != *documentId_) return;
  // Recorded only after the echo and document checks, so edits ignored there take no room in the
  // bounded memory.
  const QString key = receivedKey(operation);
  if (seen_.contains(key)) return;
  seen_.insert(key);
  seenOrder_.push_back(key);
  // The oldest key is forgotten first; a repeat that arrives after its key has gone counts as new.
  while (seenOrder_.size() > static_cast<std::size_t>(kSeenOperationIds)) {
    seen_.remove(seenOrder_.front());
    seenOrder_.pop_front();
  }
  remoteBuffer_.push_back(std::move(operation));
  // One timer serves all the edits that arrive before it fires.
  if (deliveryScheduled_) return;
  deliveryScheduled_ = true;
  // After the current event: frames read together land in one batch.
  QTimer::singleShot(0, context_.get(), [this] { deliverRemote(); });
}

void YjsSyncService::deliverRemote() {
  deliveryScheduled_ = false;
  if (remoteBuffer_.empty()) return;
  std::vector<EditOperation> batch = std::move(remoteBuffer_);
  remoteBuffer_.clear();
  std::stable_sort(batch.begin(), batch.end(), causallyBefore);
  // The first edits in causal order go now. The rest return to the buffer and are sorted again
  // with anything that has arrived since: 2500 buffered edits go out as 1000, 1000 and 500.
  if (batch.size() > static_cast<std::size_t>(kMaxRemoteBatch)) {
    remoteBuffer_.assign(std::make_move_iterator(batch.begin() + kMaxRemoteBatch), std::make_move_iterator(batch.end()));
    batch.resize(kMaxRemoteBatch);
    deliveryScheduled_ = true;
    QTimer::singleShot(0, context_.get(), [this] { deliverRemote(); });
  }
  // The batch is a local vector, so a listener that reconnects or disconnects, which clears
  // remoteBuffer_, does not disturb this loop.
  for (const EditOperation& operation : batch) remote_.add(operation);
}

void YjsSyncService::connect(const QString& documentId, const QString& userId) {
  // Only a joined channel takes this shortcut; while connecting or after an error, the same call
  // tears down and joins afresh.
  if (documentId_ == documentId && state_ == SyncConnectionState::connected) {
    flushPending();
    return;
  }
  std::shared_ptr<RealtimeChannels> backend = channels_ ? channels_() : nullptr;
  if (!backend) {
    setState(SyncConnectionState::error);
    logTransport(QStringLiteral("Supabase not available"));
    return;
  }
  // Keeps the queue, so edits made before the join go out once it succeeds. It must come before
  // the ids are assigned because it resets them, and listeners see disconnected before connecting.
  teardown(false);
  backend_ = std::move(backend);
  clientId_ = newClientId();
  documentId_ = documentId;
  userId_ = userId;
  dropUnbound("connect");
  setState(SyncConnectionState::connecting);

  const QString name = editChannelName(documentId);
  std::shared_ptr<RealtimeChannel> channel = backend_->channel(name);
  // Set before the callbacks are registered, since they compare against it to ignore events from a
  // channel that has been replaced. They hold the channel weakly so that it does not keep itself
  // alive through its own callbacks.
  channel_ = channel;
  std::weak_ptr<RealtimeChannel> weak = channel;
  channel->onBroadcast(QString::fromLatin1(kEditOperationEvent), [this, weak](const Json& payload) {
    if (weak.lock() == channel_) handleRemote(payload);
  });
  channel->subscribe([this, weak, name](RealtimeChannelStatus status, const QString&) {
    if (weak.lock() != channel_) return;
    switch (status) {
      case RealtimeChannelStatus::subscribed:
        // Must come before flushPending, which does nothing unless the state is connected.
        setState(SyncConnectionState::connected);
        flushPending();
        logTransport(QStringLiteral("Connected to ") + name);
        break;
      case RealtimeChannelStatus::closed:
        setState(SyncConnectionState::disconnected);
        break;
      case RealtimeChannelStatus::channelError:
        setState(SyncConnectionState::error);
        logTransport(QStringLiteral("Channel error for ") + name);
        break;
      // State, channel and queue stay as they are, so a later subscribed status still takes
      // effect.
      case RealtimeChannelStatus::timedOut:
        break;
    }
  });
}

void YjsSyncService::teardown(bool clearPending) {
  if (channel_) {
    // channel_ is emptied before the removal, so a closed status reported during it fails the
    // callback's comparison and is not published as well.
    std::shared_ptr<RealtimeChannel> channel = std::move(channel_);
    channel_.reset();
    if (backend_) {
      if (auto removed = backend_->removeChannel(channel); !removed)
        logTransport(QStringLiteral("Error removing channel: ") + removed.error());
    }
  }
  documentId_.reset();
  userId_.reset();
  if (clearPending) {
    pending_.clear();
    pendingKeys_.clear();
  }
  // Edits received but not yet delivered belong to the document being left, so they are discarded
  // with the record of seen ids.
  remoteBuffer_.clear();
  deliveryScheduled_ = false;
  seen_.clear();
  seenOrder_.clear();
  setState(SyncConnectionState::disconnected);
}

void YjsSyncService::disconnect() { teardown(true); }

}  // namespace tellwick::collaboration
