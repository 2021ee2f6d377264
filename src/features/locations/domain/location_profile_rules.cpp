/*
 * Computes the profile's edits and labels as plain functions that take a value and return a new
 * one, without touching a view or the database. The form functions are a pair: locationFormOf
 * reads the texts out of a record and locationWithForm lays them over the working copy. The module
 * id functions share one key of the custom fields, where a stored id wins over the one made from
 * the name.
 */
#include "features/locations/domain/location_profile_rules.h"

#include <algorithm>

#include "features/ttrpg/domain/ymra_slug.h"

namespace tellwick::locations {

namespace {

// An empty text is stored as null; a single blank is kept as typed.
std::optional<std::string> storedText(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text.toStdString();
}

}  // namespace

// Matches any part of a known type, whatever the case of the input: "ci" gives city, "City" gives
// city and City, and "castle", which no known type holds, gives itself. An empty input gives all
// eleven types.
QStringList locationTypeSuggestions(const QString& input) {
  const QString lower = input.toLower();
  QStringList result;
  bool exact = false;
  bool caseVariant = false;
  for (const char* type : kLocationTypes) {
    const QString known = QLatin1String(type);
    if (known.contains(lower)) result.append(known);
    if (known == input) exact = true;
    if (known == lower) caseVariant = true;
  }
  // A part of a known type is offered only as that type.
  if (!input.isEmpty() && !exact && (result.isEmpty() || caseVariant)) result.append(input);
  return result;
}

QString locationTypeLabel(const std::string& type) {
  QString label = QString::fromStdString(type);
  if (!label.isEmpty()) label[0] = label[0].toUpper();
  return label;
}

// The type "other" has no entry, so it gets "place" just like free text.
QString locationTypeIcon(const std::string& type) {
  static const std::array<std::pair<const char*, const char*>, 10> icons{{{"country", "public"},
                                                                          {"region", "terrain"},
                                                                          {"city", "location_city"},
                                                                          {"town", "home_work"},
                                                                          {"village", "cottage"},
                                                                          {"building", "apartment"},
                                                                          {"room", "meeting_room"},
                                                                          {"outdoor", "park"},
                                                                          {"landmark", "castle"},
                                                                          {"fictional", "auto_awesome"}}};
  for (const auto& [name, icon] : icons) {
    if (type == name) return QLatin1String(icon);
  }
  return QStringLiteral("place");
}

// With images a, b, c and primary a, removing a leaves b, c with b as primary; removing b instead
// leaves a as primary.
LocationEntity removeLocationImage(const LocationEntity& location, const std::string& path) {
  std::vector<std::string> images = location.imagePaths;
  const auto found = std::find(images.begin(), images.end(), path);
  if (found != images.end()) images.erase(found);
  LocationChanges changes;
  changes.imagePaths = images;
  if (location.primaryImagePath == path) {
    // The empty inner optional clears the primary; a change left unset would keep the removed
    // path.
    changes.primaryImagePath = images.empty() ? std::optional<std::string>() : std::optional(images.front());
  }
  return location.copyWith(changes);
}

// The path is stored without a look at imagePaths, so the caller must pass one that is in it.
LocationEntity setPrimaryLocationImage(const LocationEntity& location, const std::string& path) {
  LocationChanges changes;
  changes.primaryImagePath = std::optional(path);
  return location.copyWith(changes);
}

LocationForm locationFormOf(const LocationEntity& location) {
  const auto text = [](const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
  };
  LocationForm form;
  form.name = QString::fromStdString(location.name);
  form.description = text(location.description);
  form.history = text(location.history);
  form.significance = text(location.significance);
  form.atmosphere = text(location.atmosphere);
  form.geography = text(location.geography);
  form.culture = text(location.culture);
  form.secrets = text(location.secrets);
  form.notes = text(location.notes);
  form.type = QString::fromStdString(location.type);
  return form;
}

// What the form does not show, such as images and tags, comes from the working copy.
LocationEntity locationWithForm(const LocationEntity& working, const LocationForm& form) {
  LocationChanges changes;
  changes.name = form.name.toStdString();
  changes.type = form.type.toStdString();
  // Each given explicitly, so an emptied field is cleared.
  changes.description = storedText(form.description);
  changes.history = storedText(form.history);
  changes.significance = storedText(form.significance);
  changes.atmosphere = storedText(form.atmosphere);
  changes.geography = storedText(form.geography);
  changes.culture = storedText(form.culture);
  changes.secrets = storedText(form.secrets);
  changes.notes = storedText(form.notes);
  return working.copyWith(changes);
}

// find gives end() for a JSON value that is no object, so custom fields of any kind can be asked.
bool locationModuleIdStored(const LocationEntity& location) {
  const auto found = location.customFields.find(kModuleIdKey);
  return found != location.customFields.end() && found->is_string() && !found->get<std::string>().empty();
}

QString locationModuleId(const LocationEntity& location) {
  const auto found = location.customFields.find(kModuleIdKey);
  if (found != location.customFields.end()) {
    // A stored value that is no string reads as empty and does not fall back to the name.
    return found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
  }
  return QString::fromStdString(ttrpg::ymraEntityId("loc", location.name));
}

LocationEntity ensureLocationModuleId(const LocationEntity& location) {
  if (locationModuleIdStored(location)) return location;
  // Custom fields that are no object are replaced by an empty one, since nlohmann's operator[]
  // with a key throws on arrays, texts and numbers.
  Json fields = location.customFields.is_object() ? location.customFields : Json::object();
  fields[kModuleIdKey] = ttrpg::ymraEntityId("loc", location.name);
  LocationChanges changes;
  changes.customFields = fields;
  return location.copyWith(changes);
}

}  // namespace tellwick::locations
