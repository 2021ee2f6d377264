#pragma once

// One co-editing edit: an insertion into, or a deletion from, the text of
// one text node, stamped so that all edits of a document share one total
// order. The message travels as JSON on the document's channel, so its
// decoding is strict: it comes from peers.

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::collaboration {

inline constexpr char kEditOperationEvent[] = "edit";
inline constexpr char kEditOperationLocalUser[] = "local";
inline constexpr char kEditOperationInsert[] = "insert";
inline constexpr char kEditOperationDelete[] = "delete";
// A longer "text" (in UTF-8 bytes) fails the decoding, so a peer cannot
// freeze the window with one huge edit.
inline constexpr int kMaxEditOperationTextBytes = 64 * 1024;

// One unit of a node's text as the sequence of every writer's edits knows
// it: the session that typed it and that session's clock at the time. The
// text a node had when co-editing began is client "" with clocks from 1.
struct CrdtUnitId {
  QString client;
  qint64 clock = 0;
  bool operator==(const CrdtUnitId&) const = default;
};

// `count` units of one client with consecutive clocks from `clock`.
struct CrdtUnitRun {
  QString client;
  qint64 clock = 0;
  qint64 count = 0;
  bool operator==(const CrdtUnitRun&) const = default;
};

// What lets every side place an edit at the same spot whatever arrived
// first: the units an insertion follows and its own clock, or the units a
// deletion removes. Absent on edits from peers that send only offsets.
struct CrdtPlacement {
  QString clientId;  // random per session, never the user id
  qint64 clock = 0;  // of the first inserted unit; one more for each further unit
  std::optional<CrdtUnitId> origin;  // the unit the insertion follows; none: the start
  std::vector<CrdtUnitRun> removed;   // a deletion's units
  bool operator==(const CrdtPlacement&) const = default;
};

struct EditOperation {
  QString id;          // "<userId>_<hlcTimestamp>"
  QString userId;      // the author, or "local"
  QString documentId;  // empty: bound to no document
  qint64 hlcTimestamp = 0;
  QString type;  // "insert" or "delete"; not checked on decoding
  QString nodeId;
  qint64 offset = 0;  // in UTF-16 code units
  std::optional<QString> text;
  std::optional<qint64> deleteCount;
  std::optional<CrdtPlacement> placement;  // "clientId", "clock", "origin", "removed"

  EditOperation copyWith(std::optional<qint64> offset = std::nullopt, std::optional<qint64> deleteCount = std::nullopt,
                         std::optional<QString> userId = std::nullopt) const;

  // Keys in field order; "text" and "deleteCount" only when set, then the
  // placement's keys when there is one.
  Json toJson() const;
  // The error names the key at fault, never a value.
  static Result<EditOperation, QString> fromJson(const Json& json);

  // < 0, 0 or > 0: the timestamp, then the user id, then the id (texts by
  // UTF-16 code units).
  static int compareByCausalOrder(const EditOperation& a, const EditOperation& b);

  bool operator==(const EditOperation&) const = default;
};

// "doc:<documentId>".
QString editChannelName(const QString& documentId);

}  // namespace tellwick::collaboration
