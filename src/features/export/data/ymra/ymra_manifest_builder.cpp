/*
 * Assembles the manifest as one JSON object from the project, its chapters and a ready-made entity
 * summary. build reads the project's module settings first, since the module id, the meta and the
 * classification all depend on them, and a failure there ends the build before anything is
 * assembled. The table of contents depends only on the chapters and the files they were given.
 */
#include "features/export/data/ymra/ymra_manifest_builder.h"

#include "features/documents/domain/document_entity.h"
#include "features/projects/domain/project_entity.h"
#include "features/ttrpg/domain/ymra_slug.h"

namespace tellwick::exporting::ymra {

YmraResult<Json> YmraManifestBuilder::build(const projects::ProjectEntity& project,
                                            const std::vector<binder::DocumentEntity>& chapters,
                                            const Json& entitySummary, const YmraFiles& chapterFiles) {
  auto metadata = extractYmraMeta(project);
  if (!metadata) return fail(metadata.error());
  Json manifest = Json::object();
  manifest["$schema"] = "ymra/manifest.schema.json";
  manifest["format_version"] = "1.3.0";
  manifest["meta"] = buildMeta(project, *metadata, moduleIdOf(project, *metadata));
  manifest["classification"] = buildClassification(*metadata);
  manifest["dependencies"] = Json{{"requires", Json::array()}, {"recommends", Json::array()}, {"conflicts", Json::array()}};
  manifest["table_of_contents"] = buildToc(chapters, chapterFiles);
  // Anything but an object, such as null, becomes an empty object, so the key is there in either
  // case.
  manifest["entity_summary"] = entitySummary.is_object() ? entitySummary : Json::object();
  return manifest;
}

YmraResult<YmraMetadata> YmraManifestBuilder::extractYmraMeta(const projects::ProjectEntity& project) {
  // Missing metadata, metadata that is no object, and a missing or null "ymra" key all lead to the
  // defaults; only a present value that fromJson rejects is an error.
  const Json* stored = project.metadata && project.metadata->is_object() ? jsonFind(*project.metadata, "ymra") : nullptr;
  if (!stored || stored->is_null()) return YmraMetadata{};
  auto metadata = YmraMetadata::fromJson(*stored);
  if (!metadata) return fail(YmraExportError{metadata.error().message});
  return std::move(metadata).value();
}

std::string YmraManifestBuilder::moduleIdOf(const projects::ProjectEntity& project, const YmraMetadata& metadata) {
  // An empty stored id would name no module: it counts as absent.
  if (metadata.moduleId && !metadata.moduleId->empty()) return *metadata.moduleId;
  return ttrpg::ymraSlugify(project.title);
}

Json YmraManifestBuilder::buildMeta(const projects::ProjectEntity& project, const YmraMetadata& metadata,
                                    const std::string& moduleId) {
  Json meta = Json::object();
  // Both keys carry the same id and have to change together.
  meta["id"] = moduleId;
  meta["module_id"] = moduleId;
  meta["title"] = project.title;
  meta["subtitle"] = metadata.subtitle;
  // The authors in the module settings win over the project's own author, and "Unknown" stands in
  // only when neither is set. The result is a list in each case.
  if (!metadata.authors.empty()) {
    meta["authors"] = metadata.authors;
  } else {
    meta["authors"] = Json::array({project.author ? *project.author : std::string("Unknown")});
  }
  meta["description"] = project.description.value_or(std::string());
  meta["language"] = metadata.language;
  meta["license"] = metadata.license;
  meta["min_app_version"] = metadata.minAppVersion;
  return meta;
}

Json YmraManifestBuilder::buildClassification(const YmraMetadata& metadata) {
  Json classification = Json::object();
  classification["type"] = metadata.type;
  // Optional settings leave their key out when unset; no null is written for them.
  if (metadata.structure) classification["structure"] = *metadata.structure;
  if (metadata.estimatedSessions) classification["estimated_sessions"] = metadata.estimatedSessions->toJson();
  classification["themes"] = metadata.themes;
  classification["environments"] = metadata.environments;
  classification["content_rating"] = metadata.contentRating;
  return classification;
}

// The entries follow the order of the chapters handed in, and the position, counted from 0, is
// part of each entry's id.
Json YmraManifestBuilder::buildToc(const std::vector<binder::DocumentEntity>& chapters, const YmraFiles& chapterFiles) {
  // Chapters the content writer did not place (none handed in) take their
  // file by the same slug rule, among themselves.
  std::vector<std::string> titles;
  for (const auto& chapter : chapters) titles.push_back(chapter.title);
  // Slugs are made for all chapters, even those with a written file, so that slugs[i] lines up
  // with chapters[i].
  const std::vector<std::string> slugs = ymraChapterSlugs(titles);
  Json toc = Json::array();
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    // This list is keyed by chapter id, not by package path, and the text found is the path of the
    // chapter's file.
    const std::string* written = findYmraFile(chapterFiles, chapters[i].id);
    const std::string file = written ? *written : ymraChapterPath(slugs[i]);
    // The slug of the file itself, so id and file always agree.
    const std::string slug = file.substr(8, file.size() - 8 - 3);
    Json entry = Json::object();
    entry["id"] = "toc_" + std::to_string(i) + "_" + slug;
    entry["title"] = chapters[i].title;
    entry["file"] = file;
    toc.push_back(std::move(entry));
  }
  return toc;
}

}  // namespace tellwick::exporting::ymra
