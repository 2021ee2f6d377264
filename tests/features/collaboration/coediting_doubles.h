#pragma once

// What the co-editing tests share: an edit as its author would make it, a
// wall clock set by hand, channels whose sends can be made to fail, and a
// presence holder that writers can join.

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/backend/realtime_client.h"
#include "features/collaboration/bloc/presence_cubit.h"
#include "features/collaboration/domain/entities/edit_operation.h"
#include "platform/json/json.h"
#include "platform/time/timer_source.h"

namespace tellwick::collaboration {

// An insert of `text` into node "n1", with the id its author would give it.
inline EditOperation makeInsert(const QString& document, qint64 ts, const QString& user,
                                const QString& text = QStringLiteral("x")) {
  EditOperation o;
  o.userId = user;
  o.documentId = document;
  o.hlcTimestamp = ts;
  o.id = user + u'_' + QString::number(ts);
  o.type = QStringLiteral("insert");
  o.nodeId = QStringLiteral("n1");
  o.text = text;
  return o;
}

class SteppedWallClock final : public WallClock {
 public:
  qint64 nowUs() const override { return us; }
  qint64 us = 1'700'000'000'000'000;
};

class ChannelDouble final : public RealtimeChannel {
 public:
  explicit ChannelDouble(QString name) : name_(std::move(name)) {}
  QString name() const override { return name_; }
  void onBroadcast(const QString&, std::function<void(const Json&)> handler) override { receive = std::move(handler); }
  void subscribe(StatusCallback callback) override { status = std::move(callback); }
  Result<void, QString> send(const QString&, const Json& payload) override {
    ++sends;
    if (duringSend) duringSend(sends);
    if (sends == failOnSend) return fail(QStringLiteral("socket gone"));
    sent.push_back(payload);
    return {};
  }
  QStringList sentIds() const {
    QStringList ids;
    for (const Json& p : sent) ids << jsonString(p, "id");
    return ids;
  }

  QString name_;
  std::function<void(const Json&)> receive;
  StatusCallback status;
  std::vector<Json> sent;
  int sends = 0;
  int failOnSend = -1;
  std::function<void(int)> duringSend;
};

class ChannelsDouble final : public RealtimeChannels {
 public:
  std::shared_ptr<RealtimeChannel> channel(const QString& name) override {
    opened.push_back(std::make_shared<ChannelDouble>(name));
    return opened.back();
  }
  Result<void, QString> removeChannel(const std::shared_ptr<RealtimeChannel>&) override {
    ++removed;
    return {};
  }
  ChannelDouble& last() { return *opened.back(); }
  std::vector<std::shared_ptr<ChannelDouble>> opened;
  int removed = 0;
};

// Nothing on the channel fills the real holder; this one is told who is there.
class PresenceDouble final : public Cubit<PresenceState> {
 public:
  PresenceDouble() : Cubit(PresenceState{}) {}
  void present(std::vector<CollaboratorPresence> collaborators) { emitState(PresenceState{std::move(collaborators)}); }
};

}  // namespace tellwick::collaboration
