#pragma once

// One item of a format template's starter binder tree.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tellwick::projects {

// Document metadata as ordered (key, text) pairs; the starter documents only
// carry text values.
using ScaffoldMetadata = std::vector<std::pair<std::string, std::string>>;

struct ScaffoldNode {
  std::string title;
  std::string documentType;  // "folder", "chapter" or "scene"
  bool isFolder = false;     // also the folder's first expanded state
  // Markdown, or document JSON; none for folders.
  std::optional<std::string> content;
  bool includeInCompile = true;
  std::optional<ScaffoldMetadata> metadata;
  std::optional<std::string> folderType;  // none for documents
  std::vector<ScaffoldNode> children;

  // A folder: not compiled, no content, expanded.
  static ScaffoldNode folder(std::string title, std::string folderType, std::vector<ScaffoldNode> children = {});
  // A compiled document of type "chapter" unless another type is given.
  static ScaffoldNode document(std::string title, std::string content,
                               std::optional<ScaffoldMetadata> metadata = std::nullopt,
                               std::string documentType = "chapter");

  friend bool operator==(const ScaffoldNode&, const ScaffoldNode&) = default;
};

}  // namespace tellwick::projects
