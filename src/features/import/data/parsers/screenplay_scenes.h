#pragma once

// What the screenplay readers (Final Draft and Fountain) share once a file
// has become a flat list of script blocks: the cut into scenes at every scene
// heading, each scene's document JSON (paragraph nodes without ids carrying
// their block type and speaker in a nested "metadata" object, span ends
// inclusive, the heading as the first node and the second cue of a dual pair
// flagged "isDualDialogue"), the title page's entries, and the warning given
// when there is no heading at all.

#include <QString>
#include <QStringList>
#include <optional>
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
// dropped; blocks before the first heading form a document of their own titled
// "Opening", of the section type "asIs" (no scene: nothing is printed as its
// heading), or "Scene 1" when the file has no heading at all. A heading opens its
// scene's content and titles it. Cut material (inlineNote blocks) becomes the
// scene's notes. Every scene has the section type "scene".
std::vector<DetectedChapter> screenplayScenes(const std::vector<exporting::ExportBlock>& blocks,
                                              const SceneCutOptions& options);

// The compact document JSON of one scene's blocks (blank lines and the dual
// dialogue markers give no node).
QString screenplaySceneJson(const std::vector<exporting::ExportBlock>& blocks);

// The "title" and "author" of the first title-page block; none for each
// that it lacks or when there is none.
ImportMetadata screenplayTitlePage(const std::vector<exporting::ExportBlock>& blocks);

// A title page's entries as the compile's title-page fields ("title",
// "creditLine", "authors", "draftDate", "contactInfo", ...), in source order;
// `unknown` gets the keys (as written) that have no field.
struct TitlePageFields {
  OrderedTexts fields;
  QStringList unknown;
};
TitlePageFields screenplayTitlePageFields(const std::vector<exporting::ExportBlock>& blocks);

// The entry a title-page key (trimmed, any case) fills; none for an unknown key.
std::optional<QString> titlePageFieldOfKey(const QString& key);

// The preview's title page and the info that names keys it could not keep.
void applyTitlePage(const std::vector<exporting::ExportBlock>& blocks, ImportPreview& preview);

bool hasSceneHeading(const std::vector<exporting::ExportBlock>& blocks);

// The one scene of a script without headings: titled from the file name,
// holding `content` (plain text, not document JSON) and its words.
DetectedChapter wholeScriptScene(const QString& id, const QString& fileName, QString content);

}  // namespace tellwick::importing
