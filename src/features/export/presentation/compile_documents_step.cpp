/*
 * Builds a list of tick-box rows for choosing what goes into a compile and keeps it in step with
 * the settings. The settings held here are a copy: a click on a tile, a chip or a button works out
 * a new selection or new settings for a callback, and the copy changes when the owner passes
 * settings to setSettings. That method compares old with new and runs the filter pass, the
 * selection pass, both or neither. Tiles and visibility flags are matched to documents by
 * position, so the constructor and the filter pass must walk the documents in the same order.
 */
#include "features/export/presentation/compile_documents_step.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::exporting {

namespace {

constexpr int kTileHeight = 56;
// Pixels per tree level, added to the fixed left margin of 16: a document at depth 2 starts at 16
// + 32 = 48.
constexpr int kDepthIndent = 16;

// Splits an icon name into the bare name and a flag for the outlined style: "person_outlined"
// gives "person" with the flag true, "person" comes back unchanged with it false. The flag is
// written on every call, so the caller need not preset it.
QString docsStepKindIconName(std::string_view name, bool* outlined) {
  QString icon = QString::fromLatin1(name.data(), static_cast<int>(name.size()));
  *outlined = icon.endsWith(QLatin1String("_outlined"));
  // 9 is the length of "_outlined"; the two must change together.
  if (*outlined) icon.chop(9);
  return icon;
}

QString docsStepChipText(const QString& kind, const QString& value) { return kind + QStringLiteral(": ") + value; }

QPushButton* docsStepTextButton(const QString& text, const QString& accessible, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setFlat(true);
  button->setAccessibleName(accessible);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

// A compendium kind wins over the document type, so an entry gets its kind's label and icon
// whatever type it is stored under.
CompileDocumentKind compileDocumentKind(const CompileDocumentFacts& facts) {
  if (facts.compendiumKind) {
    CompileDocumentKind kind;
    kind.label = QString::fromUtf8(ttrpg::compendiumTypeLabel(*facts.compendiumKind).data());
    kind.icon = docsStepKindIconName(ttrpg::compendiumTypeIcon(*facts.compendiumKind), &kind.outlined);
    return kind;
  }
  using binder::DocumentType;
  switch (facts.type) {
    case DocumentType::chapter: return {"Chapter", "description"};
    case DocumentType::scene: return {"Scene", "movie"};
    case DocumentType::beat: return {"Beat", "flag"};
    case DocumentType::note: return {"Note", "note"};
    case DocumentType::character: return {"Character", "person"};
    case DocumentType::location: return {"Location", "place"};
    case DocumentType::folder: return {"Folder", "folder"};
    case DocumentType::research: return {"Research", "science"};
    case DocumentType::organization: return {"Organization", "account_balance"};
  }
  // Reached only by a value outside the cases above, which is then shown as a chapter. The switch
  // has no default, so a compiler can warn when a new type is left out.
  return {"Chapter", "description"};
}

// ---- CompileDocumentTile ----

CompileDocumentTile::CompileDocumentTile(const CompileDocumentFacts& facts, QWidget* parent)
    : QAbstractButton(parent), id_(facts.id), title_(facts.title), indent_(static_cast<int>(facts.depth) * kDepthIndent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  const CompileDocumentKind kind = compileDocumentKind(facts);
  icon_ = kind.icon;
  iconOutlined_ = kind.outlined;
  // Put together once from the facts, for example "1200 words • Scene", with the section label as
  // a third part when there is one. The tile has no setter for it, so changed facts need a new
  // tile.
  subtitle_ = QStringLiteral("%1 words \u2022 %2").arg(facts.wordCount).arg(kind.label);
  if (facts.sectionType) subtitle_ += QStringLiteral(" \u2022 ") + QString::fromStdString(binder::sectionTypeLabel(*facts.sectionType));
  // The badge stays empty for a document that goes into both kinds of output, and the empty string
  // is what paintEvent tests before it draws a badge or reserves room for one.
  if (facts.formatInclusion == binder::FormatInclusion::printOnly) badge_ = QStringLiteral("Print");
  if (facts.formatInclusion == binder::FormatInclusion::ebookOnly) badge_ = QStringLiteral("Ebook");
  setText(title_);
  setAccessibleName(title_);
  // Screen readers can't see painted text, so the badge and the subtitle are repeated here, as in
  // "Print, 1200 words • Scene".
  setAccessibleDescription(badge_.isEmpty() ? subtitle_ : badge_ + QStringLiteral(", ") + subtitle_);
}

QSize CompileDocumentTile::sizeHint() const { return {320, kTileHeight}; }

// Draws the row from left to right with x as a running cursor. At depth 1 x starts at 32, which
// puts the tick box at 33, the icon at 68 and the text at 108. The theme is read on each paint, so
// the next repaint picks up a changed one.
void CompileDocumentTile::paintEvent(QPaintEvent*) {
  const ThemeData theme = currentAppTheme();
  const ColorScheme& scheme = theme.colorScheme;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (hasFocus() || underMouse()) {
    QColor wash = scheme.onSurface;
    // Focus gets the stronger wash, and it wins when the row is both focused and under the mouse.
    wash.setAlphaF(hasFocus() ? 0.10 : 0.05);
    painter.fillRect(rect(), wash);
  }
  int x = 16 + indent_;
  const int mid = height() / 2;
  // The tick box.
  const QRectF box(x + 1, mid - 9, 18, 18);
  if (isChecked()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.primary);
    painter.drawRoundedRect(box, 2, 2);
    QPen tick(scheme.onPrimary, 2);
    painter.setPen(tick);
    painter.drawPolyline(QPolygonF({box.topLeft() + QPointF(4, 9), box.topLeft() + QPointF(7.5, 12.5),
                                    box.topLeft() + QPointF(14, 5.5)}));
  } else {
    painter.setPen(QPen(scheme.onSurfaceVariant, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so insetting by 1 keeps the outline inside the
    // same 18 by 18 box that the ticked state fills.
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
  }
  x += 36;
  painter.setPen(scheme.onSurfaceVariant);
  fonts::paintIcon(painter, QRectF(x, mid - 12, 24, 24), icon_, iconOutlined_);
  x += 40;

  QFont titleFont = toFont(theme.textTheme.bodyLarge);
  QFont smallFont = toFont(theme.textTheme.bodySmall);
  const QFontMetrics titleMetrics(titleFont);
  const int right = width() - 16;
  // Places the bottom of the title at mid + 2, exactly where the subtitle's rectangle starts, so
  // the two lines meet without overlapping for any title font height.
  const int titleTop = mid - titleMetrics.height() + 2;
  painter.setFont(titleFont);
  painter.setPen(scheme.onSurface);
  const int badgeRoom = badge_.isEmpty() ? 0 : 60;
  // The room kept for the badge only shortens the title; it doesn't fix the badge's place. The
  // lower bound of 0 covers a tile too narrow for its indent, where the difference turns negative.
  const QString title = titleMetrics.elidedText(title_, Qt::ElideRight, std::max(0, right - x - badgeRoom));
  painter.drawText(QRect(x, titleTop, right - x, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
  if (!badge_.isEmpty()) {
    QFont badgeFont = titleFont;
    badgeFont.setPixelSize(0);
    badgeFont.setPointSizeF(10);
    const QFontMetrics badgeMetrics(badgeFont);
    // Measured on the elided title, so the badge follows the text that is actually visible, 6
    // pixels behind it.
    const int bx = x + titleMetrics.horizontalAdvance(title) + 6;
    const QRectF badgeRect(bx, titleTop + (titleMetrics.height() - badgeMetrics.height() - 4) / 2.0,
                           badgeMetrics.horizontalAdvance(badge_) + 12, badgeMetrics.height() + 4);
    QColor border = scheme.outline;
    border.setAlphaF(0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(badgeRect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    QColor text = scheme.onSurface;
    text.setAlphaF(0.6);
    painter.setPen(text);
    painter.setFont(badgeFont);
    painter.drawText(badgeRect, Qt::AlignCenter, badge_);
  }
  painter.setFont(smallFont);
  painter.setPen(scheme.onSurfaceVariant);
  const QFontMetrics smallMetrics(smallFont);
  painter.drawText(QRect(x, mid + 2, right - x, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   smallMetrics.elidedText(subtitle_, Qt::ElideRight, std::max(0, right - x)));
}

// ---- CompileDocumentsStep ----

CompileDocumentsStep::CompileDocumentsStep(std::vector<CompileDocumentFacts> documents, const CompileSettings& settings,
                                           CompileDocumentsStepCallbacks callbacks, QWidget* parent)
    : QWidget(parent), settings_(settings), callbacks_(std::move(callbacks)) {
  // Items that can't be compiled are dropped here and get no tile, and the "of N documents" counts
  // leave them out too. The vector came in by value, so its elements can be moved.
  for (auto& d : documents) {
    if (d.compilable) documents_.push_back(std::move(d));
  }
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->setAlignment(Qt::AlignTop);

  auto* header = new QHBoxLayout;
  header->addWidget(styledLabel(QStringLiteral("Select documents to include"), theme.textTheme.titleMedium, this, true));
  header->addStretch(1);
  selectAll_ = docsStepTextButton(QStringLiteral("Select all"), {}, this);
  clearAll_ = docsStepTextButton(QStringLiteral("Clear all"), QStringLiteral("Clear selection"), this);
  header->addWidget(selectAll_);
  header->addWidget(clearAll_);
  column->addLayout(header);
  connect(selectAll_, &QPushButton::clicked, this, [this] {
    // Replaces the selection instead of adding to it: ticked documents that the filters hide are
    // not among the visible ids and so drop out.
    if (callbacks_.update) callbacks_.update(settings_.copyWith({.includedDocumentIds = DocumentIdSet(visibleIds())}));
  });
  connect(clearAll_, &QPushButton::clicked, this, [this] {
    // Empties the whole selection, including documents hidden by a filter.
    if (callbacks_.update) callbacks_.update(settings_.copyWith({.includedDocumentIds = DocumentIdSet()}));
  });

  filterBox_ = new QWidget(this);
  auto* filterColumn = new QVBoxLayout(filterBox_);
  filterColumn->setContentsMargins(0, 4, 0, 0);
  filterColumn->setSpacing(4);
  auto* chipsHost = new QWidget(filterBox_);
  filterChips_ = new FlowLayout(chipsHost, 8, 8);
  filterColumn->addWidget(chipsHost);
  TextStyle small = theme.textTheme.bodySmall;
  small.color = theme.colorScheme.onSurfaceVariant;
  showing_ = styledLabel({}, small, filterBox_);
  filterColumn->addWidget(showing_);
  column->addWidget(filterBox_);
  column->addSpacing(8);

  auto* ordinary = new QWidget(this);
  auto* ordinaryColumn = new QVBoxLayout(ordinary);
  ordinaryColumn->setContentsMargins(0, 0, 0, 0);
  ordinaryColumn->setSpacing(0);
  compendium_ = new QWidget(this);
  auto* compendiumColumn = new QVBoxLayout(compendium_);
  compendiumColumn->setContentsMargins(0, 8, 0, 0);
  compendiumColumn->setSpacing(0);
  compendiumHeader_ = new QPushButton(compendium_);
  // The member is declared as the more general QAbstractButton, which has no setFlat.
  static_cast<QPushButton*>(compendiumHeader_)->setFlat(true);
  compendiumHeader_->setCursor(Qt::PointingHandCursor);
  compendiumHeader_->setStyleSheet(QStringLiteral("QPushButton{text-align:left;font-weight:bold;padding:8px 4px;"
                                                  "border-radius:8px;}"));
  compendiumColumn->addWidget(compendiumHeader_);
  TextStyle note = theme.textTheme.bodySmall;
  compendiumNote_ = styledLabel(QStringLiteral("Metadata-only. Included automatically in YMRA export."), note, compendium_,
                                false, 0.6);
  compendiumNote_->setContentsMargins(28, 0, 0, 0);
  compendiumColumn->addWidget(compendiumNote_);
  compendiumTiles_ = new QWidget(compendium_);
  auto* entryColumn = new QVBoxLayout(compendiumTiles_);
  entryColumn->setContentsMargins(0, 0, 0, 0);
  entryColumn->setSpacing(0);
  compendiumColumn->addWidget(compendiumTiles_);
  connect(compendiumHeader_, &QAbstractButton::clicked, this, &CompileDocumentsStep::toggleCompendium);

  // Ordinary documents first, compendium entries after them, each in list order.
  for (int pass = 0; pass < 2; ++pass) {
    // With the list chapter A, entry B, chapter C the first pass makes tiles A and C and the
    // second makes B, so tiles_ holds A, C, B. applyFilters counts through the same two passes to
    // find each document's tile; changing one loop without the other would hide the wrong rows.
    for (const auto& d : documents_) {
      if (d.compendiumKind.has_value() != (pass == 1)) continue;
      auto* tile = new CompileDocumentTile(d, pass == 0 ? ordinary : compendiumTiles_);
      (pass == 0 ? ordinaryColumn : entryColumn)->addWidget(tile);
      tiles_.push_back(tile);
      // clicked comes from user action and not from setChecked, so re-ticking in applySelection
      // can't lead back here. By now the tile has already flipped, and checked is its new state.
      connect(tile, &QAbstractButton::clicked, this, [this, tile](bool checked) {
        // Starts from the stored selection and not from the tiles, so ids hidden by a filter stay
        // selected. A newly ticked id goes to the end of the order.
        QStringList ids = settings_.includedDocumentIds.inOrder();
        if (checked) {
          ids.append(tile->documentId());
        } else {
          ids.removeAll(tile->documentId());
        }
        if (callbacks_.selectionToggled) callbacks_.selectionToggled(DocumentIdSet(ids));
      });
    }
  }
  column->addWidget(ordinary);
  column->addWidget(compendium_);
  column->addSpacing(8);

  wordBox_ = new QWidget(this);
  wordBox_->setObjectName(QStringLiteral("wordCountBox"));
  wordBox_->setAttribute(Qt::WA_StyledBackground);
  // The selector names this one widget, so the background and rounding don't spread to the labels
  // inside it.
  wordBox_->setStyleSheet(QStringLiteral("#wordCountBox{background:%1;border-radius:8px;}")
                              .arg(theme.colorScheme.surfaceContainerHighest.name()));
  auto* wordRow = new QHBoxLayout(wordBox_);
  wordRow->setContentsMargins(12, 12, 12, 12);
  wordRow->addWidget(styledLabel(QStringLiteral("Total word count:"), theme.textTheme.bodyMedium, wordBox_));
  wordRow->addStretch(1);
  wordTotal_ = styledLabel({}, theme.textTheme.bodyMedium, wordBox_, true);
  wordRow->addWidget(wordTotal_);
  column->addWidget(wordBox_);

  // Must come before setSettings, whose filter pass writes visible_[i] by index and doesn't grow
  // the vector.
  visible_.assign(tiles_.size(), true);
  // settings_ already equals settings here, so a plain comparison would find nothing to do;
  // firstSet_ forces both passes to run this once and fill the labels, ticks and totals.
  setSettings(settings);
}

// Null for an unknown id, which includes documents dropped in the constructor.
CompileDocumentTile* CompileDocumentsStep::tile(const QString& id) const {
  for (auto* t : tiles_) {
    if (t->documentId() == id) return t;
  }
  return nullptr;
}

QStringList CompileDocumentsStep::visibleIds() const {
  QStringList ids;
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    // Goes by the filter result and not by QWidget::isVisible, which is false for children of a
    // hidden parent. Entries in a collapsed compendium section therefore still count, and "Select
    // all" ticks them.
    if (visible_[i]) ids << tiles_[i]->documentId();
  }
  return ids;
}

std::vector<QAbstractButton*> CompileDocumentsStep::filterChips() const {
  std::vector<QAbstractButton*> out;
  for (int i = 0; i < filterChips_->count(); ++i) {
    if (auto* b = qobject_cast<QAbstractButton*>(filterChips_->itemAt(i)->widget())) out.push_back(b);
  }
  return out;
}

// Both comparisons have to be made before settings_ is overwritten, and both passes have to run
// after it, because they read the stored copy. The copy is replaced even when neither pass runs,
// since the callbacks build their new settings from it.
void CompileDocumentsStep::setSettings(const CompileSettings& settings) {
  const bool selectionChanged = firstSet_ || !(settings.includedDocumentIds == settings_.includedDocumentIds);
  const bool filtersChanged =
      firstSet_ || settings.statusFilter != settings_.statusFilter || settings.labelFilter != settings_.labelFilter;
  firstSet_ = false;
  settings_ = settings;
  if (filtersChanged) applyFilters();
  if (selectionChanged) applySelection();
}

void CompileDocumentsStep::applyFilters() {
  const bool active = hasActiveFilters(settings_);
  int shown = 0;
  int entries = 0;
  std::size_t i = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& d : documents_) {
      if (d.compendiumKind.has_value() != (pass == 1)) continue;
      // Without an active filter each document passes and passesCompileFilters isn't asked.
      const bool passes = !active || passesCompileFilters(d, settings_);
      visible_[i] = passes;
      tiles_[i]->setVisible(passes);
      if (passes) {
        ++shown;
        if (pass == 1) ++entries;
      }
      // Advances once per document over both passes together and isn't reset between them, so it
      // stays the index into tiles_ and visible_.
      ++i;
    }
  }
  filterBox_->setVisible(active);
  rebuildFilterChips();
  showing_->setText(QStringLiteral("Showing %1 of %2 documents").arg(shown).arg(documents_.size()));
  selectAll_->setAccessibleName(QStringLiteral("Select all %1 visible documents").arg(shown));
  // The whole section goes away when no entry passes the filters, header included.
  compendium_->setVisible(entries > 0);
  compendiumHeader_->setText(QStringLiteral("Compendium Entities (%1)").arg(entries));
  const ThemeData theme = currentAppTheme();
  compendiumHeader_->setIcon(formIcon(compendiumExpanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                      theme.colorScheme.onSurface, 20));
  // The note stands in for the entries: it shows while the section is collapsed, the tiles while
  // it is expanded.
  compendiumNote_->setVisible(!compendiumExpanded_);
  compendiumTiles_->setVisible(compendiumExpanded_);
}

void CompileDocumentsStep::rebuildFilterChips() {
  while (QLayoutItem* item = filterChips_->takeAt(0)) {
    // A chip's own click can lead here through the update callback and setSettings. Deleting at
    // once would destroy the button while it is still sending its signal, so deletion waits for
    // the event loop. The layout item is a separate object that takeAt hands to the caller, and it
    // can go immediately.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (!hasActiveFilters(settings_)) return;
  const ThemeData theme = currentAppTheme();
  auto addChip = [&](const QString& kind, const QString& value, bool status) {
    auto* chip = new QPushButton(docsStepChipText(kind, value), filterChips_->parentWidget());
    chip->setAccessibleName(QStringLiteral("Remove filter ") + docsStepChipText(kind, value));
    chip->setToolTip(QStringLiteral("Remove filter"));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setLayoutDirection(Qt::RightToLeft);  // the remove mark after the text
    chip->setIcon(formIcon(QStringLiteral("close"), theme.colorScheme.onSurfaceVariant, 18));
    chip->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:8px;padding:4px 8px;}")
                            .arg(theme.colorScheme.outline.name()));
    filterChips_->addWidget(chip);
    // The value and the flag are captured by copy because the handler outlives this loop and the
    // list it walks. The flag says which of the two lists loses the value, so a status and a label
    // with the same text don't remove each other.
    connect(chip, &QPushButton::clicked, this, [this, value, status] {
      QStringList statuses = settings_.statusFilter;
      QStringList labels = settings_.labelFilter;
      (status ? statuses : labels).removeAll(value);
      if (callbacks_.update) callbacks_.update(settings_.copyWith({.statusFilter = statuses, .labelFilter = labels}));
    });
  };
  for (const QString& value : settings_.statusFilter) addChip(QStringLiteral("Status"), value, true);
  for (const QString& value : settings_.labelFilter) addChip(QStringLiteral("Label"), value, false);
}

void CompileDocumentsStep::applySelection() {
  for (auto* tile : tiles_) {
    // setChecked would emit toggled for each tile that changes; the blocker keeps a programmatic
    // change silent. It lasts for one turn of the loop.
    const QSignalBlocker quiet(tile);
    tile->setChecked(settings_.includedDocumentIds.contains(tile->documentId()));
  }
  const std::int64_t total = selectedWordCount(documents_, settings_);
  wordTotal_->setText(QStringLiteral("%1 words").arg(total));
  wordBox_->setAccessibleName(QStringLiteral("Total word count: %1 words").arg(total));
  setAccessibleName(QStringLiteral("Document selection. %1 of %2 documents selected.")
                        .arg(settings_.includedDocumentIds.size())
                        .arg(documents_.size()));
}

void CompileDocumentsStep::toggleCompendium() {
  compendiumExpanded_ = !compendiumExpanded_;
  // The filter pass also sets the arrow, the note and the visibility of the entry tiles, so
  // running it again shows the new state. The selection isn't touched.
  applyFilters();
}

}  // namespace tellwick::exporting
