#pragma once

// The chapters of a tabletop project as the module's Markdown files: one
// "content/<slug>.md" per top-level document of the compile, holding the
// chapter and its direct children one after another. Headings, quotes,
// lists, code and images are plain Markdown; the tabletop blocks become
// ":::" directives. Stored content is read by the shared reader, so a value
// of the wrong kind counts as missing, as in the editor and the compile.

#include <QString>
#include <QStringList>
#include <vector>

#include "features/export/data/ymra/ymra_id_utils.h"
#include "platform/json/json_fwd.h"

namespace tellwick::projects {
class StoredNodeFields;
}

namespace tellwick::exporting::ymra {

class YmraContentExporter {
 public:
  YmraContentExporter() = default;

  // Fails only for content that cannot be read in any stored shape (JSON
  // nested too deep), naming the chapter.
  YmraResult<YmraFiles> exportContent(const std::vector<binder::DocumentEntity>& documents) const;

  // Each chapter's id and file path, in compile order: what exportContent
  // writes and what the table of contents names.
  static YmraFiles chapterFiles(const std::vector<binder::DocumentEntity>& documents);

  // One document's stored content as module Markdown; none when it cannot
  // be read. Content that is not document JSON comes back as it is.
  static std::optional<QString> toYmraMarkdown(std::string_view content);

 private:
  static YmraResult<QString> exportChapterWithScenes(const binder::DocumentEntity& chapter,
                                                     const std::vector<const binder::DocumentEntity*>& scenes);
  static QString jsonNodesToYmraMarkdown(const Json& nodes);
  static QString nodeToYmraMarkdown(const projects::StoredNodeFields& node);
};

// A node value in the directives' plain form: texts as they are, numbers in
// their shortest form (reals with a point), lists "[a, b]", objects
// "{k: v}", null as "null".
QString ymraPlainForm(const Json& value);
// Quotes and backslashes escaped, line breaks made spaces, so a value never
// ends its attribute or its line.
QString ymraAttributeValue(const QString& value);

}  // namespace tellwick::exporting::ymra
