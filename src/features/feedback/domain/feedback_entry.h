#pragma once

// A bug report, feature request, praise or other note from the writer, with
// the device facts that go with it, in the form it is kept on this device
// and the form the backend's "feedback" table takes.

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json_fwd.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick::feedback {

enum class FeedbackCategory { bugReport, featureRequest, general, praise };

inline constexpr char kAppVersion[] = "1.0.0";
inline constexpr char kLocalUserId[] = "local_user";

// "bugReport" and so on; a text that names none reads as `general`.
std::string feedbackCategoryName(FeedbackCategory category);
FeedbackCategory feedbackCategoryFromName(const std::string& name);
// "FeedbackCategory.<name>".
std::string feedbackCategoryText(FeedbackCategory category);

using DeviceInfo = std::map<std::string, std::string>;

struct FeedbackEntry {
  std::string id;  // 32 lower-case hexadecimal digits
  std::string userId;
  std::string message;  // trimmed
  FeedbackCategory category = FeedbackCategory::general;
  DeviceInfo deviceInfo;
  DateTime createdAt;  // local

  Json toJson() const;
  // Every required text present ("id", "userId", "message", "createdAt" as
  // ISO-8601); an unknown category is `general`; device values become texts.
  static Result<FeedbackEntry, std::string> fromJson(const Json& json);
  // The backend row for `userId`: neither the entry's id nor its time.
  Json backendRow(const std::string& userId) const;

  friend bool operator==(const FeedbackEntry&, const FeedbackEntry&) = default;
};

// 16 bytes from the system's secure generator as 32 lower-case hex digits.
std::string generateFeedbackId();

// The platform, OS version, toolkit version, locale and app version.
DeviceInfo collectDeviceInfo();

// The location with its query and fragment dropped, every segment after
// "/shared/" (a share link's token) and every UUID or 32-digit hex id, in
// any letter case, replaced by "<id>".
QString scrubRoute(const QString& location);

}  // namespace tellwick::feedback
