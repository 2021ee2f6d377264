#pragma once

// Turns a project's documents into at most 20 preview chapters: the
// documents included in the compile (not deleted, not folders) by sort
// order, each as its scene breaks, paragraphs and tabletop blocks. Pure and
// without state, so it runs on copied rows off the UI thread.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "features/workspace/domain/entities/preview_chapter.h"
#include "platform/result/result.h"

namespace tellwick::workspace {

// The columns of a document row the extractor reads.
struct PreviewSourceDocument {
  bool includeInCompile = true;
  bool isDeleted = false;
  bool isFolder = false;
  std::int64_t sortOrder = 0;
  std::string content;  // document JSON, or plain text
  // Not read by the extractor: what the layout editor's document picker lists.
  std::string id{};
  std::string title{};
  std::string documentType{};
};

class PreviewContentExtractor {
 public:
  static constexpr std::size_t kMaxChapters = 20;
  // A value of the wrong kind inside a node fails the whole extraction.
  static Result<std::vector<PreviewChapter>, QString> extract(std::vector<PreviewSourceDocument> documents);
  // Entity markers "{@type id|shown}" become their shown text, else the id.
  static QString stripEntityRefs(const QString& text);
};

}  // namespace tellwick::workspace
