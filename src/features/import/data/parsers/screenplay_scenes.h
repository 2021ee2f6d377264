#pragma once

// What the screenplay readers (Final Draft and Fountain) share once a file
// has become a flat list of script blocks: the cut into scenes at every scene
// heading, each scene's document JSON (paragraph nodes without ids carrying
// their block type and speaker in a nested "metadata" object, span ends
// inclusive), the title page's title and author, and the warning given when
// there is no heading at all.

#include <QString>
#include <vector>

#include "features/export/domain/entities/export_block.h"
#include "features/import/domain/entities/import_entities.h"

namespace tellwick::importing {

// U+2014 with a space on each side.
QString noSceneHeadingsWarning();

struct SceneCutOptions {
  QString idPrefix;                   // "fdx_" or "fountain_"
  bool sceneNumberInTitle = false;    // a heading's "sceneNumber" before its text ("12. INT. …")
};

// Title-page blocks are left out, blank lines before a scene's first block
// dropped; blocks before the first heading form "Scene 1". An empty scene
// between two headings is still a chapter.
std::vector<DetectedChapter> screenplayScenes(const std::vector<exporting::ExportBlock>& blocks,
                                              const SceneCutOptions& options);

// The compact document JSON of one scene's blocks (blank lines and the dual
// dialogue markers give no node).
QString screenplaySceneJson(const std::vector<exporting::ExportBlock>& blocks);

// The "title" and "author" of the first title-page block; none for each
// that it lacks or when there is none.
ImportMetadata screenplayTitlePage(const std::vector<exporting::ExportBlock>& blocks);

bool hasSceneHeading(const std::vector<exporting::ExportBlock>& blocks);

// The one scene of a script without headings: titled from the file name,
// holding `content` (plain text, not document JSON) and its words.
DetectedChapter wholeScriptScene(const QString& id, const QString& fileName, QString content);

}  // namespace tellwick::importing
