#pragma once

// What the location profile computes without any view: the type field's
// suggestions and icons, the gallery's edits, the copy a save stores and the
// tabletop-module id fixed at the first save.

#include <QString>
#include <QStringList>

#include <array>
#include <string>

#include "features/locations/domain/entities/location_entity.h"

namespace tellwick::locations {

inline constexpr std::array<const char*, 11> kLocationTypes{"country",  "region",  "city",     "town",
                                                            "village",  "building", "room",    "outdoor",
                                                            "landmark", "fictional", "other"};

// The known types holding the lower-cased input, in list order, then the
// input as typed when it is a new type: one that no known type holds, or a
// known type in other letter case.
QStringList locationTypeSuggestions(const QString& input);
// A type as the profile and the list print it: its first letter in capitals
// ("other" reads "Other"), the rest as stored.
QString locationTypeLabel(const std::string& type);
// The icon's name for a type, exact and case-sensitive; "place" for any other.
QString locationTypeIcon(const std::string& type);

// Without the first occurrence of the path; a removed primary gives way to
// the first remaining image, or to none.
LocationEntity removeLocationImage(const LocationEntity& location, const std::string& path);
LocationEntity setPrimaryLocationImage(const LocationEntity& location, const std::string& path);

// The nine texts of the profile's form, in the form's order, and the type.
struct LocationForm {
  QString name, description, history, significance, atmosphere, geography, culture, secrets, notes;
  QString type = QStringLiteral("other");
};
LocationForm locationFormOf(const LocationEntity& location);
// The working copy with the form's texts (an empty one stores none, nothing
// trimmed), stamped now.
LocationEntity locationWithForm(const LocationEntity& working, const LocationForm& form);

inline constexpr char kModuleIdKey[] = "ymraEntityId";
// The stored module id when the key is there (even empty), else the one the
// current name gives.
QString locationModuleId(const LocationEntity& location);
bool locationModuleIdStored(const LocationEntity& location);
// Unchanged when a non-empty id is stored; otherwise the name's id added to
// the custom fields and the copy stamped now.
LocationEntity ensureLocationModuleId(const LocationEntity& location);

}  // namespace tellwick::locations
