/*
 * Converts a profile between its JSON form and the struct. fromJson() reads the optional fields
 * through two helpers that keep "absent" apart from "wrong type", and turns a failure into its own
 * error instead of a half-filled profile. What toJson() writes is in the form fromJson() reads,
 * which lets the same code serve a backend row and a stored copy.
 */
#include "features/auth/domain/entities/user_profile.h"

#include "platform/json/json.h"

namespace tellwick::auth {

namespace {

// A key that is absent or null is `missing`; another type than text fails.
Result<std::optional<QString>, QString> optionalText(const Json& json, const char* key) {
  const Json* value = jsonFind(json, key);
  if (!value || value->is_null()) return std::optional<QString>();
  if (!value->is_string()) return fail(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
  return std::optional<QString>(QString::fromStdString(value->get<std::string>()));
}

// Builds on optionalText(): absent or null stays none, a number fails as not being a text, and a
// text such as "yesterday" fails as not being a time.
Result<std::optional<DateTime>, QString> optionalTime(const Json& json, const char* key) {
  auto text = optionalText(json, key);
  if (!text) return fail(text.error());
  if (!text.value()) return std::optional<DateTime>();
  const std::optional<DateTime> parsed = DateTime::parseIso8601(text.value()->toStdString());
  if (!parsed) return fail(QStringLiteral("\"%1\" is not an ISO-8601 time").arg(QLatin1String(key)));
  // The instant is unchanged; only its expression moves to local time.
  return std::optional<DateTime>(parsed->toLocal());
}

}  // namespace

Result<UserProfile, QString> UserProfile::fromJson(const Json& json, const DateTime& now) {
  if (!json.is_object()) return fail(QStringLiteral("the profile is not a JSON object"));
  const Json* id = jsonFind(json, "id");
  // The id is the one required field, and null counts as missing. An empty text passes.
  if (!id || !id->is_string()) return fail(QStringLiteral("the profile has no text \"id\""));
  UserProfile profile;
  profile.id = QString::fromStdString(id->get<std::string>());
  auto email = optionalText(json, "email");
  auto displayName = optionalText(json, "display_name");
  auto avatar = optionalText(json, "avatar_url");
  auto created = optionalTime(json, "created_at");
  auto updated = optionalTime(json, "updated_at");
  auto linkedUid = optionalText(json, "linked_qob_uid");
  auto linkedAt = optionalTime(json, "qob_linked_at");
  // Text and time results have different types, hence two loops. A bad text is therefore reported
  // before a bad time, wherever they stand in the JSON.
  for (const auto* failure : {&email, &displayName, &avatar, &linkedUid}) {
    if (!*failure) return fail(failure->error());
  }
  for (const auto* failure : {&created, &updated, &linkedAt}) {
    if (!*failure) return fail(failure->error());
  }
  const Json* linked = jsonFind(json, "qob_linked");
  // Absent and null both read as not linked, while 1 or "true" is refused.
  if (linked && !linked->is_null() && !linked->is_boolean()) return fail(QStringLiteral("\"qob_linked\" is not true or false"));
  // Both loops have passed, so value() is allowed on each result here.
  profile.email = email.value().value_or(QString());
  profile.displayName = displayName.value();
  profile.avatarUrl = avatar.value();
  profile.createdAt = created.value().value_or(now);
  profile.updatedAt = updated.value().value_or(now);
  profile.qobLinked = linked && linked->is_boolean() && linked->get<bool>();
  profile.linkedQobUid = linkedUid.value();
  profile.qobLinkedAt = linkedAt.value();
  return profile;
}

Json UserProfile::toJson() const {
  const auto textOrNull = [](const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
  };
  Json json = Json::object();
  json["id"] = id.toStdString();
  json["email"] = email.toStdString();
  json["display_name"] = textOrNull(displayName);
  json["avatar_url"] = textOrNull(avatarUrl);
  json["created_at"] = createdAt.toIso8601();
  json["updated_at"] = updatedAt.toIso8601();
  json["qob_linked"] = qobLinked;
  // Left out when unset, whereas an unset display_name or avatar_url is written as null;
  // optionalText() reads both forms as none.
  if (linkedQobUid) json["linked_qob_uid"] = linkedQobUid->toStdString();
  if (qobLinkedAt) json["qob_linked_at"] = qobLinkedAt->toIso8601();
  return json;
}

UserProfile UserProfile::copyWith(std::optional<QString> newDisplayName, DateTime newUpdatedAt) const {
  UserProfile copy = *this;
  // Passing none clears the name; it does not mean keeping the old one.
  copy.displayName = std::move(newDisplayName);
  copy.updatedAt = newUpdatedAt;
  return copy;
}

}  // namespace tellwick::auth
