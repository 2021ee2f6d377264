#pragma once

// The scenes or headings of an open document, each with an estimated page
// (55 lines to a page), for the scene navigator, the binder's heading entries
// and the scene-number gutter. Reads the document only; keeps no state.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tellwick::editor {
class MutableDocument;
}

namespace tellwick::editing {

enum class SceneEntryType : std::uint8_t { h1, h2, h3, sceneHeading };

QString toString(SceneEntryType type);  // "SceneEntryType.<name>"

struct SceneEntry {
  QString nodeId;
  QString text;  // trimmed; "Untitled" / "Untitled Scene" when empty
  SceneEntryType type = SceneEntryType::h1;
  int nestingLevel = 0;            // 0 for h1 and scene headings, 1 for h2, 2 for h3
  double page = 1.0;               // lines before the heading / 55 + 1, not rounded
  std::optional<int> sceneNumber;  // scene headings only, from 1

  friend bool operator==(const SceneEntry&, const SceneEntry&) = default;
  std::size_t hash() const;
  QString toString() const;
};

class SceneNavigatorService {
 public:
  // Screenplay rules (numbered scene headings) or prose rules (levels 1 to 3).
  static std::vector<SceneEntry> extractEntries(const editor::MutableDocument& document, bool isScreenplay);

  static std::vector<SceneEntry> extractProseEntries(const editor::MutableDocument& document);
  // Also what the editor screen feeds the scene-number gutter with.
  static std::vector<SceneEntry> extractScreenplayEntries(const editor::MutableDocument& document);
};

}  // namespace tellwick::editing
