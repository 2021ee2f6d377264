#pragma once

// The editor's side panel of dialogue statistics: for each speaking
// character of the live script, lines, words, share of all dialogue words,
// scenes and average words per line, sortable by words, lines or name.

#include <functional>
#include <unordered_map>
#include <vector>

#include "features/editor/data/services/dialogue_stats_service.h"
#include "features/editor/presentation/side_panels/live_document_follower.h"
#include "features/editor/presentation/side_panels/side_panel_frame.h"
#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "platform/json/json.h"

class QToolButton;

namespace tellwick::editor {

// A node of the live document as the statistics read it: a paragraph's type
// (headings 1-3, else "paragraph"), its plain text and its scalar metadata;
// other text nodes as paragraphs, every other node as an empty one.
Json dialogueStatsNodeJson(const DocumentNode& node);
// Each node's export blocks, kept by node: nodes are never changed in place, so an edit replaces
// only the nodes it touched and the next count converts those alone.
class DialogueStatsNodeBlocks {
 public:
  std::vector<exporting::ExportBlock> blocks(const MutableDocument& document, exporting::WritingLayoutType layout);

 private:
  struct Entry {
    NodePtr node;  // keeps the address from being reused by another node
    std::vector<exporting::ExportBlock> blocks;
  };
  std::unordered_map<const DocumentNode*, Entry> byNode_;
};

// The document's statistics in a layout, sorted; `kept` carries the node blocks from one count to the next.
std::vector<editing::CharacterStats> computeDialogueStats(const MutableDocument& document,
                                                          exporting::WritingLayoutType layout,
                                                          editing::DialogueStatsSortOrder order,
                                                          DialogueStatsNodeBlocks* kept = nullptr);

class DialogueStatsPanel : public SidePanelFrame {
  Q_OBJECT

 public:
  static constexpr int kWidth = 320;

  DialogueStatsPanel(EditorController* controller, exporting::WritingLayoutType layout, std::function<void()> onClose,
                     QWidget* parent = nullptr);

  void setController(EditorController* controller) { follower_.setController(controller); }
  void setLayoutType(exporting::WritingLayoutType layout);
  // Re-sorts what is shown without counting again.
  void setSortOrder(editing::DialogueStatsSortOrder order);
  editing::DialogueStatsSortOrder sortOrder() const { return order_; }
  const std::vector<editing::CharacterStats>& stats() const { return stats_; }
  QWidget* sortBar() const { return sortBar_; }

 // Reads the live document again now (the panel does it after each turn with changes).
  void refresh();

 private:
  void rebuild();
  QWidget* makeTile(const editing::CharacterStats& stats, int rank, QWidget* parent);

  LiveDocumentFollower follower_;
  exporting::WritingLayoutType layout_;
  editing::DialogueStatsSortOrder order_ = editing::DialogueStatsSortOrder::byWordCount;
  std::vector<editing::CharacterStats> stats_;
  DialogueStatsNodeBlocks nodeBlocks_;
  bool shown_ = false;
  QWidget* sortBar_ = nullptr;
  QWidget* body_ = nullptr;
};

}  // namespace tellwick::editor
