/*
 * Turns a feedback entry into its two JSON forms, the one stored on the device and the row for the
 * backend, and reads the stored one back. The category travels as a name in both. Beside that are
 * the helpers that fill an entry: a random id, the device facts, and a route with its identifying
 * parts replaced.
 */
#include "features/feedback/domain/feedback_entry.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

#include "platform/json/json.h"

namespace tellwick::feedback {

std::string feedbackCategoryName(FeedbackCategory category) {
  switch (category) {
    case FeedbackCategory::bugReport: return "bugReport";
    case FeedbackCategory::featureRequest: return "featureRequest";
    case FeedbackCategory::praise: return "praise";
    // Leaves the switch for the shared return below, which also answers for a value outside the
    // enum.
    case FeedbackCategory::general: break;
  }
  return "general";
}

// Compares against `feedbackCategoryName`, so the spellings live in one place. A new category has
// to join this list as well, or its stored name reads back as `general`.
FeedbackCategory feedbackCategoryFromName(const std::string& name) {
  for (FeedbackCategory c : {FeedbackCategory::bugReport, FeedbackCategory::featureRequest, FeedbackCategory::general,
                             FeedbackCategory::praise}) {
    if (feedbackCategoryName(c) == name) return c;
  }
  return FeedbackCategory::general;
}

std::string feedbackCategoryText(FeedbackCategory category) {
  return "FeedbackCategory." + feedbackCategoryName(category);
}

Json FeedbackEntry::toJson() const {
  Json device = Json::object();
  for (const auto& [key, value] : deviceInfo) device[key] = value;
  return Json{{"id", id},
              {"userId", userId},
              {"message", message},
              {"category", feedbackCategoryName(category)},
              {"deviceInfo", device},
              {"createdAt", createdAt.toIso8601()}};
}

Result<FeedbackEntry, std::string> FeedbackEntry::fromJson(const Json& json) {
  if (!json.is_object()) return fail(std::string("an entry is not an object"));
  FeedbackEntry entry;
  // Each key is paired with the field it fills, so the three required texts share one check and
  // the error names the first one lacking.
  for (const auto& [key, field] : {std::pair{"id", &entry.id}, std::pair{"userId", &entry.userId},
                                   std::pair{"message", &entry.message}}) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return fail(std::string("an entry lacks its ") + key);
    *field = found->get<std::string>();
  }
  const auto created = json.find("createdAt");
  if (created == json.end() || !created->is_string()) return fail(std::string("an entry lacks its time"));
  const auto parsed = DateTime::parseIso8601(created->get<std::string>());
  if (!parsed) return fail(std::string("an entry's time is not a date"));
  // The stored text may carry another offset; the entry holds local time.
  entry.createdAt = parsed->toLocal();
  const auto category = json.find("category");
  entry.category = category != json.end() && category->is_string() ? feedbackCategoryFromName(category->get<std::string>())
                                                                   : FeedbackCategory::general;
  const auto device = json.find("deviceInfo");
  if (device != json.end() && device->is_object()) {
    for (auto it = device->begin(); it != device->end(); ++it) {
      // A value that is not a text is kept as its JSON: the number 3 becomes "3" and true becomes
      // "true".
      entry.deviceInfo[it.key()] = it->is_string() ? it->get<std::string>() : it->dump();
    }
  }
  return entry;
}

// The owner comes from the caller, not from the entry's own `userId`, which is the local
// placeholder for a note written while signed out. `app_version` is that of the build doing the
// sending, while the device facts keep what was collected when the note was written.
Json FeedbackEntry::backendRow(const std::string& forUser) const {
  Json device = Json::object();
  for (const auto& [key, value] : deviceInfo) device[key] = value;
  return Json{{"user_id", forUser},
              {"message", message},
              {"category", feedbackCategoryName(category)},
              {"device_info", device},
              {"app_version", kAppVersion}};
}

std::string generateFeedbackId() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(32);
  QRandomGenerator* random = QRandomGenerator::system();
  for (int i = 0; i < 4; ++i) {
    const quint32 word = random->generate();
    for (int b = 0; b < 4; ++b) {
      // Takes the lowest byte first: the word 0x1A2B3C4D is written as "4d3c2b1a". Four words of
      // four bytes, two digits each, make the 32.
      const unsigned byte = (word >> (8 * b)) & 0xFFu;
      id.push_back(kHex[byte >> 4]);
      id.push_back(kHex[byte & 0xFu]);
    }
  }
  return id;
}

DeviceInfo collectDeviceInfo() {
  return DeviceInfo{{"platform", QSysInfo::productType().toStdString()},
                    {"osVersion", QSysInfo::prettyProductName().toStdString()},
                    {"qtVersion", std::string(qVersion())},
                    {"locale", QLocale::system().name().toStdString()},
                    {"appVersion", kAppVersion}};
}

// Cuts the query and fragment, then judges the path segment by segment.
// "/notes/shared/abc/x?tab=2" becomes "/notes/shared/<id>/<id>".
QString scrubRoute(const QString& location) {
  static const QRegularExpression uuid(
      QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"),
      QRegularExpression::CaseInsensitiveOption);
  // Anchored, so it takes only a segment that is such an id as a whole. The UUID pattern is not,
  // so "note-" followed by a UUID becomes "note-<id>".
  static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"), QRegularExpression::CaseInsensitiveOption);
  QString path = location;
  const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
  // Done before the split, as a slash inside the query would otherwise count as a path segment.
  if (cut >= 0) path.truncate(cut);
  QStringList segments = path.split(u'/');
  bool shared = false;
  for (QString& segment : segments) {
    // Empty segments stay in the list: the one before a leading slash is what puts that slash back
    // when joining.
    if (segment.isEmpty()) continue;
    // Once "shared" has been passed, everything behind it is replaced whatever it looks like,
    // since a token need not have the shape of an id.
    if (shared || hex32.match(segment).hasMatch()) {
      segment = QStringLiteral("<id>");
      continue;
    }
    if (segment == QLatin1String("shared")) {
      shared = true;
      continue;
    }
    segment.replace(uuid, QStringLiteral("<id>"));
  }
  return segments.join(u'/');
}

}  // namespace tellwick::feedback
