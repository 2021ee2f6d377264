#pragma once

// One co-editing edit: an insertion into, or a deletion from, the text of
// one text node, stamped so that all edits of a document share one total
// order. The message travels as JSON on the document's channel, so its
// decoding is strict: it comes from peers.

#include <QString>
#include <QtGlobal>
#include <optional>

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

  EditOperation copyWith(std::optional<qint64> offset = std::nullopt, std::optional<qint64> deleteCount = std::nullopt,
                         std::optional<QString> userId = std::nullopt) const;

  // Keys in field order; "text" and "deleteCount" only when set.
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
