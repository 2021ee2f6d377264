#pragma once

// What the screenplay readers' fuzz targets require of a scene's content:
// document JSON with a node list whose spans (inclusive ends) stay inside
// their text. Aborts otherwise, so libFuzzer keeps the input.

#include <QString>
#include <cstdlib>

#include "platform/json/json.h"

inline void requireSceneJson(const QString& content) {
  const auto parsed = tellwick::parseJson(content);
  if (!parsed.ok() || !parsed->contains("nodes")) std::abort();
  for (const auto& node : (*parsed)["nodes"]) {
    const auto& text = node["text"];
    if (!text.is_object()) continue;
    const auto length = tellwick::toQString(text["text"].get<std::string>()).size();
    for (const auto& span : text["spans"]) {
      const int start = span["start"].get<int>(), end = span["end"].get<int>();
      if (start < 0 || end < start || end >= length) std::abort();
    }
  }
}
