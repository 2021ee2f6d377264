#pragma once

// The co-editing transport: binds the application to one document's
// broadcast channel at a time, sends local edits or keeps them queued until
// they can go, and hands the other writers' edits to its listeners in small
// batches in causal order, without duplicates or the user's own echoes.
// One per process (the locator makes it); everything runs on the UI thread.
// Senders are not verified here: the backend checks each broadcast's
// "userId", and the receiver still treats it as a claim.

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <QSet>
#include <vector>

#include "features/collaboration/domain/entities/edit_operation.h"
#include "platform/stream/stream.h"

namespace tellwick {
class RealtimeChannel;
class RealtimeChannels;
class WallClock;
}  // namespace tellwick

namespace tellwick::coedit {

// Co-editing's own states (the sync service has an enumeration of its own).
enum class SyncConnectionState { disconnected, connecting, connected, error };

}  // namespace tellwick::coedit

namespace tellwick::collaboration {

inline constexpr int kSeenOperationIds = 2048;
// At most this many received edits are handed on per batch, so a flood
// cannot hold the window; the rest follow in the next batch.
inline constexpr int kMaxRemoteBatch = 1000;

class YjsSyncService {
 public:
  // The backend client's channels, or null when there is no backend client.
  using ChannelsSource = std::function<std::shared_ptr<RealtimeChannels>()>;

  YjsSyncService(ChannelsSource channels, std::shared_ptr<WallClock> wallClock);
  ~YjsSyncService();
  YjsSyncService(const YjsSyncService&) = delete;
  YjsSyncService& operator=(const YjsSyncService&) = delete;

  // The channels of SupabaseService's client.
  static ChannelsSource supabaseChannels();

  // Joins "doc:<documentId>"; on the document already connected, only
  // flushes the queue.
  void connect(const QString& documentId, const QString& userId);
  // Leaves the channel and forgets the session, the queue and what was received.
  void disconnect();
  // Sends now, or queues until the document's channel is joined.
  void broadcastOperation(const EditOperation& operation);

  EditOperation createInsertOp(const QString& nodeId, qint64 offset, const QString& text);
  EditOperation createDeleteOp(qint64 count, const QString& nodeId, qint64 offset);
  // Wall-clock milliseconds, strictly rising within the process.
  qint64 nextTimestamp();

  // Broadcast streams: no replay for a new listener.
  Stream<EditOperation> remoteOperations() const { return remote_.stream(); }
  Stream<coedit::SyncConnectionState> connectionState() const { return states_.stream(); }
  coedit::SyncConnectionState currentState() const { return state_; }
  // The session's document, when it has one that is not empty.
  std::optional<QString> activeDocumentId() const {
    return hasActiveDocument() ? documentId_ : std::nullopt;
  }
  // This session's own id, random, made anew by each connect: it tells the
  // session's echo from the same writer's edits on another device.
  const QString& clientId() const { return clientId_; }
  // Queued operations, first to go first.
  const std::deque<EditOperation>& pendingOperations() const { return pending_; }

 private:
  bool hasActiveDocument() const { return documentId_ && !documentId_->isEmpty(); }
  EditOperation bind(const EditOperation& operation) const;
  void setState(coedit::SyncConnectionState state);
  Result<void, QString> sendOperation(const EditOperation& operation);
  void enqueue(const EditOperation& operation);
  void requeueFront(const std::vector<EditOperation>& operations);
  void dropUnbound(const char* reason);
  void flushPending();
  void handleRemote(const Json& payload);
  void deliverRemote();
  void teardown(bool clearPending);
  EditOperation stamped(const QString& type, const QString& nodeId, qint64 offset);

  ChannelsSource channels_;
  std::shared_ptr<WallClock> wallClock_;
  std::unique_ptr<QObject> context_;
  std::shared_ptr<RealtimeChannels> backend_;
  std::shared_ptr<RealtimeChannel> channel_;
  std::optional<QString> documentId_;
  std::optional<QString> userId_;
  QString clientId_;
  qint64 lastTimestamp_ = 0;
  StreamController<EditOperation> remote_;
  StreamController<coedit::SyncConnectionState> states_;
  coedit::SyncConnectionState state_ = coedit::SyncConnectionState::disconnected;
  std::deque<EditOperation> pending_;
  QSet<QString> pendingKeys_;
  std::deque<QString> seenOrder_;
  QSet<QString> seen_;
  std::vector<EditOperation> remoteBuffer_;
  bool deliveryScheduled_ = false;
};

}  // namespace tellwick::collaboration
