/*
 * Copies the agent mode's settings and converts them to and from JSON. Reading starts from the
 * defaults and overwrites a field only when its key holds a value, so settings stored with fewer
 * keys still load. The first value of the wrong kind ends the reading with an error and no
 * settings.
 */
#include "features/ai/domain/models/ai_tool_settings.h"

#include "features/ai/domain/models/enum_names.h"
#include "platform/json/json.h"

namespace tellwick::ai {

namespace {

// In the order of AiTrustLevel, whose value is the index. Both the JSON and toString take their
// names here, so a renaming also affects stored settings.
constexpr std::string_view kTrustLevelNames[] = {"confirmAll", "autoApprove"};

// The value under `key`, or none when it is missing or null.
const Json* present(const Json& json, const char* key) {
  const Json* value = jsonFind(json, key);
  return value && !value->is_null() ? value : nullptr;
}

}  // namespace

QString toString(AiTrustLevel level) {
  return QString::fromLatin1(kTrustLevelNames[static_cast<int>(level)]);
}

std::optional<AiTrustLevel> aiTrustLevelFromName(const QString& name) {
  return enumFromName<AiTrustLevel>(kTrustLevelNames, name.toStdString());
}

AiToolSettings AiToolSettings::copyWith(std::optional<int> turns, std::optional<int> callsPerTurn,
                                        std::optional<AiTrustLevel> trust, std::optional<bool> safeguard) const {
  AiToolSettings copy = *this;
  // Zero and false count as given: a `turns` of 0 sets maxTurns to 0, and only an empty optional
  // keeps the old value.
  if (turns) copy.maxTurns = *turns;
  if (callsPerTurn) copy.maxToolCallsPerTurn = *callsPerTurn;
  if (trust) copy.trustLevel = *trust;
  if (safeguard) copy.customBlockSafeguard = *safeguard;
  return copy;
}

Json AiToolSettings::toJson() const {
  Json json = Json::object();
  json["maxTurns"] = maxTurns;
  json["maxToolCallsPerTurn"] = maxToolCallsPerTurn;
  json["trustLevel"] = std::string(kTrustLevelNames[static_cast<int>(trustLevel)]);
  json["customBlockSafeguard"] = customBlockSafeguard;
  return json;
}

Result<AiToolSettings, QString> AiToolSettings::fromJson(const Json& json) {
  if (!json.is_object()) return fail(QStringLiteral("tool settings are not an object"));
  AiToolSettings settings;
  // Pairs each key with a pointer to its field, so both limits go through the same check and the
  // assignment writes straight into `settings`.
  for (auto [key, field] : {std::pair{"maxTurns", &settings.maxTurns},
                            std::pair{"maxToolCallsPerTurn", &settings.maxToolCallsPerTurn}}) {
    if (const Json* value = present(json, key)) {
      // Refuses 3.0 as well as "3", since JSON numbers with a fraction part are not integers here.
      // Values below 1 pass unchanged, because they have a meaning of their own.
      if (!value->is_number_integer()) return fail(QStringLiteral("%1 is not a whole number").arg(QLatin1String(key)));
      *field = value->get<int>();
    }
  }
  if (const Json* value = present(json, "trustLevel")) {
    // Stays empty both for a value that is not a text and for an unknown name, so the two share
    // one error.
    std::optional<AiTrustLevel> level;
    if (value->is_string()) level = aiTrustLevelFromName(QString::fromStdString(value->get<std::string>()));
    if (!level) return fail(QStringLiteral("unknown trust level"));
    settings.trustLevel = *level;
  }
  if (const Json* value = present(json, "customBlockSafeguard")) {
    if (!value->is_boolean()) return fail(QStringLiteral("customBlockSafeguard is not a boolean"));
    settings.customBlockSafeguard = value->get<bool>();
  }
  return settings;
}

}  // namespace tellwick::ai
