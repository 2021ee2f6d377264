#include "features/editor/presentation/view/bionic_views.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "brava_editor/core/list_item_node.h"
#include "core/widgets/form_controls.h"
#include "features/documents/domain/entities/stat_block_node.h"
#include "features/editor/presentation/view/bionic_block_cards.h"
#include "features/editor/presentation/widgets/stat_block_body.h"
#include "features/quick_insert/data/stat_blocks/stat_block_renderer.h"

namespace tellwick::editing {

namespace {

// The metadata may hold the block type as an attribution or as a plain string, so both forms are
// read. With neither, the result is an empty string, which goes to bionicBlockStyle like any other
// type.
QString bionicBlockTypeOf(const editor::ParagraphNode& node) {
  const editor::MetadataValue value = node.getMetadataValue(QStringLiteral("blockType"));
  if (const TextAttribution* attribution = value.asAttribution()) return attribution->id();
  if (const QString* text = value.asString()) return *text;
  return {};
}

// The style's opacity replaces the alpha of the theme colour, so a faded block needs no colour of
// its own. The alpha reaches the label because bionicCss writes colours with their alpha part.
BionicTextLook bionicLookForBlock(const BionicBlockStyle& style, const ThemeData& theme) {
  BionicTextLook look;
  look.size = style.fontSize;
  look.lineHeight = style.lineHeight;
  look.weight = style.weight;
  look.italic = style.italic;
  look.color = theme.colorScheme.onSurface;
  look.color.setAlphaF(static_cast<float>(style.textOpacity));
  return look;
}

// Works on its own copy of the look and applies the attributions in the set's order, so a later
// one builds on or overrides an earlier one. Ids not listed here change nothing, and so does
// "entity_ref" when highlighting is off.
BionicTextLook bionicApplyAttributions(BionicTextLook look, const AttributionSet& attributions, bool highlightEntities,
                                       const ThemeData& theme) {
  for (const AttributionPtr& attribution : attributions) {
    const QString id = attribution->id();
    if (id == QLatin1String("bold")) {
      // Relative to the block's weight: body text at 400 goes to 700, while a block already at 700
      // goes to 900 so that bold still stands out.
      look.weight = bionicBoldWeight(look.weight);
    } else if (id == QLatin1String("italics")) {
      look.italic = true;
    } else if (id == QLatin1String("underline")) {
      look.underline = true;
      // A look keeps one of the two lines when both attributions are present: the later one in the
      // set clears the earlier.
      look.strikethrough = false;
    } else if (id == QLatin1String("strikethrough")) {
      look.strikethrough = true;
      look.underline = false;
    } else if (id == QLatin1String("link")) {
      look.color = QColor(0x21, 0x96, 0xF3);
      look.underline = true;
    } else if (id == QLatin1String("entity_ref") && highlightEntities) {
      look.color = theme.colorScheme.primary;
      // A theme without a valid container colour falls back to the primary colour, so the
      // highlight still has a background.
      QColor background =
          theme.colorScheme.primaryContainer.isValid() ? theme.colorScheme.primaryContainer : theme.colorScheme.primary;
      // 77 of 255 is about 30 % opacity, which keeps the text readable even when the background
      // falls back to the same primary colour as the text.
      background.setAlpha(77);
      look.background = background;
      // Milder than bold for light text: 400 becomes 500, while 700 or more becomes 900.
      look.weight = look.weight >= 700 ? 900 : 500;
    }
  }
  return look;
}

// Size, weight and colour are written for each look; the other declarations appear only when set,
// so an invalid background or a zero spacing adds nothing. HexArgb keeps the alpha that the block
// opacity and the entity highlight rely on. The line height is left out because bionicRunsHtml
// sets it once for the whole paragraph.
QString bionicCss(const BionicTextLook& look) {
  QString css = QStringLiteral("font-size:%1px; font-weight:%2; color:%3;")
                    .arg(look.size)
                    .arg(look.weight)
                    .arg(look.color.name(QColor::HexArgb));
  if (look.italic) css += QStringLiteral(" font-style:italic;");
  if (look.underline) css += QStringLiteral(" text-decoration:underline;");
  if (look.strikethrough) css += QStringLiteral(" text-decoration:line-through;");
  if (look.background.isValid()) css += QStringLiteral(" background-color:%1;").arg(look.background.name(QColor::HexArgb));
  if (look.family) css += QStringLiteral(" font-family:'%1';").arg(*look.family);
  if (look.letterSpacing != 0) css += QStringLiteral(" letter-spacing:%1px;").arg(look.letterSpacing);
  if (look.wordSpacing != 0) css += QStringLiteral(" word-spacing:%1px;").arg(look.wordSpacing);
  return css;
}

// The label takes no text interaction, so text can't be selected and links can't be followed in
// these views. The parent owns the label.
QLabel* bionicRichLabel(const std::vector<BionicStyledRun>& runs, const BionicTextLook& base, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setText(bionicRunsHtml(runs, base));
  return label;
}

// Takes the item's plain text, so inline styles are not carried into the row: only the one look
// and the emphasis are drawn.
QWidget* bionicListRow(const editor::ListItemNode& item, const BionicTextLook& look, const QString& marker,
                       BionicReadingMode mode, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(16, 2, 0, 2);
  line->setSpacing(8);
  // The marker is a single run that skips the emphasis. Stretch 0 and top alignment keep it beside
  // the first line when the text wraps; the text label takes the remaining width with stretch 1.
  line->addWidget(bionicRichLabel({BionicStyledRun{marker, look}}, look, row), 0, Qt::AlignTop);
  line->addWidget(bionicRichLabel(bionicPlainRuns(item.text().plainText(), mode, look), look, row), 1);
  return row;
}

}  // namespace

// Turns the bold and plain parts into styled runs and joins neighbours that look the same. With a
// fraction of 0.5, "Hello" has ceil(5 × 0.5) = 3 units in bold, giving "Hel" at 700 and "lo" in
// the given look. The result holds at least one run.
std::vector<BionicStyledRun> bionicPlainRuns(const QString& text, BionicReadingMode mode, const BionicTextLook& look) {
  std::vector<BionicStyledRun> out;
  BionicTextLook bold = look;
  bold.weight = kBionicEmphasisWeight;
  for (const BionicRun& run : bionicEmphasisRuns(text, mode)) {
    // Compares whole looks, not the bold flags. When the given look already has weight 700, the
    // bold and plain looks are equal and the text collapses into one run.
    if (!out.empty() && out.back().look == (run.bold ? bold : look)) {
      out.back().text += run.text;
    } else {
      out.push_back({run.text, run.bold ? bold : look});
    }
  }
  // A text that yields no parts, such as an empty one, still gives one run that carries the look.
  if (out.empty()) out.push_back({text, look});
  return out;
}

// Walks the attribution runs in order and fills the gaps between them with unstyled segments, so
// the whole text is covered once. For 10 characters with one run from 3 to 5, the segments are
// 0–3, 3–6 and 6–10, ends exclusive. The emphasis is worked out for each segment alone, so a word
// divided by a style change gets a bold start in both parts.
std::vector<BionicStyledRun> bionicParagraphRuns(const editor::ParagraphNode& node, BionicReadingMode mode,
                                                 bool highlightEntities, const ThemeData& theme) {
  const BionicTextLook base = bionicLookForBlock(bionicBlockStyle(bionicBlockTypeOf(node)), theme);
  const SpannedText& text = node.text();
  // An empty paragraph keeps one empty run in its block look, so the result is not empty here
  // either.
  if (text.isEmpty()) return {{QString(), base}};
  std::vector<BionicStyledRun> out;
  int at = 0;
  // Takes an exclusive end, unlike the runs it is fed from. Each segment starts again from the
  // base look, so styles do not leak from one segment into the next.
  const auto addSegment = [&](int start, int end, const AttributionSet& attributions) {
    const QString part = text.plainText().mid(start, end - start);
    const BionicTextLook look = bionicApplyAttributions(base, attributions, highlightEntities, theme);
    for (BionicStyledRun& run : bionicPlainRuns(part, mode, look)) out.push_back(std::move(run));
  };
  for (const MergedSpanRun& run : text.computeAttributionRuns()) {
    // Runs hold inclusive ends; text between them carries no attribution.
    if (run.start > at) addSegment(at, run.start, {});
    // The inclusive end becomes exclusive by adding one; without it the last character of each
    // styled run would be lost.
    addSegment(run.start, run.end + 1, run.attributions);
    at = run.end + 1;
  }
  // Text after the last run, or the whole text when there are no runs, is added without
  // attributions.
  if (at < text.length()) addSegment(at, text.length(), {});
  return out;
}

// The paragraph element carries the line height as a rounded percentage, so 1.6 becomes 160%,
// together with the base look; each run then sets its own look in a span. The pre-wrap rule keeps
// repeated spaces, which plain HTML would fold into one.
QString bionicRunsHtml(const std::vector<BionicStyledRun>& runs, const BionicTextLook& base) {
  QString html = QStringLiteral("<p style=\"white-space:pre-wrap; line-height:%1%; %2\">")
                     .arg(qRound(base.lineHeight * 100))
                     .arg(bionicCss(base));
  for (const BionicStyledRun& run : runs) {
    // The text is escaped so that characters such as < and & are shown as typed and not read as
    // markup.
    html += QStringLiteral("<span style=\"%1\">%2</span>").arg(bionicCss(run.look), run.text.toHtmlEscaped());
  }
  return html + QStringLiteral("</p>");
}

// Settings that are absent or switched off give the same result. Weight and styles stay at the
// struct's defaults in both cases. Paragraph widgets do not use this look; they take their sizes
// from bionicBlockStyle.
BionicTextLook bionicListBaseLook(const std::optional<settings::DyslexiaSettings>& settings, double editorFontSize,
                                  const ThemeData& theme) {
  BionicTextLook look;
  look.color = theme.colorScheme.onSurface;
  if (settings && settings->enabled) {
    look.size = settings->fontSize;
    look.lineHeight = settings->lineHeight;
    look.family = settings::fontFamily(settings->font);
    look.letterSpacing = settings->letterSpacing;
    look.wordSpacing = settings->wordSpacing;
  } else {
    look.size = editorFontSize;
    look.lineHeight = 1.6;
  }
  return look;
}

// The runs are computed before the label's text is set from them and are kept, so runs() reports
// what is drawn.
BionicParagraphWidget::BionicParagraphWidget(const editor::ParagraphNode& node, BionicReadingMode mode,
                                             bool highlightEntities, const ThemeData& theme, QWidget* parent)
    : QLabel(parent), runs_(bionicParagraphRuns(node, mode, highlightEntities, theme)) {
  const BionicBlockStyle style = bionicBlockStyle(bionicBlockTypeOf(node));
  setObjectName(node.id());
  setTextFormat(Qt::RichText);
  setWordWrap(true);
  setTextInteractionFlags(Qt::NoTextInteraction);
  // The block's indent and spacing live in the label's margins, because the read-only view's
  // column has a spacing of 0. Two neighbours at the default 8 above and 8 below are therefore 16
  // pixels apart. Fractions are cut off by the casts.
  setContentsMargins(static_cast<int>(style.indent), static_cast<int>(style.spaceAbove), 0,
                     static_cast<int>(style.spaceBelow));
  setText(bionicRunsHtml(runs_, bionicLookForBlock(style, theme)));
}

// Lays out a header row and, below it, the optional body. The column layout is kept as a member so
// that forStatBlock can add its rows under the header.
BionicCardWidget::BionicCardWidget(const QString& icon, const QString& title, const QString& body,
                                   const ThemeData& theme, QWidget* parent)
    : QFrame(parent), title_(title) {
  setObjectName(QStringLiteral("bionicCard"));
  setStyleSheet(QStringLiteral("#bionicCard { border: 1px solid %1; border-radius: 8px; }")
                    .arg(theme.colorScheme.outlineVariant.name()));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(12, 10, 12, 10);
  column_->setSpacing(6);
  auto* header = new QHBoxLayout;
  auto* glyph = new QLabel(this);
  glyph->setPixmap(formIcon(icon, theme.colorScheme.primary, 18).pixmap(18, 18));
  header->addWidget(glyph);
  auto* name = new QLabel(title, this);
  name->setObjectName(QStringLiteral("bionicCardTitle"));
  name->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
  header->addWidget(name, 1);
  column_->addLayout(header);
  // An empty body makes no label, so a card filled in later starts with its header alone.
  if (!body.isEmpty()) {
    auto* text = new QLabel(body, this);
    text->setObjectName(QStringLiteral("bionicCardBody"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 13px;"));
    column_->addWidget(text);
  }
}

// The cast is unchecked: the caller must pass a StatBlockNode, which buildEntry tests first. The
// body is left empty in the constructor call and the rows are appended afterwards.
BionicCardWidget* BionicCardWidget::forStatBlock(const editor::DocumentNode& node, const ThemeData& theme,
                                                 QWidget* parent) {
  const auto& block = static_cast<const editor::StatBlockNode&>(node);
  auto* card = new BionicCardWidget(QStringLiteral("shield"), block.name(), {}, theme, parent);
  const auto rows = quick_insert::buildStatBlockBody(block.fields().entries(), block.system());
  for (QWidget* row : editor::statBlockBodyWidgets(rows, theme.colorScheme)) {
    // Makes the card the owner of the row, so the rows are deleted with it.
    row->setParent(card);
    card->column_->addWidget(row);
  }
  return card;
}

BionicReadOnlyView::BionicReadOnlyView(std::shared_ptr<const editor::MutableDocument> document,
                                       BionicViewInputs inputs, const ThemeData& theme, QWidget* parent)
    : QScrollArea(parent),
      document_(std::move(document)),
      inputs_(std::move(inputs)),
      theme_(theme),
      column_(new QWidget),
      layout_(new QVBoxLayout(column_)) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  layout_->setContentsMargins(24, 16, 24, 16);
  layout_->setSpacing(0);
  layout_->setAlignment(Qt::AlignTop);
  for (const editor::NodePtr& node : *document_) {
    // The preview leaves out stat blocks and custom cards. The bionicBlockCard test also protects
    // buildEntry, which uses that card without checking it again.
    const bool shown = dynamic_cast<const editor::ParagraphNode*>(node.get()) ||
                       dynamic_cast<const editor::ListItemNode*>(node.get()) ||
                       (!inputs_.preview && (dynamic_cast<const editor::StatBlockNode*>(node.get()) ||
                                             bionicBlockCard(*node).has_value()));
    if (!shown) continue;
    // A stand-in of about the node's height until it comes near the viewport.
    const auto* text = dynamic_cast<const editor::TextNode*>(node.get());
    // Text counts 24 pixels plus 24 for each full 80 characters: 200 characters give 24 + 2 × 24 =
    // 72, and 79 give 24. Nodes without text get 120. The estimate sets the scroll range and
    // decides which entries count as near the viewport.
    const int estimate = text ? 24 + text->text().length() / 80 * 24 : 120;
    auto* stand = new QWidget(column_);
    stand->setFixedHeight(estimate);
    layout_->addWidget(stand);
    entries_.push_back({node, stand, false});
  }
  // Done after the layout is in place and filled; the scroll area takes ownership of the column
  // here.
  setWidget(column_);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisible(); });
  // The first build waits for the event loop, so the caller can place and size the view after the
  // constructor returns.
  QPointer<BionicReadOnlyView> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->buildVisible();
  });
}

BionicReadOnlyView::~BionicReadOnlyView() = default;

int BionicReadOnlyView::builtCount() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.built; }));
}

QWidget* BionicReadOnlyView::entryWidget(int index) const {
  return index >= 0 && index < entryCount() ? entries_[static_cast<std::size_t>(index)].widget : nullptr;
}

QString BionicReadOnlyView::entryNodeId(int index) const {
  return index >= 0 && index < entryCount() ? entries_[static_cast<std::size_t>(index)].node->id() : QString();
}

// The base class goes first so that the content width and scroll range fit the new size before
// positions are measured.
void BionicReadOnlyView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  buildVisible();
}

// Accepts just the kinds of node that the constructor let in. The new widget is a child of
// column_, and buildVisible puts it into the layout.
QWidget* BionicReadOnlyView::buildEntry(const editor::DocumentNode& node) {
  if (const auto* paragraph = dynamic_cast<const editor::ParagraphNode*>(&node)) {
    return new BionicParagraphWidget(*paragraph, inputs_.mode, inputs_.highlightEntities, theme_, column_);
  }
  if (const auto* item = dynamic_cast<const editor::ListItemNode*>(&node)) {
    if (inputs_.preview) {
      // The preview uses the default look of 16 pixels at line height 1.6 with the theme's text
      // colour; the reading settings and editor size do not affect its list items.
      BionicTextLook look;
      look.color = theme_.colorScheme.onSurface;
      const QString marker = item->type() == editor::ListItemType::ordered ? QStringLiteral("\u2014") : QStringLiteral("\u2022");
      return bionicListRow(*item, look, marker, inputs_.mode, column_);
    }
    return bionicListRow(*item, bionicListBaseLook(inputs_.dyslexia, inputs_.editorFontSize, theme_),
                         QStringLiteral("\u2022"), inputs_.mode, column_);
  }
  if (dynamic_cast<const editor::StatBlockNode*>(&node)) return BionicCardWidget::forStatBlock(node, theme_, column_);
  // Reached only by nodes that had a card when the entries were collected, so the optional is used
  // without a test.
  const std::optional<BionicCardContent> card = bionicBlockCard(node);
  return new BionicCardWidget(card->icon, card->title, card->body, theme_, column_);
}

// Can be called repeatedly: built entries are skipped and stay built when scrolled away. With the
// scroll bar at 1000 and a viewport of 600, the band runs from 400 to 2200, and an entry that
// touches it is built.
void BionicReadOnlyView::buildVisible() {
  column_->layout()->activate();
  const int top = verticalScrollBar()->value();
  const int height = std::max(viewport()->height(), 1);
  // One viewport of reserve above and below.
  const int from = top - height;
  const int to = top + 2 * height;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    if (entry.built) continue;
    const QRect place = entry.widget->geometry();
    if (place.bottom() < from || place.top() > to) continue;
    QWidget* built = buildEntry(*entry.node);
    built->setObjectName(entry.node->id());
    delete layout_->replaceWidget(entry.widget, built);
    entry.widget->deleteLater();
    entry.widget = built;
    entry.built = true;
  }
}

// Builds a header with a close button above a read-only view in preview mode. The inputs come by
// value, so changing them here leaves the caller's copy alone.
BionicPreviewOverlay::BionicPreviewOverlay(std::shared_ptr<const editor::MutableDocument> document,
                                           BionicViewInputs inputs, const ThemeData& theme,
                                           std::function<void()> close, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("bionicPreview"));
  QColor background = theme.scaffoldBackgroundColor;
  if (inputs.dyslexia) {
    // Without a tint colour the theme's scaffold colour stays. This must be read before the inputs
    // are moved into the view below.
    if (const auto tint = settings::tintColor(inputs.dyslexia->tintedBackground)) background = QColor::fromRgba(*tint);
  }
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, background);
  setPalette(colours);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(16, 8, 8, 8);
  auto* glyph = new QLabel(this);
  glyph->setPixmap(formIcon(QStringLiteral("auto_fix_high"), theme.colorScheme.onSurface, 20).pixmap(20, 20));
  header->addWidget(glyph);
  auto* title = new QLabel(tr("Bionic Reading Preview"), this);
  title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500;"));
  header->addWidget(title, 1);
  auto* closeButton = new QToolButton(this);
  closeButton->setIcon(formIcon(QStringLiteral("close"), theme.colorScheme.onSurface, 20));
  closeButton->setToolTip(tr("Close preview"));
  closeButton->setAccessibleName(tr("Close preview"));
  // The overlay does not hide or delete itself; the button only runs the callback, and an empty
  // callback does nothing.
  connect(closeButton, &QToolButton::clicked, this, [close = std::move(close)] {
    if (close) close();
  });
  header->addWidget(closeButton);
  close_ = closeButton;
  column->addLayout(header);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  inputs.preview = true;
  content_ = new BionicReadOnlyView(std::move(document), std::move(inputs), theme, this);
  // The viewport and the column stop painting their own background so the overlay's colour shows
  // through. This has to follow the view's construction, because setWidget turns the column's
  // background filling on.
  content_->viewport()->setAutoFillBackground(false);
  content_->widget()->setAutoFillBackground(false);
  column->addWidget(content_, 1);
}

}  // namespace tellwick::editing
