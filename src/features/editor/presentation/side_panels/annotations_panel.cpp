/*
 * Turns the annotations of the live document into tiles by way of a cubit. The follower calls
 * refresh, refresh hands the document to the cubit, and the cubit's stream calls rebuild, which
 * lays out the title, filter chips and tiles again if something they show has changed. A chip
 * changes the filter through the cubit and so takes the same path. A jump is the exception: it is
 * kept in the panel, so jumpTo calls rebuild itself.
 */
#include "features/editor/presentation/side_panels/annotations_panel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "features/annotations/domain/annotation_attribution.h"

namespace tellwick::editor {

namespace {

// A round dot in one colour.
class AnnotationDot final : public QWidget {
 public:
  AnnotationDot(QColor color, int size, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
    setFixedSize(size, size);
    // Lets a press on the dot reach the tile below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QRectF(rect()));
  }

 private:
  QColor color_;
};

QColor annotationPanelColor(const QString& key) { return QColor::fromRgba(annotations::annotationColorArgb(key)); }

// The excerpt in at most two lines, cut with an ellipsis.
QString annotationTwoLines(const QString& text, const QFontMetrics& metrics, int width) {
  QString first;
  int used = 0;
  // Finds the longest start of the text that fits the width, measuring whole prefixes and stopping
  // at the first that is too wide, so a long text costs no more than one line's worth of
  // measuring.
  for (int i = 1; i <= text.size(); ++i) {
    if (metrics.horizontalAdvance(text.left(i)) > width) break;
    used = i;
  }
  if (used >= text.size()) return text;
  // The search starts at the first character that did not fit, so a space right there keeps the
  // full line. For "red apple pie" with 9 characters fitting, the break is at 9 and gives "red
  // apple" and "pie"; with 7 fitting it goes back to 3 and gives "red" and "apple pie".
  int breakAt = text.lastIndexOf(QLatin1Char(' '), used);
  // No space at all, or only a leading one, would leave the first line empty, so the word is cut
  // where the width ends.
  if (breakAt <= 0) breakAt = used;
  first = text.left(breakAt);
  const QString rest = text.mid(breakAt).trimmed();
  return first + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, width);
}

}  // namespace

AnnotationTile::AnnotationTile(const AnnotationEntry& entry, bool marked, const ThemeData& theme,
                               std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("annotationTile"));
  setCursor(Qt::PointingHandCursor);
  setProperty("marked", marked);
  if (marked) {
    // Without this a child widget does not paint its palette's window colour, and the mark would
    // not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.colorScheme.primaryContainer);
    setPalette(palette);
  }
  const QColor color = annotationPanelColor(entry.colorKey);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(2);
  auto* row = new QHBoxLayout();
  row->setSpacing(6);
  row->addWidget(new AnnotationDot(color, 10, this));
  auto* name = new QLabel(annotations::annotationColorDisplayName(entry.colorKey), this);
  name->setObjectName(QStringLiteral("colorName"));
  QPalette namePalette = name->palette();
  namePalette.setColor(QPalette::WindowText, color);
  name->setPalette(namePalette);
  QFont small = name->font();
  small.setBold(true);
  name->setFont(small);
  row->addWidget(name, 1);
  column->addLayout(row);
  auto* excerpt = new QLabel(this);
  excerpt->setObjectName(QStringLiteral("excerpt"));
  const QString text = entry.text.isEmpty() ? QStringLiteral("(empty annotation)") : entry.text;
  // The text is measured for 300 - 40 = 260 pixels, of which the tile's own side margins explain
  // 24. The line break is fixed here and does not follow a later resize.
  excerpt->setText(annotationTwoLines(text, excerpt->fontMetrics(), AnnotationsPanel::kWidth - 40));
  excerpt->setToolTip(text);
  column->addWidget(excerpt);
}

void AnnotationTile::mousePressEvent(QMouseEvent* event) {
  // The tap leads through jumpTo to rebuild, which clears the list this tile stands in, so nothing
  // after the call may use the tile.
  if (event->button() == Qt::LeftButton && onTap_) onTap_();
}

// cubit_ is declared before follower_ and so already exists when the follower is given its
// callback.
AnnotationsPanel::AnnotationsPanel(EditorController* controller, std::function<void()> onClose, QWidget* parent)
    : SidePanelFrame(kWidth, QStringLiteral("border_color"), std::move(onClose), parent),
      follower_([this] { refresh(); }, this) {
  setObjectName(QStringLiteral("annotationsPanel"));
  subscription_ = cubit_->stream().listen([this](const AnnotationsPanelState&) { rebuild(); });
  filterBar_ = new QWidget(this);
  filterBar_->setObjectName(QStringLiteral("filterBar"));
  auto* filterRows = new QVBoxLayout(filterBar_);
  filterRows->setContentsMargins(8, 6, 8, 6);
  filterRows->setSpacing(4);
  content()->addWidget(filterBar_);
  body_ = new QWidget(this);
  auto* bodyColumn = new QVBoxLayout(body_);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  content()->addWidget(body_, 1);
  // Comes after the filter bar and body are made, because following a document can lead to refresh
  // and rebuild, which use both.
  follower_.setController(controller);
  // Lays out the first view even if the cubit has sent nothing. If a rebuild has already run, the
  // comparison at its start ends this one early.
  rebuild();
}

AnnotationsPanel::~AnnotationsPanel() {
  // Cancelled before the cubit closes, so that nothing sent while closing reaches rebuild in a
  // panel being destroyed.
  subscription_.cancel();
  cubit_->close();
}

void AnnotationsPanel::refresh() {
  if (MutableDocument* document = follower_.document()) {
    cubit_->refreshFromDocument(*document);
  } else {
    // With no document to follow, an empty one is read, so the tiles of the last document go away.
    cubit_->refreshFromDocument(MutableDocument());
  }
}

void AnnotationsPanel::jumpTo(const AnnotationEntry& entry) {
  MutableDocumentComposer* composer = follower_.composer();
  // Without a composer nothing happens at all, and the mark stays on the earlier tile.
  if (!composer) return;
  jumpedGroupId_ = entry.groupId;
  // Places a caret at the start of the entry and selects no text.
  composer->setSelectionWithReason(
      DocumentSelection::collapsed(DocumentPosition::text(entry.nodeId, entry.startOffset)),
      QStringLiteral("annotationsPanel"));
  if (EditorController* controller = follower_.controller()) controller->scrollToNode(entry.nodeId);
  // A jump changes neither the entries nor the filter, so the cubit has no reason to send a state;
  // the mark moves only through this call.
  rebuild();
}

void AnnotationsPanel::rebuild() {
  const AnnotationsPanelState& state = cubit_->state();
  // Typing outside the annotations changes no entry: the tiles stay.
  if (shown_ && state.entries == shownEntries_ && state.colorFilter == shownFilter_ && jumpedGroupId_ == shownJump_)
    return;
  // Needed for the first run: an empty document would equal the empty remembered values, and the
  // empty view would never be laid out.
  shown_ = true;
  shownEntries_ = state.entries;
  shownFilter_ = state.colorFilter;
  shownJump_ = jumpedGroupId_;
  const std::vector<AnnotationEntry> shown = state.filteredEntries();
  const auto count = static_cast<int>(shown.size());
  // Counts what the filter lets through: of five annotations with two in the chosen colour the
  // title says "2 Annotations", and one gives "1 Annotation".
  title()->setText(QStringLiteral("%1 Annotation%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s")));

  // The filter bar, with two colours in use or more.
  clearSidePanelLayout(filterBar_->layout());
  const std::vector<QString> used = state.usedColors();
  filterBar_->setVisible(used.size() >= 2);
  if (used.size() >= 2) {
    auto* rows = static_cast<QVBoxLayout*>(filterBar_->layout());
    QHBoxLayout* row = nullptr;
    int inRow = 0;
    const auto chip = [&](const QString& label, const std::optional<QString>& key, bool selected) {
      auto* b = new QToolButton(filterBar_);
      b->setObjectName(QStringLiteral("filterChip"));
      b->setText(label);
      b->setCheckable(true);
      b->setChecked(selected);
      b->setAutoRaise(!selected);
      QFont font = b->font();
      font.setBold(selected);
      b->setFont(font);
      if (key && selected) {
        QColor tint = annotationPanelColor(*key);
        tint.setAlphaF(0.25F);
        // The name is written with its alpha, as the short form would drop the 0.25 and paint the
        // chip in the full colour.
        b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 8px; }").arg(tint.name(QColor::HexArgb)));
      }
      if (key) {
        QPixmap dot(8, 8);
        dot.fill(Qt::transparent);
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(annotationPanelColor(*key));
        p.drawEllipse(QRectF(0, 0, 8, 8));
        b->setIcon(QIcon(dot));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      }
      // The key and the selected flag are copied, since the chip's arguments are gone by the time
      // of a click. The flag stays right because a changed filter builds the chips again.
      connect(b, &QToolButton::clicked, this, [this, key, selected] {
        // The selected colour's chip clears the filter, like "All".
        cubit_->filterByColor(key && !selected ? key : std::nullopt);
      });
      // Four chips to a row keep every name whole in the panel's width.
      if (!row || inRow == 4) {
        // The stretch keeps a full row's chips to the left. With "All" and five colours there are
        // six chips, four and then two; the last row gets its stretch after the loop.
        if (row) row->addStretch(1);
        row = new QHBoxLayout();
        row->setSpacing(4);
        rows->addLayout(row);
        inRow = 0;
      }
      row->addWidget(b);
      ++inRow;
    };
    chip(QStringLiteral("All"), std::nullopt, !state.colorFilter);
    for (const QString& key : used) chip(annotations::annotationColorDisplayName(key), key, state.colorFilter == key);
    if (row) row->addStretch(1);
  }

  // Cleared before the empty case is decided, so old tiles never stay beside the empty message.
  clearSidePanelLayout(body_->layout());
  auto* bodyColumn = static_cast<QVBoxLayout*>(body_->layout());
  if (shown.empty()) {
    bodyColumn->addWidget(makeEmptyState(
        QStringLiteral("border_color"),
        QStringLiteral("No annotations found.\nSelect text and use the annotation tool\nto add inline annotations.")));
    return;
  }
  QVBoxLayout* column = addSidePanelScrollingList(bodyColumn, body_);
  QWidget* list = column->parentWidget();
  for (const AnnotationEntry& entry : shown) {
    // The entry is copied into the callback because the filtered list ends with this function.
    // Before any jump jumpedGroupId_ holds nothing and equals no group, so no tile is marked.
    column->addWidget(new AnnotationTile(entry, jumpedGroupId_ == entry.groupId, theme(),
                                         [this, entry] { jumpTo(entry); }, list));
  }
  // Takes up the spare height, so that a few tiles stay at the top and are not spread out.
  column->addStretch(1);
}

}  // namespace tellwick::editor
