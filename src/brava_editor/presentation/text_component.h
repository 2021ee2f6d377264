#pragma once

// One run of attributed text laid out for a width over QTextLayout, and
// every geometry and caret question the layout, the keys and the mouse ask
// of it. A component keeps its laid-out text between updates: it lays out
// again only when its text, its run styles, its alignment, its direction or
// its width changed, and a new selection, colour or empty-text flag is only
// a repaint. After a re-layout it compares each new line with the old one
// at the same place and reports as dirty only the lines whose text or
// position changed, so a keystroke that keeps the line breaks repaints one
// line. A change of the text alone lays out again only from the line it
// touches: the lines before it keep their layout, and the rest of the text
// is laid out as a piece of its own. Letters typed well into a line keep
// the line's start as the glyphs it was drawn with, and only the rest of
// the line is shaped again. It paints at its own origin; the caret
// is drawn by an overlay. Its shaped text can be let go (`releaseShaping`)
// while its lines' measures stay: the first question that needs the glyphs
// shapes the text again, as one whole layout.

#include "brava_editor/core/document_layout.h"
#include "brava_editor/presentation/view_models.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QRectF>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace tellwick::editor {

// What a text component draws; the text fields of its view model.
struct TextComponentValues {
  SpannedText text;
  AttributionStyleBuilder textStyleBuilder = noStyleBuilder;
  // Added to every run's attributions (the node's block type).
  AttributionPtr blockType;
  TextAlignment textAlign = TextAlignment::left;
  TextDirection textDirection = TextDirection::ltr;
  std::optional<TextNodeSelection> selection;
  QColor selectionColor = Qt::transparent;
  bool highlightWhenEmpty = false;
  std::vector<Underlines> underlines;
  // Asked in order for a view of each placeholder; none draws it: no space.
  InlineWidgetBuilders inlineWidgetBuilders;

  static TextComponentValues fromViewModel(const TextComponentViewModel& viewModel, AttributionPtr blockType = nullptr);
};

class TextComponentLatinInk;

class TextComponent final : public DocumentComponent, public TextComposable {
 public:
  TextComponent();
  ~TextComponent() override;
  TextComponent(const TextComponent&) = delete;
  TextComponent& operator=(const TextComponent&) = delete;

  // Takes new values and a width; answers the area to repaint, in the
  // component's coordinates (empty when nothing visible changed).
  QRectF update(const TextComponentValues& values, double width);
  // The last update's area in pieces inside it, when a few narrow ones hold
  // all that changed (a drag's step changes the selection on part of two
  // lines); empty: the whole area.
  const std::vector<QRectF>& repaintParts() const { return repaintParts_; }
  QSizeF size() const { return size_; }
  int layoutCount() const { return layoutCount_; }
  // How many layouts the lines come from: one after a whole layout.
  int pieceCount() const { return static_cast<int>(pieces_.size()); }
  // How many lines keep their start as drawn glyphs.
  int keptLineStarts() const { return static_cast<int>(heads_.size()); }
  // Lets the shaped text go and keeps the size, the lines and their places;
  // answers whether there was any to let go.
  bool releaseShaping();
  bool isShaped() const { return !pieces_.empty() || lines_.empty(); }
  // Whether a builder drew a view for any of its placeholders.
  bool holdsInlineViews() const { return !inlineViews_.empty(); }
  // Paints the part of the component inside `exposed` (its own coordinates)
  // with its top-left corner at `origin`: highlight, underlines, then glyphs.
  void paint(QPainter& painter, const QPointF& origin, const QRectF& exposed) const;

  // DocumentComponent.
  bool isVisualSelectionSupported() const override { return true; }
  bool isRightToLeft() const override { return values_.textDirection == TextDirection::rtl; }
  NodePositionPtr movePositionLeft(const NodePositionPtr& position,
                                   const std::optional<MovementModifier>& modifier = std::nullopt) const override;
  NodePositionPtr movePositionRight(const NodePositionPtr& position,
                                    const std::optional<MovementModifier>& modifier = std::nullopt) const override;
  NodePositionPtr movePositionUp(const NodePositionPtr& position) const override;
  NodePositionPtr movePositionDown(const NodePositionPtr& position) const override;
  NodePositionPtr getBeginningPosition() const override;
  NodePositionPtr getEndPosition() const override;
  NodePositionPtr getBeginningPositionNearX(double x) const override;
  NodePositionPtr getEndPositionNearX(double x) const override;
  NodePositionPtr getPositionAtOffset(const QPointF& offset) const override;
  QPointF getOffsetForPosition(const NodePositionPtr& position) const override;
  QRectF getRectForPosition(const NodePositionPtr& position) const override;
  QRectF getRectForSelection(const NodePositionPtr& base, const NodePositionPtr& extent) const override;
  QRectF getEdgeForPosition(const NodePositionPtr& position) const override;

  // TextComposable.
  TextNodeSelection getWordSelectionAt(const TextNodePosition& position) const override;
  TextNodeSelection getContiguousTextSelectionAt(const TextNodePosition& position) const override;
  TextNodePosition getPositionAtStartOfLine(const TextNodePosition& position) const override;
  TextNodePosition getPositionAtEndOfLine(const TextNodePosition& position) const override;
  QString getAllText() const override { return values_.text.textWithPlaceholders(); }

  // The boxes of the characters start..end-1, one per line and direction run.
  std::vector<QRectF> getBoxesForRange(int start, int end) const;
  int lineCount() const { return static_cast<int>(lines_.size()); }
  // Where the highlight, the empty-text highlight and the underlines are drawn.
  QRectF decorationsRect() const { return decorations_; }
  // Where the inline view of the placeholder at `offset` is drawn; empty
  // when no builder drew that placeholder.
  QRectF inlineViewRect(int offset) const;

 private:
  struct Line {
    int start = 0;
    int length = 0;
    double top = 0;     // of the line box, leading included
    double height = 0;  // of the line box
    double x = 0;
    double naturalWidth = 0;
    // The layout piece the line is in, and its index there.
    int piece = 0;
    int pieceLine = 0;
    // The leading above and below the glyphs' box, inside the line box.
    double leading = 0;
    // The line's kept start in heads_, or -1: the whole line is in its piece.
    int head = -1;
    QRectF rect() const { return QRectF(x, top, naturalWidth, height); }
  };
  // The text from `start` on, laid out; a piece's lines count up to the
  // next piece's start.
  struct Piece {
    std::unique_ptr<QTextLayout> layout;
    int start = 0;
  };
  struct Run {
    int start;
    int length;
    TextStyle style;
    friend bool operator==(const Run&, const Run&) = default;
  };
  // The start of a line, up to `split`, kept as the glyphs of an earlier
  // layout; the line's own piece starts at `split`, placed after them. Only
  // left-aligned Latin text keeps one: its glyphs and carets do not depend
  // on what follows two letters on.
  struct Head {
    std::size_t line = 0;
    int split = 0;
    // The caret's x at each offset from the line's start to `split`, and
    // whether a hit test can land there.
    std::vector<double> carets;
    std::vector<char> reachable;
    struct Chunk {
      int from;
      int to;
      std::optional<QColor> color;
      QList<QGlyphRun> glyphs;
    };
    std::vector<Chunk> chunks;
  };

  // The runs of `values`, their attribution sets kept for the next text
  // with the same spans.
  std::vector<Run> runsFor(const TextComponentValues& values);
  // The runs of the values, made again when a release let them go.
  void heldRuns();
  void layoutText(const std::vector<Run>& runs, double width);
  // Where a change of the text alone lays out again from: a line, and
  // when the change only grew the line's first word, that word's end in
  // the new text and its old width, which it must keep at least (else the
  // whole text is laid out); `wordEnd` is -1 when there is nothing to check.
  struct Relayout {
    std::size_t line;
    int wordEnd = -1;
    double wordWidth = 0;
    // Where the changed line's own piece may start, its start before that
    // kept (-1: none), and whether `line` may be laid out from (else the
    // whole text, when the kept start does not hold).
    int split = -1;
    bool fromLine = true;
  };
  // Where to lay out again from after a change of the text alone to `text`
  // (its layout form), what comes before it kept; none when the whole text
  // must be.
  std::optional<Relayout> firstChangedLine(const QString& oldText, const QString& text,
                                           const std::vector<Run>& oldRuns) const;
  void layoutFromLine(std::size_t line, QString text, const std::vector<Run>& runs, double width);
  // Where line `index`'s own piece can start after a change at `changed`,
  // or -1; see Head.
  int tailSplit(std::size_t index, int changed, const QString& oldText) const;
  // Lays out `text` from `split` on, line `index` keeping its start before
  // it; false, with nothing changed but the text's cached layouts, when the
  // rest does not fit the line as a whole layout would lay it.
  bool layoutTail(std::size_t index, int split, const QString& text, const std::vector<Run>& runs, double width);
  // Sets `layout` (made when null) to the layout text from `start` on.
  void prepareLayout(int start, const std::vector<Run>& runs, std::unique_ptr<QTextLayout>& layout);
  // Adds `layout`'s next lines to the piece `piece` from its line
  // `pieceLine`, the first at `top`; answers the last one's bottom.
  double addLines(QTextLayout& layout, int start, double top, const std::vector<Run>& runs, double width, int piece,
                  int pieceLine);
  // The line box's height the runs of [from, to) ask for; `runIndex`
  // walks the runs along the lines.
  double wantedHeight(int from, int to, const std::vector<Run>& runs, std::size_t& runIndex) const;
  // Lays out the text from `start` on as a new piece, its first line at
  // `top`, in `layout` when given (one of the same font, let go by the piece
  // it held).
  void layoutPiece(int start, double top, const std::vector<Run>& runs, double width,
                   std::unique_ptr<QTextLayout> layout = nullptr);
  // Shapes the text again after `releaseShaping`; called on entry by every
  // question that reads the glyphs, before any line is looked at.
  void shape() const;
  // A line's QTextLine, and the text offset its piece's offsets count from.
  QTextLine textLine(std::size_t line) const;
  int pieceStart(std::size_t line) const;
  int lineIndexAt(int offset, TextAffinity affinity) const;
  int lineIndexAtY(double y) const;
  TextNodePosition positionInLine(int line, double x) const;
  double caretX(int offset, int line) const;
  // The x span over which line `index`, laid out again over `before`, may
  // differ from it, with the slack its glyphs' ink needs; none when the
  // whole line may. Nothing from `firstRestyled` on counts as unchanged.
  std::optional<std::pair<double, double>> changedSpan(std::size_t index, const Line& before, const QString& oldText,
                                                       int firstRestyled) const;
  double lineHeightAt(int offset) const;
  const TextNodePosition& textPosition(const NodePositionPtr& position) const;
  void refreshDecorations();
  std::vector<QRectF> lineBoxes(std::size_t index, int from, int to) const;
  // A whole line's boxes from the glyphs kept for drawing it in parts, when they
  // came from the same question to the layout; none otherwise.
  std::optional<std::vector<QRectF>> keptLineBoxes(std::size_t index) const;
  // Draws only the glyphs of line `index` that can reach `exposed`; false
  // when the line must be drawn whole (it has nothing left out, or formats,
  // views or directions that only the whole line's drawing gets right).
  bool drawLinePart(QPainter& painter, const QPointF& origin, std::size_t index, const QRectF& exposed) const;
  // Draws the kept start of `line` where its glyphs can reach [left, right].
  void drawHead(QPainter& painter, const QPointF& origin, const Line& line, double left, double right) const;

  TextComponentValues values_;
  std::vector<Run> runs_;
  // The last spanned text's attribution sets (block type included) from
  // their start offsets, the spans and length they came from.
  std::vector<std::pair<int, AttributionSet>> runSets_;
  std::vector<SpanRun> runSetsSpans_;
  AttributionPtr runSetsBlockType_;
  int runSetsLength_ = 0;
  double width_ = -1;
  std::vector<Piece> pieces_;
  QFont font_;
  QTextOption option_;
  QString layoutText_;
  // No character of the layout text orders right to left: a later change
  // of the text needs only its changed part looked at.
  bool rightToLeftFree_ = false;
  // The formats of the last layout's run styles, in run order, reused while the styles stay.
  std::vector<QTextCharFormat> formats_;
  std::vector<TextStyle> formatStyles_;
  void setFormats(const std::vector<Run>& runs);
  // How far the glyphs of the letters in `was` and `now` reach left and
  // right past their boxes in the formats' fonts; the letters are ones
  // the fonts have.
  std::pair<double, double> overhang(QStringView was, QStringView now) const;
  // Per format, measured on first use.
  mutable std::vector<std::shared_ptr<TextComponentLatinInk>> inks_;
  const std::vector<std::shared_ptr<TextComponentLatinInk>>& formatInks() const;
  std::vector<Line> lines_;
  // By line, in line order.
  std::vector<Head> heads_;
  // The boxes of each whole line, measured on first use after a layout.
  mutable std::vector<std::optional<std::vector<QRectF>>> wholeLineBoxes_;
  // The boxes of the last part of a line measured: a drag step asks for the
  // selection's end line once for the highlight and once for its bounds.
  struct PartBoxes {
    std::size_t line = 0;
    int from = 0;
    int to = 0;
    std::vector<QRectF> boxes;
  };
  mutable std::optional<PartBoxes> lastPartBoxes_;
  // A line's glyphs past its kept start, per run with its colour, taken from
  // the layout once per layout: a drag repaints parts of a line on many
  // steps, and each part draws the glyphs near it.
  struct RunGlyphs {
    std::optional<QColor> color;
    QRawFont font;
    QGlyphRun::GlyphRunFlags flags;
    QList<quint32> indexes;
    QList<QPointF> positions;
    QRectF bounds;
    // The offset of the run's first character.
    int start = 0;
    // Each glyph of the line's runs is one character, in their order, at its
    // caret place.
    bool placesCarets = false;
  };
  mutable std::vector<std::optional<std::vector<RunGlyphs>>> lineGlyphs_;
  const std::vector<RunGlyphs>& lineGlyphs(std::size_t index) const;
  // The glyphs of line `index` where they give its caret places: left to
  // right, one glyph for each of its characters; none otherwise.
  const std::vector<RunGlyphs>* placesGlyphs(std::size_t index) const;
  // The x of the caret place `offset` on line `index` from those glyphs,
  // the line's end at the last run's right edge; none where they give none.
  std::optional<double> keptCaretX(std::size_t index, int offset) const;
  // The boxes of [from, to) on line `index` from those glyphs.
  std::optional<std::vector<QRectF>> keptPartBoxes(std::size_t index, int from, int to) const;
  // How far a line's glyphs reach up and down (top, bottom); none where it
  // draws more than its letters' glyphs or holds letters of other scripts.
  mutable std::vector<std::optional<std::pair<double, double>>> lineInk_;
  std::optional<std::pair<double, double>> lineInk(std::size_t index) const;
  mutable std::optional<QRectF> wholeSelectionRect_;
  struct CaretRect {
    int offset;
    TextAffinity affinity;
    QRectF rect;
  };
  mutable std::optional<CaretRect> caretRect_;
  // Kept from the last update: a drag step asks for them several times.
  std::vector<QRectF> selectionBoxes_;
  // The lines a change of the selection alone repaints; none: all of its
  // boxes. `parts` gets the changed boxes of each line, where they can be told.
  std::optional<QRectF> changedSelectionLines(const std::optional<TextNodeSelection>& before,
                                              const std::optional<TextNodeSelection>& after,
                                              std::vector<QRectF>& parts) const;
  std::vector<QRectF> repaintParts_;
  QRectF decorations_;
  struct PlacedView {
    int offset;
    InlineViewPtr view;
  };
  std::vector<PlacedView> inlineViews_;
  QSizeF size_{0, 0};
  int layoutCount_ = 0;
};

}  // namespace tellwick::editor
