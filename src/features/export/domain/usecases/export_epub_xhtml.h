#pragma once

// The body lines of one EPUB chapter: every export block becomes at most one
// element line, and its class is the stylesheet's hook. The eight structured
// tabletop blocks have renderers of their own.

#include <QString>
#include <vector>

#include "features/export/domain/entities/export_block.h"
#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::exporting::epub {

// Thrown by the renderers for metadata of the wrong kind; the package turns
// it into its failure text.
struct EpubRenderError {
  QString message;
};

// The block type's class name; empty for the dual-dialogue markers, inline
// notes and to-do markers.
QString epubBlockClass(ExportBlockType type);

// The block's text escaped, with one phrase element per styled piece.
QString renderTextWithSpans(const ExportBlock& block);
// Appends the block's line (or a tabletop block's lines).
void renderBlockXhtml(QString& out, const ExportBlock& block, const workspace::DesignTheme* theme);
// Appends the two-column structure of a dual-dialogue pair.
// One item of a list the caller opened ("ul" or "ol").
void renderListItemXhtml(QString& out, const ExportBlock& block);
void renderDualDialogueXhtml(QString& out, const std::vector<ExportBlock>& left,
                             const std::vector<ExportBlock>& right);
QString applyTitleCaseTransform(const QString& text, workspace::ChapterTitleCase titleCase);
// The scene-break text an ornament shows.
QString sceneBreakOrnamentText(workspace::SceneBreakOrnament ornament);

// The tabletop renderers.
void renderStatBlockXhtml(QString& out, const ExportBlock& block);
void renderRandomTableXhtml(QString& out, const ExportBlock& block);
void renderRoomEntryXhtml(QString& out, const ExportBlock& block);
void renderDmNoteXhtml(QString& out, const ExportBlock& block);
void renderNpcDialogueXhtml(QString& out, const ExportBlock& block);
void renderSpellXhtml(QString& out, const ExportBlock& block);
void renderHazardXhtml(QString& out, const ExportBlock& block);
void renderFeatXhtml(QString& out, const ExportBlock& block);
void renderEntryCardXhtml(QString& out, const ExportBlock& block);

}  // namespace tellwick::exporting::epub
