#pragma once

// Turns one stored document (document JSON, or the plain text of older rows)
// into the flat export block list of a compile: one block per node, then, for
// screenplays and stage plays, script kinds by the text's shape, continuation
// marks when asked and dual-dialogue markers. A pure computation: safe on any
// thread, no state between calls.

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::projects {
class StoredNodeFields;
}

namespace tellwick::exporting {

// Content that cannot be read in any stored shape (JSON nested too deep).
struct SerializeError {
  QString message;
};

class DocumentToBlocksSerializer {
 public:
  DocumentToBlocksSerializer(WritingLayoutType layoutType, bool autoContd);

  WritingLayoutType layoutType() const { return layoutType_; }
  bool autoContd() const { return autoContd_; }

  // Empty content gives no blocks, text that is not JSON one paragraph
  // holding all of it. Never a partial list.
  [[nodiscard]] Result<std::vector<ExportBlock>, SerializeError> serialize(std::string_view content) const;
  // The same for content already decoded: a document object, or a node list
  // (the dialogue statistics hand over their nodes this way).
  std::vector<ExportBlock> serializeDecoded(const Json& decoded) const;
  // The two halves of serializeDecoded, for a caller that keeps each node's
  // blocks between runs: one node object's blocks (`index` names it in
  // warnings), then the layout's passes over the whole joined list.
  void appendNodeBlocks(const Json& node, std::int64_t index, std::vector<ExportBlock>& out) const;
  std::vector<ExportBlock> finishBlocks(std::vector<ExportBlock> blocks) const;

  // Appends " (CONT'D)" to a cue whose speaker spoke last, with no scene
  // heading or transition in between.
  static std::vector<ExportBlock> applyAutoContd(const std::vector<ExportBlock>& blocks);

 private:
  void convertNode(const projects::StoredNodeFields& node, std::vector<ExportBlock>& out) const;
  std::vector<ExportBlock> applyScreenplayHeuristics(const std::vector<ExportBlock>& blocks) const;
  static std::vector<ExportBlock> insertDualDialogueMarkers(const std::vector<ExportBlock>& blocks);

  WritingLayoutType layoutType_;
  bool autoContd_;
};

}  // namespace tellwick::exporting
