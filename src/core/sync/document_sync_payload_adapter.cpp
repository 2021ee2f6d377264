/*
 * Writes one text into both content columns of an outgoing change; a change naming neither passes
 * through as it is, and values that are not an object become an empty one.
 */
#include "core/sync/document_sync_payload_adapter.h"

namespace tellwick::sync {

namespace {

std::string contentText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return value.get<std::string>();
  return dumpJson(value);
}

}  // namespace

std::optional<Json> DocumentSyncPayloadAdapter::prepareForWrite(const std::optional<Json>& values) {
  if (!values) return std::nullopt;
  Json out = values->is_object() ? *values : Json::object();
  const bool hadContent = out.contains("content");
  const bool hadMarkdown = out.contains("content_markdown");
  if (!hadContent && !hadMarkdown) return out;
  Json source = hadContent ? out["content"] : Json();
  if (source.is_null() && hadMarkdown) source = out["content_markdown"];
  const std::string text = contentText(source);
  out["content"] = text;
  out["content_markdown"] = text;
  // Goes by the key, not its value: a null "content" beside "content_markdown" takes the markdown
  // text but gets no version here.
  if (!out.contains("content_version") && !hadContent && hadMarkdown) out["content_version"] = 0;
  return out;
}

}  // namespace tellwick::sync
