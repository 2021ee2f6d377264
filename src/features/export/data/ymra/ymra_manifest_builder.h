#pragma once

// "manifest.json" of a module package: the module's meta, classification,
// dependencies, table of contents and entity summary.

#include <vector>

#include "features/export/data/ymra/ymra_id_utils.h"
#include "features/export/domain/entities/ymra_metadata.h"
#include "platform/json/json.h"

namespace tellwick::projects {
struct ProjectEntity;
}

namespace tellwick::exporting::ymra {

class YmraManifestBuilder {
 public:
  // `chapters` in table-of-contents order; `chapterFiles` maps chapter ids
  // to the files the content writer gave them (YmraContentExporter::
  // chapterFiles), so each entry names the file really written. Fails on
  // module settings of the wrong kind.
  static YmraResult<Json> build(const projects::ProjectEntity& project,
                                const std::vector<binder::DocumentEntity>& chapters, const Json& entitySummary,
                                const YmraFiles& chapterFiles = {});

  // The project's module settings, or the defaults without any.
  static YmraResult<YmraMetadata> extractYmraMeta(const projects::ProjectEntity& project);
  // The stored module id unless absent or empty, else the title's slug.
  static std::string moduleIdOf(const projects::ProjectEntity& project, const YmraMetadata& metadata);

 private:
  static Json buildMeta(const projects::ProjectEntity& project, const YmraMetadata& metadata,
                        const std::string& moduleId);
  static Json buildClassification(const YmraMetadata& metadata);
  static Json buildToc(const std::vector<binder::DocumentEntity>& chapters, const YmraFiles& chapterFiles);
};

}  // namespace tellwick::exporting::ymra
