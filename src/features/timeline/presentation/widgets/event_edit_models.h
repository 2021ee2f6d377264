#pragma once

// What the timeline screen and the event editor exchange: the items a link
// field offers and the values the editor answers on confirm, with the rules
// that turn the screen's lists and the editor's fields into them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace tellwick::timeline {

// One choosable plotline, character, location or document.
struct EventLinkOption {
  std::string id;
  std::string label;

  friend bool operator==(const EventLinkOption&, const EventLinkOption&) = default;
};

struct EventEditResult {
  std::string title;  // trimmed, never empty
  std::string description;
  std::string storyDate;
  std::optional<std::string> duration;
  std::optional<std::string> plotlineId;
  std::vector<std::string> characterIds;
  std::vector<std::string> locationIds;
  std::optional<std::string> linkedDocumentId;
  std::optional<std::int64_t> color;  // 0xAARRGGBB
  bool isRequired = true;
  Json metadata = Json::object();
  std::optional<std::int64_t> year;
  std::optional<std::int64_t> month;
  std::optional<std::int64_t> day;
  std::optional<std::int64_t> hour;
  std::optional<std::string> calendarSystemId;
  std::optional<std::int64_t> endYear;
  std::optional<std::int64_t> endMonth;
  std::optional<std::int64_t> endDay;

  friend bool operator==(const EventEditResult&, const EventEditResult&) = default;
};

// Trimmed; none for none and for a text that trims to nothing.
std::optional<std::string> emptyToNull(const std::optional<std::string>& text);
std::string trimmed(const std::string& text);

// The options with trimmed ids (an empty id is dropped, the first option of
// an id wins, a blank label shows the id), then every selected id that has
// no option, labelled by itself, so it can still be deselected.
std::vector<EventLinkOption> normalizeEventOptions(const std::vector<EventLinkOption>& options,
                                                   const std::vector<std::optional<std::string>>& selectedIds);

// The selected ids in the options' order, then those without an option in
// the order they were selected.
std::vector<std::string> selectedIdsInOptionOrder(const std::vector<std::string>& selected,
                                                  const std::vector<EventLinkOption>& options);

// Puts `option` in place of the one with its id, or appends it.
void upsertOption(std::vector<EventLinkOption>& options, const EventLinkOption& option);

// The tabletop fields as the editor holds them. A field that kept a stored
// value of the wrong kind and was not edited is written back unchanged.
struct TtrpgEventFields {
  std::string nodeLabel;
  bool nodeLabelEdited = true;
  std::string difficulty;
  bool difficultyEdited = true;
  std::vector<std::string> tags;
  bool tagsEdited = true;
  std::string gmNotes;
  bool gmNotesEdited = true;
};

inline constexpr char kModuleEntityIdKey[] = "ymraEntityId";

// The stored module id when it is a text that is not empty.
std::optional<std::string> fixedModuleEntityId(const Json& metadata);
// The fields as the editor starts with them from stored metadata: texts as
// they stand, any other kind as its JSON text and marked unedited.
TtrpgEventFields ttrpgFieldsFromMetadata(const Json& metadata);
// The metadata with the tabletop keys applied: empty values remove their
// key, and the module id is fixed from `title` unless one is fixed already.
Json applyTtrpgMetadata(Json metadata, const TtrpgEventFields& fields, const std::string& title);

}  // namespace tellwick::timeline
