/*
 * Turns stored options and event metadata into values an editor can hold, and turns edited
 * tabletop fields back into metadata. Link options are cleaned first and matched by id afterwards;
 * only the cleaning step trims, so the later lookups compare ids exactly as given. For the
 * tabletop keys, reading sets an edited flag beside each value, and writing touches a key only
 * when its flag is true, which lets stored values of an unexpected kind survive a round trip.
 */
#include "features/timeline/presentation/widgets/event_edit_models.h"

#include <QString>

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "features/ttrpg/domain/ymra_slug.h"

namespace tellwick::timeline {

namespace {

constexpr char kNodeLabelKey[] = "nodeLabel";
constexpr char kDifficultyKey[] = "difficulty";
constexpr char kTagsKey[] = "tags";
constexpr char kGmNotesKey[] = "gmNotes";

// A stored text as it stands; another kind as its JSON text, unedited.
std::pair<std::string, bool> textField(const Json& metadata, const char* key) {
  // A missing or null value counts as edited, so writing it back while still empty removes the
  // key.
  if (!metadata.is_object() || !metadata.contains(key) || metadata[key].is_null()) return {std::string(), true};
  const Json& value = metadata[key];
  if (value.is_string()) return {value.get<std::string>(), true};
  return {value.dump(), false};
}

void setOrRemove(Json& metadata, const char* key, const std::string& value) {
  if (value.empty()) {
    metadata.erase(key);
  } else {
    metadata[key] = value;
  }
}

}  // namespace

std::string trimmed(const std::string& text) {
  // Most ids and labels begin and end with a visible ASCII character: nothing
  // to trim, and no round trip through UTF-16 for each of thousands of options.
  const auto visible = [](char c) { return c > ' ' && c < 0x7f; };
  if (text.empty() || (visible(text.front()) && visible(text.back()))) return text;
  return QString::fromStdString(text).trimmed().toStdString();
}

std::optional<std::string> emptyToNull(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t = trimmed(*text);
  if (t.empty()) return std::nullopt;
  return t;
}

std::vector<EventLinkOption> normalizeEventOptions(const std::vector<EventLinkOption>& options,
                                                   const std::vector<std::optional<std::string>>& selectedIds) {
  // With options (" a ", ""), ("a", "X") and selected "b", the result is (a, a), (b, b).
  std::vector<EventLinkOption> result;
  result.reserve(options.size() + selectedIds.size());
  // Ids seen so far; the lists run to a few thousand entries.
  std::unordered_set<std::string> seen;
  for (const EventLinkOption& option : options) {
    std::string id = trimmed(option.id);
    if (id.empty() || !seen.insert(id).second) continue;
    std::string label = trimmed(option.label);
    // The fallback has to copy the id before the next line moves it away.
    if (label.empty()) label = id;
    result.push_back({std::move(id), std::move(label)});
  }
  for (const auto& selected : selectedIds) {
    std::string id = selected ? trimmed(*selected) : std::string();
    if (id.empty() || !seen.insert(id).second) continue;
    result.push_back({id, id});
  }
  return result;
}

std::vector<std::string> selectedIdsInOptionOrder(const std::vector<std::string>& selected,
                                                  const std::vector<EventLinkOption>& options) {
  const std::unordered_set<std::string> wanted(selected.begin(), selected.end());
  std::vector<std::string> result;
  // Shared by both loops, so an id is returned once even if repeated in either list. Selected c,
  // x, a with options a, b, c gives a, c, x.
  std::unordered_set<std::string> taken;
  for (const EventLinkOption& option : options) {
    if (wanted.count(option.id) && taken.insert(option.id).second) result.push_back(option.id);
  }
  for (const std::string& id : selected) {
    if (taken.insert(id).second) result.push_back(id);
  }
  return result;
}

void upsertOption(std::vector<EventLinkOption>& options, const EventLinkOption& option) {
  const auto at = std::find_if(options.begin(), options.end(), [&](const auto& o) { return o.id == option.id; });
  if (at != options.end()) {
    *at = option;
  } else {
    options.push_back(option);
  }
}

std::optional<std::string> fixedModuleEntityId(const Json& metadata) {
  if (!metadata.is_object()) return std::nullopt;
  const auto at = metadata.find(kModuleEntityIdKey);
  if (at == metadata.end() || !at->is_string()) return std::nullopt;
  std::string id = at->get<std::string>();
  if (id.empty()) return std::nullopt;
  return id;
}

TtrpgEventFields ttrpgFieldsFromMetadata(const Json& metadata) {
  TtrpgEventFields fields;
  std::tie(fields.nodeLabel, fields.nodeLabelEdited) = textField(metadata, kNodeLabelKey);
  std::tie(fields.difficulty, fields.difficultyEdited) = textField(metadata, kDifficultyKey);
  std::tie(fields.gmNotes, fields.gmNotesEdited) = textField(metadata, kGmNotesKey);
  if (metadata.is_object() && metadata.contains(kTagsKey) && !metadata[kTagsKey].is_null()) {
    const Json& tags = metadata[kTagsKey];
    // A mixed array such as ["a", 3] yields the tag "a" but stays marked unedited, so the stored
    // array, 3 included, is kept as long as the flag stays false.
    bool allTexts = tags.is_array();
    if (tags.is_array()) {
      for (const Json& tag : tags) {
        if (tag.is_string()) {
          fields.tags.push_back(tag.get<std::string>());
        } else {
          allTexts = false;
        }
      }
    }
    fields.tagsEdited = allTexts;
  }
  return fields;
}

Json applyTtrpgMetadata(Json metadata, const TtrpgEventFields& fields, const std::string& title) {
  if (!metadata.is_object()) metadata = Json::object();
  if (fields.nodeLabelEdited) setOrRemove(metadata, kNodeLabelKey, trimmed(fields.nodeLabel));
  // Unlike the label and notes, the difficulty is written untrimmed.
  if (fields.difficultyEdited) setOrRemove(metadata, kDifficultyKey, fields.difficulty);
  if (fields.tagsEdited) {
    if (fields.tags.empty()) {
      metadata.erase(kTagsKey);
    } else {
      metadata[kTagsKey] = fields.tags;
    }
  }
  if (fields.gmNotesEdited) setOrRemove(metadata, kGmNotesKey, trimmed(fields.gmNotes));
  // Runs after the edits and only without a usable id, so later title changes leave an existing id
  // alone. A stored id that is empty or not a text is replaced.
  if (!fixedModuleEntityId(metadata)) metadata[kModuleEntityIdKey] = ttrpg::ymraEntityId("lore", title);
  return metadata;
}

}  // namespace tellwick::timeline
