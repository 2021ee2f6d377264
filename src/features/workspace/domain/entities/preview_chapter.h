#pragma once

// What the design workspace keeps of a document for its preview: scene
// breaks, paragraphs of plain text, and tabletop blocks as a title and a few
// labelled fields.

#include <QString>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tellwick::workspace {

struct SceneBreakElement {
  friend bool operator==(const SceneBreakElement&, const SceneBreakElement&) = default;
};
struct ParagraphElement {
  QString text;  // never empty
  friend bool operator==(const ParagraphElement&, const ParagraphElement&) = default;
};
struct TtrpgBlockElement {
  QString blockType;
  std::optional<QString> title;
  std::vector<std::pair<QString, QString>> fields;  // in order; every value non-empty
  friend bool operator==(const TtrpgBlockElement&, const TtrpgBlockElement&) = default;
};
using PreviewElement = std::variant<SceneBreakElement, ParagraphElement, TtrpgBlockElement>;

struct PreviewChapter {
  std::vector<PreviewElement> elements;
  bool isNotEmpty() const { return !elements.empty(); }
  friend bool operator==(const PreviewChapter&, const PreviewChapter&) = default;
};

}  // namespace tellwick::workspace
