#pragma once

// A file copied into a project's asset folder. Assets are the same asset
// when their ids are equal.

#include <string>

namespace tellwick::assets {

// Types in use: "image" (the image picker; the only type listed),
// "chapter_header" and "ornament" (the design workspace).
inline constexpr const char* kImageAssetType = "image";

struct ProjectAsset {
  std::string id;
  std::string projectId;
  std::string fileName;   // the source file's base name
  std::string localPath;  // full path of the copy
  std::string assetType;

  friend bool operator==(const ProjectAsset& a, const ProjectAsset& b) { return a.id == b.id; }
  // "ProjectAsset(id: <id>, fileName: <fileName>, assetType: <assetType>, project: <projectId>)"
  std::string toString() const;
};

}  // namespace tellwick::assets
