/*
 * Lists scenes or headings as rows and keeps them current at the lowest cost that will do.
 * refresh() extracts the entries and then does nothing if they are equal, rewrites only the page
 * labels if just the estimates moved, or lets rebuild() make all rows anew. A press on a row runs
 * selectEntry(), which moves the caret, scrolls there and rebuilds to move the highlight.
 * pageLabels_ has to run parallel to entries_: rebuild() clears it and makeRow() appends to it in
 * row order.
 */
#include "features/editor/presentation/side_panels/scene_navigator_panel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <cmath>

namespace tellwick::editor {

namespace {

// A row that reports presses.
class SceneNavigatorRow final : public QFrame {
 public:
  SceneNavigatorRow(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("sceneRow"));
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The tap rebuilds the list, this row included, so nothing after the call may rely on the row.
    if (event->button() == Qt::LeftButton && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

QString sceneEntryTag(editing::SceneEntryType type) {
  switch (type) {
    case editing::SceneEntryType::sceneHeading: return QStringLiteral("SC");
    case editing::SceneEntryType::h1: return QStringLiteral("H1");
    case editing::SceneEntryType::h2: return QStringLiteral("H2");
    case editing::SceneEntryType::h3: return QStringLiteral("H3");
  }
  return QString();
}

// The text in at most two lines, cut with an ellipsis.
QString sceneTwoLines(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  int used = 0;
  // Finds the longest prefix that fits, then breaks at the last space at or before its end. If 14
  // characters of "INT. KITCHEN NIGHT" fit, the space at index 12 is taken: "INT. KITCHEN" stays
  // above and "NIGHT" goes below.
  for (int i = 1; i <= text.size() && metrics.horizontalAdvance(text.left(i)) <= width; ++i) used = i;
  int breakAt = text.lastIndexOf(QLatin1Char(' '), used);
  // No space, or only a leading one, leaves nothing for the first line, so the word itself is cut
  // where the room ends.
  if (breakAt <= 0) breakAt = used;
  return text.left(breakAt) + QLatin1Char('\n') +
         metrics.elidedText(text.mid(breakAt).trimmed(), Qt::ElideRight, width);
}

}  // namespace

namespace {
// The same entries in the same order, estimates aside.
bool sceneEntriesInSamePlaces(const std::vector<editing::SceneEntry>& a, const std::vector<editing::SceneEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].nodeId != b[i].nodeId || a[i].text != b[i].text || a[i].type != b[i].type ||
        a[i].nestingLevel != b[i].nestingLevel || a[i].sceneNumber != b[i].sceneNumber)
      return false;
  }
  return true;
}
}  // namespace

std::optional<QString> scenePageLabel(double page) {
  // Tested before rounding: 0.9 gives no label although it would round to 1.
  if (page < 1) return std::nullopt;
  return QStringLiteral("p%1").arg(static_cast<long long>(std::llround(page)));
}

SceneNavigatorPanel::SceneNavigatorPanel(EditorController* controller, bool isScreenplay,
                                         std::function<void()> onClose, QWidget* parent)
    : SidePanelFrame(kWidth, isScreenplay ? QStringLiteral("movie") : QStringLiteral("segment"), std::move(onClose),
                     parent),
      follower_([this] { refresh(); }, this),
      isScreenplay_(isScreenplay) {
  setObjectName(QStringLiteral("sceneNavigatorPanel"));
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  content()->addWidget(body_, 1);
  // Last, because it refreshes at once and rebuild() needs body_ with its layout in place.
  follower_.setController(controller);
}

void SceneNavigatorPanel::setScreenplay(bool isScreenplay) {
  if (isScreenplay == isScreenplay_) return;
  isScreenplay_ = isScreenplay;
  if (auto* glyph = findChild<IconGlyph*>()) {
    auto* replacement = new IconGlyph(isScreenplay ? QStringLiteral("movie") : QStringLiteral("segment"),
                                      theme().colorScheme.primary, 20, glyph->parentWidget());
    // Gone at once, so the next switch finds the glyph that is shown.
    delete glyph->parentWidget()->layout()->replaceWidget(glyph, replacement);
    // replaceWidget() hands back only the old glyph's layout item, which the line above deletes.
    // The widget itself would stay a child of the frame.
    delete glyph;
  }
  // Forces a rebuild even if the entries come out equal. Two empty lists are the plain case: the
  // title and the empty-state text still differ between the two modes.
  shown_ = false;
  follower_.refreshNow();
}

void SceneNavigatorPanel::refresh() {
  MutableDocument* document = follower_.document();
  auto next = document ? editing::SceneNavigatorService::extractEntries(*document, isScreenplay_)
                       : std::vector<editing::SceneEntry>();
  // Typing inside a scene changes no entry: the rows stay as they are.
  if (shown_ && next == entries_) return;
  // Typing before an entry moves only the page estimates: the rows keep, their page marks change.
  if (shown_ && sceneEntriesInSamePlaces(next, entries_) && pageLabels_.size() == next.size()) {
    // Index i means the same row in next, entries_ and pageLabels_, which the checks above have
    // established. A label that was destroyed reads as null and is passed over.
    for (std::size_t i = 0; i < next.size(); ++i) {
      if (QLabel* label = pageLabels_[i]) {
        const auto page = scenePageLabel(next[i].page);
        label->setText(page.value_or(QString()));
        label->setVisible(page.has_value());
      }
    }
    // The new estimates must be kept even though no row was remade, or later calls would compare
    // against old pages.
    entries_ = std::move(next);
    return;
  }
  entries_ = std::move(next);
  rebuild();
}

void SceneNavigatorPanel::selectEntry(const editing::SceneEntry& entry) {
  MutableDocumentComposer* composer = follower_.composer();
  // Without a composer the selection stays as it was, so no row is highlighted for a caret that
  // never moved.
  if (!composer) return;
  selectedNodeId_ = entry.nodeId;
  composer->setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text(entry.nodeId, 0)),
                                   QStringLiteral("sceneNavigator"));
  if (EditorController* controller = follower_.controller()) controller->scrollToNode(entry.nodeId);
  // The highlight is not part of entries_, so refresh() would see no difference and leave the old
  // row marked.
  rebuild();
}

QWidget* SceneNavigatorPanel::makeRow(const editing::SceneEntry& entry, QWidget* parent) {
  const bool selected = selectedNodeId_ == entry.nodeId;
  const ColorScheme& scheme = theme().colorScheme;
  // The entry is copied into the closure because refresh() replaces entries_, also when it keeps
  // the rows; a reference would then dangle.
  auto* row = new SceneNavigatorRow([this, entry] { selectEntry(entry); }, parent);
  row->setProperty("selected", selected);
  const QColor textColor = selected ? scheme.primary : scheme.onSurface;
  if (selected) {
    QColor tint = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    tint.setAlpha(80);
    // Without this the widget would not paint the palette's Window colour, and the tint would not
    // show.
    row->setAutoFillBackground(true);
    QPalette palette = row->palette();
    palette.setColor(QPalette::Window, tint);
    row->setPalette(palette);
  }
  auto* line = new QHBoxLayout(row);
  // Each nesting level indents by 16: level 2 starts at 12 + 32 = 44. The same 16 per level is
  // taken off the text width below.
  line->setContentsMargins(12 + 16 * entry.nestingLevel, 6, 12, 6);
  line->setSpacing(8);
  // A script entry without a scene number gets neither badge nor tag; the heading tags belong to
  // prose alone.
  if (isScreenplay_ && entry.sceneNumber) {
    auto* badge = new QLabel(QString::number(*entry.sceneNumber), row);
    badge->setObjectName(QStringLiteral("sceneNumber"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setMinimumWidth(22);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; padding: 1px 4px; }")
                             .arg(scheme.primaryContainer.name(), scheme.onPrimaryContainer.name()));
    line->addWidget(badge, 0, Qt::AlignTop);
  } else if (!isScreenplay_) {
    auto* tag = new QLabel(sceneEntryTag(entry.type), row);
    tag->setObjectName(QStringLiteral("headingTag"));
    tag->setFixedSize(24, 18);
    tag->setAlignment(Qt::AlignCenter);
    tag->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 3px; font-size: 9pt; "
                                      "font-weight: bold; color: %2; }")
                           .arg(scheme.outline.name(), textColor.name()));
    line->addWidget(tag, 0, Qt::AlignTop);
  }
  auto* text = new QLabel(row);
  text->setObjectName(QStringLiteral("entryText"));
  QFont font = text->font();
  font.setBold(entry.nestingLevel == 0);
  text->setFont(font);
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText, textColor);
  text->setPalette(palette);
  // The font already has its weight, so the wrap is measured as drawn. Level 0 has 280 - 110 = 170
  // pixels, level 2 has 138.
  text->setText(sceneTwoLines(entry.text, QFontMetrics(font), kWidth - 110 - 16 * entry.nestingLevel));
  row->setToolTip(entry.text);
  line->addWidget(text, 1);
  const auto page = scenePageLabel(entry.page);
  // Made even when there is no page: pageLabels_ needs one label per row, and refresh() can show
  // it later once an estimate reaches page 1.
  auto* pageLabel = new QLabel(page.value_or(QString()), row);
  pageLabel->setObjectName(QStringLiteral("entryPage"));
  QPalette muted = pageLabel->palette();
  muted.setColor(QPalette::WindowText, scheme.onSurfaceVariant);
  pageLabel->setPalette(muted);
  pageLabel->setVisible(page.has_value());
  line->addWidget(pageLabel, 0, Qt::AlignTop);
  pageLabels_.push_back(pageLabel);
  return row;
}

void SceneNavigatorPanel::rebuild() {
  shown_ = true;
  // Cleared before any row is made, since makeRow() only appends. With no entries it stays empty,
  // matching the size of entries_.
  pageLabels_.clear();
  const auto count = static_cast<int>(entries_.size());
  title()->setText(QStringLiteral("%1 %2").arg(count).arg(isScreenplay_ ? QStringLiteral("Scenes")
                                                                        : QStringLiteral("Headings")));
  clearSidePanelLayout(body_->layout());
  auto* column = static_cast<QVBoxLayout*>(body_->layout());
  if (entries_.empty()) {
    column->addWidget(
        isScreenplay_
            ? makeEmptyState(QStringLiteral("movie"),
                             QStringLiteral("No scene headings found.\nAdd a scene heading (INT./EXT.) to see it here."))
            : makeEmptyState(QStringLiteral("segment"),
                             QStringLiteral("No headings found.\nAdd H1, H2, or H3 headings to see them here.")));
    return;
  }
  QVBoxLayout* rows = addSidePanelScrollingList(column, body_, 4);
  QWidget* list = rows->parentWidget();
  for (const editing::SceneEntry& entry : entries_) rows->addWidget(makeRow(entry, list));
  rows->addStretch(1);
}

}  // namespace tellwick::editor
