/*
 * Derives a revision set's colour and name from its index alone by stepping through a fixed colour
 * table and prefixing the name on each further round. Sets are values, so locking returns a
 * changed copy that the caller must keep.
 */
#include "features/export/domain/entities/revision_set.h"

#include <array>

#include "platform/json/json.h"

namespace tellwick::exporting {

namespace {

struct RevisionColor {
  const char* name;
  const char* hex;
};

// The position is the meaning: reordering or inserting a colour changes what existing indexes
// produce.
constexpr std::array<RevisionColor, 10> kRevisionColors{{
    {"White", "#FFFFFF"},
    {"Blue", "#AECBFA"},
    {"Pink", "#FDCFE8"},
    {"Yellow", "#FFF475"},
    {"Green", "#CCFF90"},
    {"Goldenrod", "#DAA520"},
    {"Buff", "#F0DC82"},
    {"Salmon", "#FA8072"},
    {"Cherry", "#DE3163"},
    {"Tan", "#D2B48C"},
}};

}  // namespace

RevisionSet RevisionSet::create(int index) { return create(index, DateTime::now()); }

// Index 12 gives cycle 1 and slot 2, "Double Pink"; index 30 gives cycle 3 and slot 0, "4x White".
RevisionSet RevisionSet::create(int index, DateTime date) {
  const int size = static_cast<int>(kRevisionColors.size());
  const int cycle = index / size;  // truncated, as the colour table counts
  // In C++ the remainder keeps the sign of the index. Adding the size brings it back into range:
  // -3 becomes 7, Salmon.
  const int slot = ((index % size) + size) % size;
  const RevisionColor& color = kRevisionColors[static_cast<std::size_t>(slot)];
  const QString name = QString::fromLatin1(color.name);
  RevisionSet set;
  set.index = index;
  if (cycle == 0) {
    set.colorName = name;
  } else if (cycle == 1) {
    set.colorName = "Double " + name;
  } else if (cycle == 2) {
    set.colorName = "Triple " + name;
  } else {
    set.colorName = QStringLiteral("%1x %2").arg(cycle + 1).arg(name);
  }
  set.colorHex = QString::fromLatin1(color.hex);
  set.date = date;
  return set;
}

RevisionSet RevisionSet::lock() const {
  RevisionSet copy = *this;
  copy.isLocked = true;
  return copy;
}

RevisionSet RevisionSet::unlock() const {
  RevisionSet copy = *this;
  copy.isLocked = false;
  return copy;
}

Json RevisionSet::toJson() const {
  Json j = Json::object();
  j["index"] = index;
  j["colorName"] = colorName.toStdString();
  j["colorHex"] = colorHex.toStdString();
  j["date"] = date.toLocal().toIso8601();
  j["isLocked"] = isLocked;
  return j;
}

}  // namespace tellwick::exporting
