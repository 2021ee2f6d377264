#pragma once

// What is connected to one subject of a project, grouped by kind: the links
// other features store (relationships, the id lists of locations,
// organizations and timeline events, event connections, bookmarks, tag
// links, plot points, and the binder's parents and children).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwick::cross_references {

// Names both the kind of a subject and the kind of each item.
enum class CrossReferenceEntityType { character, location, organization, document, tag, plotline, timelineEvent };

std::string_view crossReferenceTypeName(CrossReferenceEntityType type);

struct CrossReferenceItem {
  std::string id;
  std::string label;  // a name, or a document's or event's title
  CrossReferenceEntityType type = CrossReferenceEntityType::document;
  std::optional<double> strength;  // related characters only, 0.0 to 1.0
  // Related characters: the relationship's label; events: the connection's label.
  std::optional<std::string> relationshipLabel;

  // "CrossReferenceItem(id: …, label: …, type: …[, strength: …][, relationshipLabel: …])"
  std::string toString() const;

  // Identity is the id and the kind; label, strength and relationship play no part.
  friend bool operator==(const CrossReferenceItem& a, const CrossReferenceItem& b) {
    return a.id == b.id && a.type == b.type;
  }
};

// A relationship's intensity held to 1..5 and mapped to 0.0, 0.25, … 1.0.
double strengthFromIntensity(long long intensity);

struct CrossReferenceResult {
  std::vector<CrossReferenceItem> characters;
  std::vector<CrossReferenceItem> locations;
  std::vector<CrossReferenceItem> organizations;
  std::vector<CrossReferenceItem> documents;
  std::vector<CrossReferenceItem> tags;
  std::vector<CrossReferenceItem> plotlines;
  std::vector<CrossReferenceItem> timelineEvents;

  bool isEmpty() const;
  // The list of one kind.
  const std::vector<CrossReferenceItem>& listOf(CrossReferenceEntityType type) const;
  // "CrossReferenceResult(characters: <n>, …, timelineEvents: <n>)"
  std::string toString() const;
};

// One entry of a timeline event's connections.
struct ConnectionEntry {
  std::string targetId;
  std::optional<std::string> label;
  friend bool operator==(const ConnectionEntry&, const ConnectionEntry&) = default;
};

// A stored list column: the text elements of a JSON array, in order; any
// other element is dropped; empty for empty text, a non-array or text that
// is not JSON. Nothing is reported.
std::vector<std::string> parseIdList(std::string_view text);

// A timeline event's connections: the array's objects that hold "targetId".
// The whole list is empty when any such "targetId" is not a text or any
// "label" is neither a text nor null, and for anything but an array.
std::vector<ConnectionEntry> parseConnections(std::string_view text);

}  // namespace tellwick::cross_references

template <>
struct std::hash<tellwick::cross_references::CrossReferenceItem> {
  std::size_t operator()(const tellwick::cross_references::CrossReferenceItem& item) const noexcept {
    return std::hash<std::string>()(item.id) ^ (std::size_t(item.type) * 0x9E3779B97F4A7C15ULL);
  }
};
