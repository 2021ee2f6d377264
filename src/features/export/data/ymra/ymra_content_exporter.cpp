/*
 * Turns the project's documents into the module's chapter files, one per top-level document. Both
 * passes take their sequence from canonicalCompileOrder: chapterFiles fixes ids and paths, then
 * exportContent looks up each id again and gathers the documents directly under it. Each piece of
 * text goes through toYmraMarkdown, and one unreadable piece fails the whole export. No state is
 * kept between calls.
 */
#include "features/export/data/ymra/ymra_content_exporter.h"

#include "features/documents/domain/document_entity.h"
#include "features/documents/domain/manuscript_order.h"
#include "platform/json/json.h"
#include "platform/text/ecma_text.h"

namespace tellwick::exporting::ymra {

// Ids and titles are filled side by side, so slugs[i] belongs to ids[i]; a filter on one list
// alone would give chapters each other's paths.
YmraFiles YmraContentExporter::chapterFiles(const std::vector<binder::DocumentEntity>& documents) {
  std::vector<std::string> ids;
  std::vector<std::string> titles;
  for (const auto& document : canonicalCompileOrder(documents)) {
    if (document.depth != 0) continue;
    ids.push_back(document.id);
    titles.push_back(document.title);
  }
  const std::vector<std::string> slugs = ymraChapterSlugs(titles);
  YmraFiles files;
  for (std::size_t i = 0; i < ids.size(); ++i) files.emplace_back(ids[i], ymraChapterPath(slugs[i]));
  return files;
}

YmraResult<YmraFiles> YmraContentExporter::exportContent(const std::vector<binder::DocumentEntity>& documents) const {
  const std::vector<binder::DocumentEntity> ordered = canonicalCompileOrder(documents);
  YmraFiles files;
  for (const auto& [chapterId, path] : chapterFiles(documents)) {
    const binder::DocumentEntity* chapter = nullptr;
    std::vector<const binder::DocumentEntity*> scenes;
    for (const auto& document : ordered) {
      if (document.depth == 0 && document.id == chapterId) chapter = &document;
      // Matches the direct parent only: a document whose parent is itself a scene is not picked up
      // here.
      if (document.depth > 0 && document.parentId == chapterId) scenes.push_back(&document);
    }
    if (!chapter) continue;
    auto text = exportChapterWithScenes(*chapter, scenes);
    if (!text) return fail(text.error());
    putYmraFile(files, path, text->toStdString());
  }
  return files;
}

YmraResult<QString> YmraContentExporter::exportChapterWithScenes(
    const binder::DocumentEntity& chapter, const std::vector<const binder::DocumentEntity*>& scenes) {
  // The returned message names the chapter even when a scene failed; the scene's own id goes to
  // the log only.
  auto unreadable = [&chapter](const binder::DocumentEntity& document) {
    qWarning("Module content: document %s could not be read", document.id.c_str());
    return YmraExportError{QStringLiteral("Chapter \"%1\" could not be read.").arg(toQString(chapter.title))};
  };
  auto text = toYmraMarkdown(chapter.content);
  if (!text) return fail(unreadable(chapter));
  QString out = *text;
  for (const auto* scene : scenes) {
    auto sceneText = toYmraMarkdown(scene->content);
    if (!sceneText) return fail(unreadable(*scene));
    // The blank line keeps a scene's first paragraph from merging with the text before it.
    out += QStringLiteral("\n\n") + *sceneText;
  }
  return serializer::jsTrim(out);
}

}  // namespace tellwick::exporting::ymra
