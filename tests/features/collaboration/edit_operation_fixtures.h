#pragma once

// An insert of `text` into node "n1", with the id its author would give it.

#include "features/collaboration/domain/entities/edit_operation.h"

namespace tellwick::collaboration {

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

}  // namespace tellwick::collaboration
