#pragma once

// Name-based ids of sample rows. A sample names its rows by short seed keys
// ("novel_ch1", "char_elena"); each key becomes the version 5 UUID (URL
// namespace) of "<namespace>/<key>", so seeding the same sample again for the
// same user gives the same ids, and other users or samples never collide.
// The namespace and the cache belong to one seeding: a context is made per
// project and handed to every writer, so two seedings share nothing.

#include <QHash>
#include <QString>
#include <string>

#include "core/database/tables/value.h"

namespace tellwick::samples {

// The nil UUID, the all-f UUID, or 8-4-4-4-12 hex digits (either case) whose
// version digit is 0-8 and whose variant digit is 8, 9, a or b.
bool isWellFormedUuid(const QString& text);

class SeedContext {
 public:
  // "tellwick:writing-seed:<type>:<userId>", for example.
  explicit SeedContext(QString idNamespace) : namespace_(std::move(idNamespace)) {}

  const QString& idNamespace() const { return namespace_; }

  // A UUID text passes through unchanged (and is not cached); any other key
  // becomes its lower-case name-based id, computed once.
  QString seedUuid(const QString& key);
  std::string seedUuid(const std::string& key);

  // Absent stays absent; a given value is mapped.
  database::Value<std::string> seedUuidValue(const database::Value<std::string>& value);
  // The same, and a given null stays null.
  database::Value<std::string> seedNullableUuidValue(const database::Value<std::string>& value);
  // A JSON list's texts are mapped, other elements kept; the list is written
  // back compact. Absent, not JSON, or not a list: unchanged.
  database::Value<std::string> seedJsonIdArray(const database::Value<std::string>& value);
  // A JSON list of connection objects whose text "targetId" is mapped;
  // other keys and elements are kept, and the list is written back compact.
  // Absent, not JSON, or not a list: unchanged.
  database::Value<std::string> seedConnectionsJson(const database::Value<std::string>& value);

  // Document JSON whose entity references name seed keys ("char_nadia",
  // as the Markdown markers of a sample's prose give them) with every
  // reference's entity id mapped, so each one names its seeded row. Content
  // that is not JSON comes back unchanged.
  std::string mapEntityRefIds(const std::string& documentJson);

 private:
  QString namespace_;
  QHash<QString, QString> cache_;
};

}  // namespace tellwick::samples
