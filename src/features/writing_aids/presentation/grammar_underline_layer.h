#pragma once

// Wavy underlines under the issues of the last grammar check, coloured by
// category. Offsets count in the text that was sent; the per-node table of
// that text places them, and an issue whose node has changed since is left
// out until the next reply (its offsets no longer fit). The layer takes no
// presses: clicks, drags and the caret go to the editor below.

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "brava_editor/presentation/content_layers.h"
#include "brava_editor/views/brava_editor.h"
#include "features/writing_aids/domain/document_text_map.h"
#include "features/writing_aids/domain/grammar_issue.h"

namespace tellwick::editor {
class MutableDocument;
}

namespace tellwick::writing_aids {

class GrammarCardController;

// The issues shown and the text they were found in; every set notifies.
class GrammarHighlightData final : public QObject {
  Q_OBJECT
 public:
  void setIssues(std::vector<GrammarIssue> issues, std::shared_ptr<const DocumentTextMap> checkedText);
  const std::vector<GrammarIssue>& issues() const { return issues_; }
  const std::shared_ptr<const DocumentTextMap>& checkedText() const { return checkedText_; }

  // One flagged stretch of one node; an issue across a separator gives one per node.
  struct Span {
    QString nodeId;
    int start = 0;  // in the node's text
    int end = 0;    // exclusive
    GrammarCategory category = GrammarCategory::grammar;
    editor::NodePtr node;  // as checked
    int nodeLength = 0;
    int order = 0;  // of the node in the checked text
    std::size_t issue = 0;  // in issues()
  };
  // What the writer can do with an issue from its card; each unset does nothing.
  struct Actions {
    std::function<void(const GrammarIssue&, const QString& replacement)> accepted;
    std::function<void(const GrammarIssue&)> ignore;
    std::function<void(const QString& ruleId)> ignoreRule;
  };
  void setActions(Actions actions) { actions_ = std::move(actions); }
  const Actions& actions() const { return actions_; }
  // Made once per new list, in document order.
  const std::vector<Span>& spans() const { return spans_; }
  // The spans of one node: [first, last) in spans(); empty when it has none.
  std::pair<std::size_t, std::size_t> spansOf(const QString& nodeId) const {
    return spansByNode_.value(nodeId, {0, 0});
  }

 signals:
  void changed();

 private:
  std::vector<GrammarIssue> issues_;
  std::shared_ptr<const DocumentTextMap> checkedText_;
  Actions actions_;
  std::vector<Span> spans_;
  QHash<QString, std::pair<std::size_t, std::size_t>> spansByNode_;
};

// The offset table of a document: the text the check sends, with node starts.
DocumentTextMap buildGrammarOffsetMap(const editor::MutableDocument& document);

// The spans of `issues` in the checked text; none for an issue whose first or
// last unit falls outside every node (a separator, beyond the end, a length of 0 or less).
std::vector<GrammarHighlightData::Span> grammarSpans(const std::vector<GrammarIssue>& issues,
                                                     const DocumentTextMap& checked);

// Red for grammar, blue for style, green for spelling, in every look.
QColor grammarUnderlineColor(GrammarCategory category);

// Half-waves 4 units long from left to right around `y`, the even ones bulging
// down, the last one cut at `right`.
QPainterPath buildWavyPath(double left, double right, double y);

class GrammarUnderlineOverlay final : public editor::DocumentLayoutLayer {
 public:
  GrammarUnderlineOverlay(const editor::MutableDocument& document, std::shared_ptr<GrammarHighlightData> data);
  ~GrammarUnderlineOverlay() override;
  // The hover message, the card by click, context menu and Alt+Enter, over `editor`.
  void attachCards(editor::BravaEditor& editor);
  GrammarCardController* cards() const { return cards_.get(); }

 protected:
  void paintWithDocumentLayout(QPainter& painter, const QRectF& exposed,
                               const editor::DocumentLayout& layout) const override;

  void computeLayout(const editor::DocumentLayout* layout, const QSizeF& size) override;

 private:
  // One wave as drawn: the area it covers and its colour's category.
  using Wave = std::tuple<double, double, double, double, int>;
  static Wave waveOf(const QRectF& line, GrammarCategory category);
  // The waves of `spans` on the nodes in the visible band that are unchanged
  // since their check; none when the layout has no band to go by.
  std::optional<std::set<Wave>> wavesInView(const std::vector<GrammarHighlightData::Span>& spans) const;
  void onNewList();
  // Repaints every wave that went, came or moved since the last paint.
  void repaintChangedWaves();
  // The line boxes of a span, measured once while the geometry stays.
  const std::vector<QRectF>& lineBoxesOf(const editor::DocumentLayout& layout, const GrammarHighlightData::Span& span) const;

  const editor::MutableDocument& document_;
  std::shared_ptr<GrammarHighlightData> data_;
  QMetaObject::Connection connection_;
  const editor::DocumentLayout* laidOut_ = nullptr;
  std::vector<GrammarHighlightData::Span> shown_;
  // The waves on screen: what a change of the list or of the layout wipes
  // where no wave is drawn any more (an edited paragraph, a moved line).
  mutable std::set<Wave> onScreen_;
  using LineBoxesKey = std::tuple<const editor::DocumentNode*, int, int>;
  struct MeasuredSpan {
    editor::NodePtr node;
    std::vector<QRectF> boxes;
    // Of the node's component when measured: while it is not laid out
    // again, its lines only move with its top (an edit above, a line added).
    quint64 revision = 0;
    double top = 0;
  };
  mutable std::map<LineBoxesKey, MeasuredSpan> lineBoxes_;
  std::unique_ptr<GrammarCardController> cards_;
};

class GrammarUnderlineLayerBuilder final : public editor::BravaEditorLayerBuilder {
 public:
  explicit GrammarUnderlineLayerBuilder(std::shared_ptr<GrammarHighlightData> data) : data_(std::move(data)) {}
  editor::ContentLayerPtr build(QWidget* context, const editor::BravaEditorContext& editContext) override;
  const std::shared_ptr<GrammarHighlightData>& data() const { return data_; }

 private:
  std::shared_ptr<GrammarHighlightData> data_;
};

}  // namespace tellwick::writing_aids
