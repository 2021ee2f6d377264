/*
 * Counts the dialogue of each character and shows it as ranked tiles. A document node becomes a
 * small JSON object, the export serializer turns that into blocks, and DialogueStatsNodeBlocks
 * keeps them so that a later count converts only new nodes. The joined blocks go to the statistics
 * service. The follower drives refresh(), which counts again and calls rebuild() only when the
 * result differs from stats_ or nothing has been drawn yet. A new sort order skips the count and
 * reorders stats_ in place. rebuild() makes the tiles anew but keeps the sort bar.
 */
#include "features/editor/presentation/side_panels/dialogue_stats_panel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "brava_editor/core/document_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "features/export/domain/serializers/document_to_blocks_serializer.h"

namespace tellwick::editor {

namespace {

// The cast gives null when the value is no named attribution, so a paragraph without a usable
// blockType falls through to "paragraph", as does a name such as "header4".
// dialogueStatsNodeJson() leaves blockType out of the metadata, so this result is all that remains
// of it.
QString dialogueStatsBlockType(const ParagraphNode& node) {
  const auto* named =
      dynamic_cast<const NamedTextAttribution*>(node.getMetadataValue(QStringLiteral("blockType")).asAttribution());
  if (named && (named->name() == QLatin1String("header1") || named->name() == QLatin1String("header2") ||
                named->name() == QLatin1String("header3")))
    return named->name();
  return QStringLiteral("paragraph");
}

// {"text": <text>}, built in place: the panel writes one per node after every change.
Json dialogueStatsTextObject(const SpannedText& text) {
  Json object = Json::object();
  object.get_ref<Json::object_t&>().emplace("text", text.textWithPlaceholders().toStdString());
  return object;
}


// A bar filled to a share.
class DialogueShareBar final : public QWidget {
 public:
  // paintEvent() multiplies the share by the width, so it is held to 0..1: 0.25 fills 50 of 200
  // pixels, and 1.2 is drawn as a full bar, not past the edge.
  DialogueShareBar(double share, QColor fill, QColor track, QWidget* parent)
      : QWidget(parent), share_(std::clamp(share, 0.0, 1.0)), fill_(std::move(fill)), track_(std::move(track)) {
    setFixedHeight(6);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(track_);
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    p.setBrush(fill_);
    p.drawRoundedRect(QRectF(0, 0, width() * share_, height()), 3, 3);
  }

 private:
  double share_;
  QColor fill_;
  QColor track_;
};

}  // namespace

Json dialogueStatsNodeJson(const DocumentNode& node) {
  Json out = Json::object();
  auto& fields = out.get_ref<Json::object_t&>();
  if (const auto* paragraph = dynamic_cast<const ParagraphNode*>(&node)) {
    fields.emplace("type", dialogueStatsBlockType(*paragraph).toStdString());
    fields.emplace("text", dialogueStatsTextObject(paragraph->text()));
    Json metadata = Json::object();
    for (const auto& [key, value] : paragraph->metadata()) {
      if (key == QLatin1String("blockType")) continue;
      // The tests are on the pointers, not the values, so false, 0 and an empty string are still
      // written. A value of another kind is left out.
      if (const QString* s = value.asString()) metadata[key.toStdString()] = s->toStdString();
      else if (const bool* b = value.asBool()) metadata[key.toStdString()] = *b;
      else if (const qint64* i = value.asInt()) metadata[key.toStdString()] = *i;
      else if (const double* d = value.asDouble()) metadata[key.toStdString()] = *d;
    }
    if (!metadata.empty()) fields.emplace("metadata", std::move(metadata));
  } else if (const auto* text = dynamic_cast<const TextNode*>(&node)) {
    fields.emplace("type", "paragraph");
    fields.emplace("text", dialogueStatsTextObject(text->text()));
  } else {
    fields.emplace("type", "paragraph");
    fields.emplace("text", "");
  }
  return out;
}

// Builds a fresh map from the nodes now in the document, moving over the entries that byNode_
// already has. With 500 nodes of which one was replaced, 499 entries move and one is converted.
// Entries of nodes that left the document go with the old map. The layout is no part of the key,
// so a change of layout converts nothing again.
std::vector<exporting::ExportBlock> DialogueStatsNodeBlocks::blocks(const MutableDocument& document,
                                                                    exporting::WritingLayoutType layout) {
  // A node's own blocks do not depend on the layout; only the passes over the joined list do.
  const exporting::DocumentToBlocksSerializer serializer(layout, false);
  std::unordered_map<const DocumentNode*, Entry> next;
  next.reserve(document.nodes().size());
  std::vector<exporting::ExportBlock> joined;
  joined.reserve(document.nodes().size());
  std::int64_t index = 0;
  for (const NodePtr& node : document.nodes()) {
    auto kept = byNode_.find(node.get());
    auto [at, added] = next.try_emplace(node.get());
    // This test must come before the one on kept: at a node's second place its old entry is still
    // in byNode_, but the blocks were moved out at the first, and moving again would overwrite the
    // good ones.
    if (!added) {
      // The same node twice: its blocks are already known.
    } else if (kept != byNode_.end()) {
      at->second = std::move(kept->second);
    } else {
      at->second.node = node;
      serializer.appendNodeBlocks(dialogueStatsNodeJson(*node), index, at->second.blocks);
    }
    // Copied, not moved: the entry needs its blocks for the next count, while finishBlocks() takes
    // over the joined list.
    joined.insert(joined.end(), at->second.blocks.begin(), at->second.blocks.end());
    ++index;
  }
  byNode_ = std::move(next);
  return serializer.finishBlocks(std::move(joined));
}

std::vector<editing::CharacterStats> computeDialogueStats(const MutableDocument& document,
                                                          exporting::WritingLayoutType layout,
                                                          editing::DialogueStatsSortOrder order,
                                                          DialogueStatsNodeBlocks* kept) {
  DialogueStatsNodeBlocks once;
  return editing::DialogueStatsService::compute((kept ? kept : &once)->blocks(document, layout), order);
}

// follower_ is a member and also a QObject child of the panel. Members are destroyed before the
// base class, and a destroyed QObject leaves its parent's child list, so the base does not delete
// it a second time.
DialogueStatsPanel::DialogueStatsPanel(EditorController* controller, exporting::WritingLayoutType layout,
                                       std::function<void()> onClose, QWidget* parent)
    : SidePanelFrame(kWidth, QStringLiteral("bar_chart"), std::move(onClose), parent),
      follower_([this] { refresh(); }, this),
      layout_(layout) {
  setObjectName(QStringLiteral("dialogueStatsPanel"));
  sortBar_ = new QWidget(this);
  sortBar_->setObjectName(QStringLiteral("sortBar"));
  sortBar_->setFixedHeight(37);
  content()->addWidget(sortBar_);
  body_ = new QWidget(this);
  // rebuild() casts body_'s layout to QVBoxLayout without a check, so it has to stay this type.
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  content()->addWidget(body_, 1);
  // Last, because setController() refreshes at once, and that reaches rebuild(), which uses
  // sortBar_, body_ and its layout.
  follower_.setController(controller);
}

void DialogueStatsPanel::setLayoutType(exporting::WritingLayoutType layout) {
  if (layout == layout_) return;
  layout_ = layout;
  // Going through the follower also drops a refresh that was waiting, since this one reads the
  // same document.
  follower_.refreshNow();
}

void DialogueStatsPanel::setSortOrder(editing::DialogueStatsSortOrder order) {
  if (order == order_) return;
  order_ = order;
  editing::DialogueStatsService::sort(stats_, order_);
  rebuild();
}

// Without a document the list is empty and the panel shows its empty state. shown_ lets the first
// call through even then: stats_ starts out empty too, and equality alone would leave the panel
// blank.
void DialogueStatsPanel::refresh() {
  MutableDocument* document = follower_.document();
  auto next = document ? computeDialogueStats(*document, layout_, order_, &nodeBlocks_)
                       : std::vector<editing::CharacterStats>();
  // Typing outside the dialogue changes no figure: the tiles stay.
  if (shown_ && next == stats_) return;
  stats_ = std::move(next);
  rebuild();
}

QWidget* DialogueStatsPanel::makeTile(const editing::CharacterStats& stats, int rank, QWidget* parent) {
  const ColorScheme& scheme = theme().colorScheme;
  auto* tile = new QWidget(parent);
  tile->setObjectName(QStringLiteral("characterTile"));
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(4);
  auto* top = new QHBoxLayout();
  auto* badge = new QLabel(QString::number(rank), tile);
  badge->setObjectName(QStringLiteral("rank"));
  badge->setAlignment(Qt::AlignCenter);
  badge->setFixedSize(20, 20);
  badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; font-size: 8pt; }")
                           .arg(scheme.primaryContainer.name(), scheme.onPrimaryContainer.name()));
  top->addWidget(badge);
  auto* name = new QLabel(tile);
  name->setObjectName(QStringLiteral("name"));
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  // Measured with the bold font the label really uses, since regular metrics could let a long name
  // run over. The name gets 320 - 70 = 250 pixels.
  name->setText(QFontMetrics(bold).elidedText(stats.name, Qt::ElideRight, kWidth - 70));
  top->addWidget(name, 1);
  column->addLayout(top);
  auto* shareRow = new QHBoxLayout();
  QColor track = scheme.primary;
  track.setAlphaF(0.12F);
  shareRow->addWidget(new DialogueShareBar(stats.share, scheme.primary, track, tile), 1);
  auto* share = new QLabel(QStringLiteral("%1%").arg(stats.share * 100, 0, 'f', 1), tile);
  share->setObjectName(QStringLiteral("share"));
  // Room for the widest figure in every tile, so the bars beside the labels all end at the same
  // place whether the share reads 5.0% or 100.0%.
  share->setMinimumWidth(share->fontMetrics().horizontalAdvance(QStringLiteral("100.0%")) + 4);
  share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  shareRow->addWidget(share);
  column->addLayout(shareRow);
  const auto metric = [&](QHBoxLayout* row, const QString& icon, const QString& text, const QString& objectName) {
    auto* glyph = new IconGlyph(icon, scheme.onSurfaceVariant, 12, tile);
    row->addWidget(glyph);
    auto* label = new QLabel(text, tile);
    label->setObjectName(objectName);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    row->addWidget(label);
    row->addSpacing(8);
  };
  // Two rows of two, so that the figures stay inside the panel's width.
  auto* first = new QHBoxLayout();
  first->setSpacing(3);
  metric(first, QStringLiteral("format_quote"), QStringLiteral("%1 lines").arg(stats.lines), QStringLiteral("lines"));
  metric(first, QStringLiteral("notes"), QStringLiteral("%1 words").arg(stats.words), QStringLiteral("words"));
  first->addStretch(1);
  column->addLayout(first);
  auto* second = new QHBoxLayout();
  second->setSpacing(3);
  metric(second, QStringLiteral("movie"), QStringLiteral("%1 scenes").arg(stats.scenes), QStringLiteral("scenes"));
  metric(second, QStringLiteral("speed"), QStringLiteral("%1 avg").arg(stats.average, 0, 'f', 1),
         QStringLiteral("average"));
  second->addStretch(1);
  column->addLayout(second);
  return tile;
}

void DialogueStatsPanel::rebuild() {
  shown_ = true;
  title()->setText(stats_.empty() ? QStringLiteral("Dialogue Statistics")
                                  : QStringLiteral("Dialogue Statistics (%1)").arg(stats_.size()));
  const ColorScheme& scheme = theme().colorScheme;

  // The bar is built on the first call and then kept, so a chip is not destroyed while its own
  // click is still running through setSortOrder() into here.
  if (!sortBar_->layout()) {
    auto* bar = new QVBoxLayout(sortBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    row->addWidget(new QLabel(QStringLiteral("Sort:"), sortBar_));
    for (const auto& [label, order] : {std::pair{"Words", editing::DialogueStatsSortOrder::byWordCount},
                                       std::pair{"Lines", editing::DialogueStatsSortOrder::byLineCount},
                                       std::pair{"A-Z", editing::DialogueStatsSortOrder::alphabetical}}) {
      auto* chip = new QToolButton(sortBar_);
      chip->setObjectName(QStringLiteral("sortChip"));
      chip->setText(QString::fromLatin1(label));
      chip->setProperty("order", static_cast<int>(order));
      // The init-capture gives the lambda its own copy; a structured binding cannot be captured by
      // plain name before C++20.
      connect(chip, &QToolButton::clicked, this, [this, order = order] { setSortOrder(order); });
      row->addWidget(chip);
    }
    row->addStretch(1);
    bar->addLayout(row, 1);
    bar->addWidget(makeDivider());
  }
  sortBar_->setVisible(!stats_.empty());
  const QColor chipFill = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
  const QColor chipText = scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary;
  for (auto* chip : sortBar_->findChildren<QToolButton*>(QStringLiteral("sortChip"))) {
    const bool current = chip->property("order").toInt() == static_cast<int>(order_);
    chip->setChecked(current);
    chip->setCheckable(true);
    // setChecked() has no effect on a button that is not checkable, so on a new chip it is this
    // call, after setCheckable(), that marks it.
    chip->setChecked(current);
    chip->setStyleSheet(current ? QStringLiteral("QToolButton { background: %1; color: %2; font-weight: bold; "
                                                 "border-radius: 8px; padding: 2px 10px; }")
                                      .arg(chipFill.name(), chipText.name())
                                : QStringLiteral("QToolButton { background: transparent; border-radius: 8px; "
                                                 "padding: 2px 10px; }"));
  }

  clearSidePanelLayout(body_->layout());
  auto* column = static_cast<QVBoxLayout*>(body_->layout());
  if (stats_.empty()) {
    column->addWidget(makeEmptyState(
        QStringLiteral("bar_chart"),
        QStringLiteral("No dialogue found.\nAdd character names and dialogue blocks to see statistics here.")));
    return;
  }
  QVBoxLayout* tiles = addSidePanelScrollingList(column, body_);
  QWidget* list = tiles->parentWidget();
  for (std::size_t i = 0; i < stats_.size(); ++i) {
    if (i > 0) tiles->addWidget(makeDivider(12));
    // The rank is the place in the current order, not a fixed score: sorted A-Z, the first name
    // gets 1 however few words it has.
    tiles->addWidget(makeTile(stats_[i], static_cast<int>(i) + 1, list));
  }
  tiles->addStretch(1);
}

}  // namespace tellwick::editor
