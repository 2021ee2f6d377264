/*
 * Converts reading guide settings to and from JSON, and names their modes. The enum's position
 * ties everything together: it indexes the name table, it is the number written to JSON, and it
 * picks the mode again on reading. Reading starts from the defaults and overwrites the fields the
 * object has; the first bad member ends it with an error, so a caller gets complete settings or
 * none. The mode index is the one value whose range is checked here.
 */
#include "features/settings/domain/reading_guide_settings.h"

#include "platform/json/json.h"

namespace tellwick::settings {

namespace {

// Indexed by the enum's value, so the order must match ReadingGuideMode: position 3 is focus. A
// mode added to the enum without a name here would make storedName read past the end.
constexpr const char* kGuideModeNames[] = {"off", "underline", "highlight", "focus", "focusParagraph", "focusSentence"};

// A JSON null counts as a missing key, so {"mode": null} keeps the default instead of failing the
// read.
bool guideMemberAbsent(const Json* member) { return !member || member->is_null(); }

QString guideKeyError(const char* key, const char* what) {
  return QStringLiteral("\"%1\" %2").arg(QLatin1String(key), QLatin1String(what));
}

// Writes `out` only when a number is found; a missing key is a success that leaves the default in
// place. Whole numbers pass too, so 2 is read as 2.0.
Result<void, QString> readGuideReal(const Json& json, const char* key, double& out) {
  const Json* member = jsonFind(json, key);
  if (guideMemberAbsent(member)) return {};
  if (!member->is_number()) return fail(guideKeyError(key, "is not a number"));
  out = member->get<double>();
  return {};
}

}  // namespace

QString storedName(ReadingGuideMode mode) { return QLatin1String(kGuideModeNames[static_cast<int>(mode)]); }

QString toString(ReadingGuideMode mode) { return QStringLiteral("ReadingGuideMode.") + storedName(mode); }

ReadingGuideSettings ReadingGuideSettings::defaults() { return ReadingGuideSettings{}; }

ReadingGuideSettings ReadingGuideSettings::recommended() {
  ReadingGuideSettings s;
  s.mode = ReadingGuideMode::highlight;
  s.guideOpacity = 0.15;
  s.guideThickness = 2.0;
  s.focusDimAmount = 0.4;
  s.animateTransitions = true;
  return s;
}

ReadingGuideSettings ReadingGuideSettings::copyWith(std::optional<ReadingGuideMode> newMode,
                                                    std::optional<std::uint32_t> newGuideColor,
                                                    std::optional<double> newGuideOpacity,
                                                    std::optional<double> newGuideThickness,
                                                    std::optional<double> newFocusDimAmount,
                                                    std::optional<bool> newAnimateTransitions) const {
  ReadingGuideSettings s = *this;
  if (newMode) s.mode = *newMode;
  if (newGuideColor) s.guideColor = *newGuideColor;
  if (newGuideOpacity) s.guideOpacity = *newGuideOpacity;
  if (newGuideThickness) s.guideThickness = *newGuideThickness;
  if (newFocusDimAmount) s.focusDimAmount = *newFocusDimAmount;
  if (newAnimateTransitions) s.animateTransitions = *newAnimateTransitions;
  return s;
}

Json ReadingGuideSettings::toJson() const {
  Json json = Json::object();
  json["mode"] = static_cast<int>(mode);
  // 64 bits hold the whole unsigned value: 0xFF2196F3 is written as 4280391411, where a 32-bit int
  // would turn it negative.
  json["guideColor"] = static_cast<std::int64_t>(guideColor);
  json["guideOpacity"] = guideOpacity;
  json["guideThickness"] = guideThickness;
  json["focusDimAmount"] = focusDimAmount;
  json["animateTransitions"] = animateTransitions;
  return json;
}

Result<ReadingGuideSettings, QString> ReadingGuideSettings::fromJson(const Json& json) {
  if (!json.is_object()) return fail(QStringLiteral("the stored value is not a JSON object"));
  ReadingGuideSettings s;

  if (const Json* mode = jsonFind(json, "mode"); !guideMemberAbsent(mode)) {
    if (!mode->is_number_integer()) return fail(guideKeyError("mode", "is not an integer"));
    // The number is compared in the signedness it is held in, so nothing wraps before the check.
    // An index of 5 gives focusSentence, while 6 and -1 both fail.
    const bool inRange = mode->is_number_unsigned()
                             ? mode->get<std::uint64_t>() < kReadingGuideModes.size()
                             : mode->get<std::int64_t>() >= 0 &&
                                   mode->get<std::int64_t>() < static_cast<std::int64_t>(kReadingGuideModes.size());
    if (!inRange) return fail(guideKeyError("mode", "is not a mode index from 0 to 5"));
    s.mode = kReadingGuideModes[mode->get<std::size_t>()];
  }

  if (const Json* color = jsonFind(json, "guideColor"); !guideMemberAbsent(color)) {
    if (!color->is_number_integer()) return fail(guideKeyError("guideColor", "is not an integer"));
    // Only the four 8-bit channels count, as when a colour is built from an int.
    s.guideColor = static_cast<std::uint32_t>(color->is_number_unsigned() ? color->get<std::uint64_t>()
                                                                           : color->get<std::int64_t>());
  }

  // Building the list runs the three reads in order, so all of them happen before the first check.
  // With several bad keys the error names the first one listed.
  for (const auto& step : {readGuideReal(json, "guideOpacity", s.guideOpacity),
                           readGuideReal(json, "guideThickness", s.guideThickness),
                           readGuideReal(json, "focusDimAmount", s.focusDimAmount)}) {
    if (!step) return fail(step.error());
  }

  if (const Json* animate = jsonFind(json, "animateTransitions"); !guideMemberAbsent(animate)) {
    if (!animate->is_boolean()) return fail(guideKeyError("animateTransitions", "is not a boolean"));
    s.animateTransitions = animate->get<bool>();
  }
  return s;
}

}  // namespace tellwick::settings
