/*
 * Builds and paints the card shared by the block kinds of the editor. The BlockCard constructor
 * lays out the header and, unless collapsed, an empty body; the caller then fills it with addPart
 * and ends with finish, which removes a body that stayed empty. The header paints nothing itself:
 * it holds its background and rule, and BlockCard::paintEvent draws them clipped to the frame.
 * Icons, titles, badges and texts let mouse events through, so clicks land on the buttons or the
 * header. The free functions at the end make body parts, which have no owner until they are added
 * somewhere.
 */
#include "features/editor/presentation/widgets/block_card.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "platform/fonts/icon_font.h"
#include "platform/json/json.h"

namespace tellwick::editor {

namespace {

QFont blockCardFont(int pixelSize, int weight, bool italic, double letterSpacing = 0) {
  QFont font;
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(italic);
  // Zero keeps the font's own spacing; other values are extra pixels between letters.
  if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

// Starts from the widget's current palette, so its other roles stay. BlockCardTitle::paintEvent
// reads WindowText back from here.
void blockCardSetColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  widget->setPalette(palette);
}

}  // namespace

// The old alpha is replaced, not scaled: a half transparent colour at 50 still ends at alpha 0.5.
// Percentages outside the range are clamped, so 140 gives an opaque colour.
QColor cardOpacity(QColor color, double percent) {
  color.setAlphaF(std::clamp(percent / 100.0, 0.0, 1.0));
  return color;
}

// Only success or failure survives: a failed parse becomes nullopt and its reason is dropped.
std::optional<Json> cardParseJson(const QString& text) {
  auto parsed = parseJson(text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// A string comes back without the quotes that dumping it would add. Null and an empty string both
// give an empty result, so a caller that must tell them apart has to look at the value first.
QString cardJsonText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return dumpJsonString(value);
}

ColorScheme activeCardColorScheme() { return currentAppTheme().colorScheme.resolved(); }

BlockCardIcon::BlockCardIcon(QString name, QColor color, int size, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), color_(std::move(color)), size_(size) {
  setFixedSize(size, size);
  // Clicks on the icon reach the header below, so a double click there still opens the edit.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BlockCardIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(color_);
  fonts::paintIcon(painter, QRectF(rect()), name_, true);
}

BlockCardButton::BlockCardButton(QString icon, QColor color, int size, std::function<void()> onPress, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), color_(std::move(color)), size_(size), onPress_(std::move(onPress)) {
  setFixedSize(size, size);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

// Public, so it can run without a mouse event; that is why it checks the enabled state itself. An
// empty callback makes the press do nothing.
void BlockCardButton::press() {
  if (isEnabled() && onPress_) onPress_();
}

void BlockCardButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The hover disc is a 12 % tint of the icon's own colour; a disabled button gets no disc and a
  // paler icon instead.
  if (hovered_ && isEnabled()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(cardOpacity(color_, 12));
    painter.drawEllipse(QRectF(rect()));
  }
  painter.setPen(isEnabled() ? color_ : cardOpacity(color_, 38));
  // The inset grows with the button: at 28 px it is 5.04 px a side, which leaves about 18 px for
  // the icon; at 24 px it is 4.32 px.
  const double inset = size_ * 0.18;
  fonts::paintIcon(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), icon_, icon_ != QLatin1String("chevron_right") && icon_ != QLatin1String("expand_more"));
}

// Accepting the press keeps it from the header and makes this button receive the matching release,
// even when the pointer has moved away.
void BlockCardButton::mousePressEvent(QMouseEvent* event) { event->accept(); }

// The action runs on release and only inside the button, so dragging off before letting go cancels
// it.
void BlockCardButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (rect().contains(event->position().toPoint())) press();
}

// A double click on a button is two presses, not an edit of the block.
void BlockCardButton::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void BlockCardButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void BlockCardButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

BlockCardTitle::BlockCardTitle(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  // Ignored lets the layout give the title less than its full width; the ellipsis then takes care
  // of the rest.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Zero width keeps a long title from forcing a minimum width on the whole card.
QSize BlockCardTitle::minimumSizeHint() const { return QSize(0, fontMetrics().height()); }

// The 2 px beyond the measured text are slack, so a title at its hinted width is not elided.
QSize BlockCardTitle::sizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height());
}

// Depends on the width at the time of the call, so the result changes after a resize while text()
// stays whole.
QString BlockCardTitle::shownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, width()); }

// Replaces QLabel's own painting, which would clip a long text instead of ending it with an
// ellipsis.
void BlockCardTitle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

BlockCardBadgeLabel::BlockCardBadgeLabel(const BlockCardBadge& badge, QWidget* parent)
    : QLabel(badge.text, parent), badge_(badge) {
  setTextFormat(Qt::PlainText);
  setFont(blockCardFont(11, badge.bold ? 700 : 600, false, badge.letterSpaced ? 0.6 : 0));
  blockCardSetColor(this, badge.foreground);
  setAlignment(Qt::AlignCenter);
  // A badge keeps its size when the header gets narrow; the title gives way instead.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Leaves 7 px left and right and 2 px above and below the text. It measures with the current font,
// so a font set after construction, as in cardChip, still gets a fitting size.
QSize BlockCardBadgeLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  return QSize(metrics.horizontalAdvance(text()) + 14, metrics.height() + 4);
}

void BlockCardBadgeLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(badge_.background);
  // Half the height makes the ends full half circles: a badge 20 px high gets a radius of 10.
  const double radius = badge_.pill ? height() / 2.0 : 4;
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
  painter.setPen(badge_.foreground);
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, text());
}

BlockCardHeader::BlockCardHeader(QColor background, std::optional<QColor> rule, EditBlockCallback onEdit,
                                 QString nodeId, QWidget* parent)
    : QWidget(parent),
      background_(std::move(background)),
      rule_(std::move(rule)),
      onEdit_(std::move(onEdit)),
      nodeId_(std::move(nodeId)) {}

void BlockCardHeader::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!onEdit_) {
    // Without a callback the event is left to the parent widgets, as if the header were not there.
    event->ignore();
    return;
  }
  event->accept();
  onEdit_(nodeId_, this);
}

// The optional style colours are settled against the scheme here, so painting needs no further
// lookup. When the card is collapsed, bodyBox_ and body_ stay null, and addPart, finish and
// hasBody rely on that.
BlockCard::BlockCard(const ColorScheme& scheme, const BlockCardStyle& style, const BlockCardInputs& inputs,
                     QWidget* parent)
    : QWidget(parent),
      scheme_(scheme),
      background_(style.background.value_or(scheme.surfaceContainerLow)),
      outline_(style.outline.value_or(scheme.outlineVariant)),
      stripe_(style.stripe),
      radius_(style.compact ? 6 : 10) {
  setObjectName(QStringLiteral("blockCard"));
  setFocusPolicy(Qt::NoFocus);
  auto* outer = new QVBoxLayout(this);
  // Spaced from the blocks above and below; the stripe takes the left edge.
  const int stripe = stripe_ ? (style.compact ? 3 : 4) : 0;
  // These margins also define the painted frame: paintEvent reads them back to place the outline
  // and the stripe. The 1 px is room for the outline, the rest of the top and bottom is the gap
  // outside it. A regular card with a stripe gets 5, 9, 1, 9.
  outer->setContentsMargins(1 + stripe, (style.compact ? 4 : 8) + 1, 1, (style.compact ? 4 : 8) + 1);
  outer->setSpacing(0);

  const QColor headerBackground =
      style.lightHeader ? QColor(Qt::transparent)
                        : style.headerBackground.value_or(cardOpacity(scheme.surfaceContainerHighest, 50));
  std::optional<QColor> rule;
  // The rule separates the header from a body, so a collapsed card starts without one. An expanded
  // card can still lose it in finish().
  if (!style.lightHeader && !inputs.collapsed) rule = style.headerRule.value_or(scheme.outlineVariant);
  header_ = new BlockCardHeader(headerBackground, rule, inputs.onEdit, inputs.nodeId, this);
  header_->setObjectName(QStringLiteral("cardHeader"));
  auto* row = new QHBoxLayout(header_);
  const int iconSize = style.compact ? 16 : 20;
  const int buttonSize = style.compact ? 24 : 28;
  // With a rule the bottom margin is 1 px larger, because the rule is painted in the header's last
  // pixel row and must not touch the content: 7 instead of 6 on a regular card.
  row->setContentsMargins(style.compact ? 8 : 12, style.compact ? 2 : 6, style.compact ? 4 : 6,
                          (style.compact ? 2 : 6) + (rule ? 1 : 0));
  row->setSpacing(style.compact ? 6 : 8);
  auto* icon = new BlockCardIcon(style.icon, style.iconColor, iconSize, header_);
  icon->setObjectName(QStringLiteral("cardIcon"));
  row->addWidget(icon);
  auto* title = new BlockCardTitle(style.title, header_);
  title->setObjectName(QStringLiteral("cardTitle"));
  title->setFont(blockCardFont(style.compact ? 13 : 15, style.compact ? 600 : 700, false));
  blockCardSetColor(title, scheme.onSurface);
  // As the only stretching item, the title takes the width left over and pushes badges and buttons
  // to the right.
  row->addWidget(title, 1);
  for (const BlockCardBadge& badge : style.badges) {
    auto* label = new BlockCardBadgeLabel(badge, header_);
    label->setObjectName(QStringLiteral("cardBadge"));
    row->addWidget(label);
  }
  if (inputs.onEdit) {
    // The callback and id are copied because `inputs` is only a reference and the button outlives
    // this call. The header pointer stays valid for the lambda, since the header is the button's
    // parent.
    const EditBlockCallback edit = inputs.onEdit;
    const QString id = inputs.nodeId;
    BlockCardHeader* context = header_;
    auto* button = new BlockCardButton(QStringLiteral("edit"), scheme.onSurfaceVariant, buttonSize,
                                       [edit, id, context] { edit(id, context); }, header_);
    button->setObjectName(QStringLiteral("editButton"));
    button->setToolTip(QStringLiteral("Edit"));
    row->addWidget(button);
  }
  // The expand tooltip doubles as the switch: a style without one gives a card with no collapse
  // button. With a tooltip but no callback the button is shown disabled.
  if (!style.expandTooltip.isEmpty()) {
    const ToggleCollapseCallback toggle = inputs.onToggleCollapse;
    const QString id = inputs.nodeId;
    auto* button = new BlockCardButton(inputs.collapsed ? QStringLiteral("chevron_right") : QStringLiteral("expand_more"),
                                       scheme.onSurfaceVariant, buttonSize,
                                       [toggle, id] {
                                         if (toggle) toggle(id);
                                       },
                                       header_);
    button->setObjectName(QStringLiteral("collapseButton"));
    button->setToolTip(inputs.collapsed ? style.expandTooltip : style.collapseTooltip);
    button->setEnabled(static_cast<bool>(inputs.onToggleCollapse));
    row->addWidget(button);
  }
  outer->addWidget(header_);
  if (!inputs.collapsed) {
    bodyBox_ = new QWidget(this);
    bodyBox_->setObjectName(QStringLiteral("cardBody"));
    body_ = new QVBoxLayout(bodyBox_);
    body_->setContentsMargins(style.compact ? 10 : 14, style.compact ? 2 : 10, style.compact ? 10 : 14,
                              style.compact ? 8 : 12);
    body_->setSpacing(style.compact ? 4 : 8);
    outer->addWidget(bodyBox_);
  }
}

// The body takes ownership of the part. A null part is skipped, so the result of cardPairsRow can
// be passed as it is. On a card without a body nothing happens and the part stays with the caller.
void BlockCard::addPart(QWidget* part) {
  if (!body_ || !part) return;
  part->setParent(bodyBox_);
  body_->addWidget(part);
}

// Call it after the last addPart: once an empty body is gone, later parts are not taken. Calling
// it again changes nothing more.
void BlockCard::finish() {
  if (bodyBox_ && body_->count() == 0) {
    // Deleting the box also deletes its layout, so both pointers must be cleared together.
    delete bodyBox_;
    bodyBox_ = nullptr;
    body_ = nullptr;
  }
  if (!bodyBox_) header_->dropRule();
}

bool BlockCard::hasBody() const { return bodyBox_ != nullptr; }

void BlockCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QMargins margins = layout()->contentsMargins();
  // The half pixels put the 1 px outline on whole pixels. With a top margin of 9 the frame starts
  // at 8.5, so the line covers 8 to 9 and the header begins right below it.
  const QRectF frame = QRectF(rect()).adjusted(0.5, margins.top() - 0.5, -0.5, -(margins.bottom() - 0.5));
  QPainterPath path;
  path.addRoundedRect(frame, radius_, radius_);
  painter.fillPath(path, background_);
  if (stripe_) {
    painter.save();
    // The clip gives the stripe the rounded corners of the frame; restore() lifts it again.
    painter.setClipPath(path);
    painter.fillRect(QRectF(frame.left(), frame.top(), margins.left(), frame.height()), *stripe_);
    painter.restore();
  }
  // The header's background and rule keep inside the rounded frame.
  const QRectF head(header_->geometry());
  painter.save();
  painter.setClipPath(path);
  if (header_->background().alpha() > 0) painter.fillRect(head, header_->background());
  // A QRectF's bottom is its true lower edge, so a header from 9 to 49 gets its rule from 48 to
  // 49, inside the extra bottom margin.
  if (header_->rule()) painter.fillRect(QRectF(head.left(), head.bottom() - 1, head.width(), 1), *header_->rule());
  painter.restore();
  // The outline comes last, so the fills cannot cover it.
  painter.setPen(QPen(outline_, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
}

QLabel* cardText(const QString& text, const CardTextStyle& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Plain text shows characters such as < and > as they were typed, where QLabel's automatic
  // format could read them as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(blockCardFont(style.pixelSize, style.weight, style.italic, style.letterSpacing));
  blockCardSetColor(label, style.color);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QLabel* cardTextOrPlaceholder(const QString& text, const ColorScheme& scheme, bool italic, int pixelSize) {
  // The placeholder is italic whatever `italic` says. Only a truly empty text gets it; one made of
  // spaces is shown as it is.
  if (text.isEmpty()) {
    return cardText(QStringLiteral("..."), {scheme.onSurfaceVariant, true, 400, pixelSize});
  }
  return cardText(text, {scheme.onSurface, italic, 400, pixelSize});
}

QWidget* cardPair(const QString& label, const QString& value, const ColorScheme& scheme, bool valueWraps) {
  auto* pair = new QWidget();
  pair->setObjectName(QStringLiteral("cardPair"));
  auto* row = new QHBoxLayout(pair);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QLabel* name = cardText(label + QStringLiteral(": "), {scheme.onSurfaceVariant, false, 600, 13}, pair);
  // cardText turns wrapping on, so it is turned off again here and the width fixed, which keeps
  // the label on one line.
  name->setWordWrap(false);
  name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  QLabel* shown = cardText(value, {scheme.onSurface, false, 400, 13}, pair);
  shown->setWordWrap(valueWraps);
  row->addWidget(name, 0, Qt::AlignTop);
  // A wrapping value takes all the remaining width. A value on one line keeps its own width, and
  // the stretch after it holds the pair together at the left.
  row->addWidget(shown, valueWraps ? 1 : 0, Qt::AlignTop);
  if (!valueWraps) row->addStretch(0);
  return pair;
}

// The new box becomes the parent of each item. Items must not be null.
QWidget* cardFlow(const std::vector<QWidget*>& items, int spacing) {
  auto* box = new QWidget();
  auto* flow = new FlowLayout(box, spacing + 6, spacing);
  flow->setContentsMargins(0, 0, 0, 0);
  for (QWidget* item : items) {
    item->setParent(box);
    flow->addWidget(item);
  }
  return box;
}

// Pairs with an empty value are dropped, label included. Values do not wrap inside a pair, because
// the flow breaks between pairs. The null result for no pairs avoids an empty row that would count
// as a body part.
QWidget* cardPairsRow(const std::vector<std::pair<QString, QString>>& pairs, const ColorScheme& scheme) {
  std::vector<QWidget*> items;
  for (const auto& [label, value] : pairs) {
    if (!value.isEmpty()) items.push_back(cardPair(label, value, scheme, false));
  }
  if (items.empty()) return nullptr;
  QWidget* row = cardFlow(items, 6);
  row->setObjectName(QStringLiteral("cardPairs"));
  return row;
}

QWidget* cardIconLine(const QString& icon, const QColor& iconColor, QWidget* text) {
  auto* line = new QWidget();
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  // Aligned to the top, the icon stays beside the first line when the text wraps.
  row->addWidget(new BlockCardIcon(icon, iconColor, 16, line), 0, Qt::AlignTop);
  text->setParent(line);
  row->addWidget(text, 1);
  return line;
}

BlockCardPanel::BlockCardPanel(QColor background, std::optional<QColor> border, double radius, QWidget* parent)
    : QWidget(parent), background_(std::move(background)), border_(std::move(border)), radius_(radius) {}

void BlockCardPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(border_ ? QPen(*border_, 1) : QPen(Qt::NoPen));
  painter.setBrush(background_);
  // Half a pixel in on each side keeps the whole 1 px border inside the widget, where it would
  // otherwise be cut in half.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

// Reuses the badge with its pill flag on. The badge's constructor sets an 11 px font, so the
// chip's own font has to be set afterwards.
QLabel* cardChip(const QString& text, const QColor& background, const QColor& foreground) {
  auto* chip = new BlockCardBadgeLabel({text, background, foreground, false, false, true});
  chip->setObjectName(QStringLiteral("cardChip"));
  chip->setFont(blockCardFont(12, 500, false));
  return chip;
}

}  // namespace tellwick::editor
