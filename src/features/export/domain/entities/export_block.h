#pragma once

// The flat, format-neutral unit of a compile: each stored document becomes a
// list of blocks, the compile steps rewrite such lists, and every writer
// reads them. Values only; a block is changed by copying.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "features/documents/domain/entities/export_block_type.h"
#include "platform/json/json_fwd.h"

namespace tellwick::exporting {

// The value's name, which is also its stored text and a preset's element key.
QString exportBlockTypeName(ExportBlockType type);
// The value whose name equals the text exactly; paragraph otherwise. Never fails.
ExportBlockType exportBlockTypeFromString(QStringView text);
bool isTabletopBlock(ExportBlockType type);

struct ExportBlock;
// The page break a compile puts before a section (a chapter, a front-matter
// page) always starts a new page; a break typed in the text keeps its own
// meaning (a scene break in prose).
ExportBlock sectionPageBreakBlock();
bool isSectionPageBreak(const ExportBlock& block);

enum class InlineStyle : std::uint8_t { bold, italic, underline, strikethrough, annotation, namedStyle };

QString inlineStyleName(InlineStyle style);

// A styled range of a block's text in UTF-16 code units; `end` is exclusive.
struct InlineSpan {
  InlineSpan() = default;
  InlineSpan(int start, int end, InlineStyle style, std::optional<QString> styleId = std::nullopt)
      : start(start), end(end), style(style), styleId(std::move(styleId)) {}

  int start = 0;
  int end = 0;
  InlineStyle style = InlineStyle::bold;
  std::optional<QString> styleId;  // the named style's id, for namedStyle

  Json toJson() const;
  friend bool operator==(const InlineSpan&, const InlineSpan&) = default;
};

// The spans after the text range [p, p + oldLength) was replaced by a text of
// newLength units, so styles stay on the characters they covered. Spans left
// empty are dropped.
std::vector<InlineSpan> adjustInlineSpans(const std::vector<InlineSpan>& spans, int p, int oldLength,
                                          int newLength);

struct ExportBlock {
  ExportBlockType type = ExportBlockType::paragraph;
  QString text;
  Json metadata = Json::object();  // always an object; keeps key order and 2 apart from 2.0
  std::optional<QString> characterName;
  std::vector<InlineSpan> spans;
  // Where the block comes from, for placing laid-out pages and mapping pages
  // to nodes; not part of the block's value (equality, JSON).
  QString sourceDocumentId;
  QString sourceNodeId;

  ExportBlock() = default;
  ExportBlock(ExportBlockType type, QString text, Json metadata = Json::object(),
              std::optional<QString> characterName = std::nullopt, std::vector<InlineSpan> spans = {});

  // What copyWith replaces; an absent value keeps the field, so a copy can
  // never clear the character name.
  struct Changes {
    std::optional<ExportBlockType> type{};
    std::optional<QString> text{};
    std::optional<Json> metadata{};
    std::optional<QString> characterName{};
    std::optional<std::vector<InlineSpan>> spans{};
  };
  ExportBlock copyWith(const Changes& changes) const;
  ExportBlock copyWith() const { return *this; }

  // "type" and "text", then "metadata", "characterName" and "spans" only when set.
  Json toJson() const;

  friend bool operator==(const ExportBlock& a, const ExportBlock& b);
};

// One unit a writer renders: a single block, or a dual-dialogue pair whose
// columns may each be empty. A writer tells them apart by isDual().
struct RenderItem {
  std::optional<ExportBlock> block;
  std::optional<std::vector<ExportBlock>> leftColumn;
  std::optional<std::vector<ExportBlock>> rightColumn;

  static RenderItem single(ExportBlock block);
  static RenderItem dual(std::vector<ExportBlock> left, std::vector<ExportBlock> right);
  bool isDual() const { return leftColumn.has_value(); }

  friend bool operator==(const RenderItem&, const RenderItem&) = default;
};

// The last speech right before each dualDialogueStart (from its cue, or the
// whole run of dialogue when it has none) becomes the left column, the blocks
// up to the matching end the right one; blank lines between the speech and
// the marker go.
std::vector<RenderItem> groupDualDialogue(const std::vector<ExportBlock>& blocks);

// A paragraph of a block quote (its "_blockQuote" mark).
bool isBlockQuote(const ExportBlock& block);

}  // namespace tellwick::exporting
