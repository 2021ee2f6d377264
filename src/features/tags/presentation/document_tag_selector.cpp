/*
 * Builds the "Assign Tags" card and turns clicks on its rows into link and unlink events for one
 * document. showAtPosition() checks that there are tags to show, works out size and corner, and
 * hands a new popup to an anchored modal layer. The popup listens to the tags stream and rebuilds
 * its rows from each state it gets. A click changes no row directly: it only adds an event to the
 * bloc, and the tick changes when a later state comes back through render().
 */
#include "features/tags/presentation/document_tag_selector.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/color_style.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_style.h"
#include "core/widgets/shell_style.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/tags/presentation/tag_color_circle.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::tags {

namespace {

// Width and maximum height repeat the default card size of clampTagSelectorPosition() in the
// header, so the two places have to change together.
constexpr int kSelectorWidth = 260;
constexpr int kSelectorMaxHeight = 360;
constexpr int kSelectorMargin = 8;
constexpr double kSelectorRadius = 12;

// Works on one axis at a time. With wanted 700, extent 260 and area 800 the end would be 960, so
// the result is 800 - 260 - 8 = 532. A card ending exactly on the edge is not moved. In an area of
// 200 the first step gives -68 and the last line lifts it to 8, so the near edge wins when the
// card does not fit.
int clampSelectorAxis(int wanted, int extent, int area) {
  if (wanted + extent > area) wanted = area - extent - kSelectorMargin;
  return std::max(wanted, kSelectorMargin);
}

// A colour text that cannot be parsed counts as no colour here, since colorValue() gives none for
// both.
QColor tagAccent(const TagEntity& tag, const ColorScheme& scheme) {
  const auto value = tag.colorValue();
  return value ? tagQColor(*value) : scheme.primary;
}

}  // namespace

QPoint clampTagSelectorPosition(QPoint wanted, QSize area, QSize card) {
  return {clampSelectorAxis(wanted.x(), card.width(), area.width()),
          clampSelectorAxis(wanted.y(), card.height(), area.height())};
}

// Keeps its own copies of tag and theme, so the row does not depend on the state it was built
// from. The tick is fixed for the row's life; a changed tick arrives as a new row from render().
TagCheckItem::TagCheckItem(const TagEntity& tag, bool ticked, const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent), tag_(tag), ticked_(ticked), theme_(theme) {
  setCursor(Qt::PointingHandCursor);
  // Makes Qt repaint the row when the pointer enters or leaves; the underMouse() tint in
  // paintEvent() would otherwise go stale.
  setAttribute(Qt::WA_Hover);
  setMinimumHeight(48);
  setAccessibleName(QString::fromStdString(tag.name));
  setAccessibleDescription(ticked ? QStringLiteral("Assigned") : QStringLiteral("Not assigned"));
}

QSize TagCheckItem::sizeHint() const { return {kSelectorWidth, 48}; }

void TagCheckItem::paintEvent(QPaintEvent*) {
  const ColorScheme scheme = theme_.colorScheme.resolved();
  const QColor accent = tagAccent(tag_, scheme);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (underMouse()) painter.fillRect(rect(), withOpacity(scheme.onSurface, 0.06));
  const int mid = height() / 2;
  painter.setPen(accent);
  fonts::paintIcon(painter, QRectF(12, mid - 12, 24, 24),
                   ticked_ ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"), false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(accent);
  painter.drawEllipse(QRectF(44, mid - 5, 10, 10));
  QFont font = projects::homeFont(theme_.textTheme.bodyMedium);
  painter.setFont(font);
  painter.setPen(scheme.onSurface);
  // The dot ends at 54, so 62 leaves a gap of 8 before the name, with 12 kept free at the right:
  // 186 for text in a row 260 wide. The lower bound of 0 covers rows narrower than that.
  const QRect text(62, 0, std::max(0, width() - 62 - 12), height());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(QString::fromStdString(tag_.name), Qt::ElideRight, text.width()));
}

// The bloc must not be null: it is used at once for the subscription and the first render.
TagSelectorPopup::TagSelectorPopup(std::shared_ptr<TagsBloc> bloc, std::string documentId, const ThemeData& theme,
                                   QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), documentId_(std::move(documentId)), theme_(theme) {
  setObjectName(QStringLiteral("tagSelectorPopup"));
  setAccessibleName(QStringLiteral("Assign Tags"));
  // Leaves the corners outside the rounded card see-through; paintEvent() draws everything that is
  // visible of the card itself.
  setAttribute(Qt::WA_TranslucentBackground);
  const ColorScheme scheme = theme.colorScheme.resolved();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 8);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(16, 0, 4, 0);
  auto* title = new QLabel(QStringLiteral("Assign Tags"), this);
  projects::styleLabel(title, theme.textTheme.titleSmall, scheme.onSurface, QFont::DemiBold);
  header->addWidget(title, 1);
  auto* close = new IconButton(QStringLiteral("close"), false, QStringLiteral("Close"), theme, this);
  close_ = close;
  connect(close, &QAbstractButton::clicked, this, &TagSelectorPopup::closeRequested);
  header->addWidget(close);
  column->addLayout(header);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssColor(scheme.outlineVariant)));
  column->addWidget(divider);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_ = new QWidget;
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(0, 4, 0, 0);
  rows_->setSpacing(0);
  // Takes up spare height below the rows, so that a short list stays at the top. render() inserts
  // its rows before it.
  rows_->addStretch();
  scroll->setWidget(list_);
  // QScrollArea::setWidget() switches the widget's background fill on, so this has to follow it.
  // With all three fills off, the painted card shows through the list.
  list_->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  // Comes last because render() needs rows_ and list_. The direct call after it fills the card
  // from the current state without waiting for a change.
  subscription_ = bloc_->stream().listen([this](const TagsState& state) { render(state); });
  render(bloc_->state());
}

void TagSelectorPopup::render(const TagsState& state) {
  // A state may arrive while a row's own click is still being handled, so the rows are deleted
  // later by the event loop and not on the spot.
  for (TagCheckItem* item : items_) item->deleteLater();
  items_.clear();
  const auto* loaded = std::get_if<TagsLoaded>(&state);
  if (!loaded) return;  // the card stays, empty
  // Null when the state holds no entry for this document; every row is then unticked.
  const auto* ids = loaded->tagIdsOf(documentId_);
  int at = 0;
  for (const TagEntity& tag : loaded->tags) {
    const bool ticked = ids && std::find(ids->begin(), ids->end(), tag.id) != ids->end();
    auto* item = new TagCheckItem(tag, ticked, theme_, list_);
    rows_->insertWidget(at++, item);
    items_.push_back(item);
    // The handler runs long after this loop, when the state behind `tag` may be gone, so it
    // captures copies. The captured tick makes a click ask for the opposite of what the row shows.
    const std::string tagId = tag.id;
    connect(item, &QAbstractButton::clicked, this, [this, tagId, ticked] {
      if (ticked) bloc_->add(RemoveTagFromDocumentEvent(documentId_, tagId));
      else bloc_->add(AddTagToDocumentEvent(documentId_, tagId));
    });
  }
}

void TagSelectorPopup::paintEvent(QPaintEvent*) {
  const ColorScheme scheme = theme_.colorScheme.resolved();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -2);
  // Raised above the page: a soft edge under the card.
  for (int i = 3; i >= 1; --i) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(scheme.shadow, 0.06));
    // Drawn from wide to narrow, so the faint layers add up and darken towards the card. At i = 3
    // the shape grows by 2 at each side, 1 at the top and 3 at the bottom; at i = 1 it is the card
    // moved down by one.
    painter.drawRoundedRect(card.adjusted(-i + 1, -i + 2, i - 1, i), kSelectorRadius + i, kSelectorRadius + i);
  }
  painter.setBrush(scheme.surfaceContainerHigh.isValid() ? scheme.surfaceContainerHigh : scheme.surface);
  painter.setPen(theme_.extension.isEink ? QPen(scheme.outline, 2) : QPen(withOpacity(scheme.outlineVariant, 0.6), 1));
  painter.drawRoundedRect(card, kSelectorRadius, kSelectorRadius);
}

ModalLayer* DocumentTagSelector::showAtPosition(QWidget* context, std::shared_ptr<TagsBloc> bloc,
                                                const std::string& documentId, const QPoint& globalPos,
                                                const ThemeData& theme) {
  if (!context || !context->window() || !bloc) return nullptr;
  const auto* loaded = std::get_if<TagsLoaded>(&bloc->state());
  if (!loaded || loaded->tags.empty()) return nullptr;
  QWidget* window = context->window();
  auto* popup = new TagSelectorPopup(bloc, documentId, theme);
  // As tall as its rows want, up to 360.
  const int wanted = 4 + 48 + 1 + 4 + 8 + static_cast<int>(loaded->tags.size()) * 48;
  // The fixed parts add up to 65. Six tags need 65 + 288 = 353 and fit; a seventh would need 401,
  // so the card stops at 360 and its list scrolls.
  const QSize card(kSelectorWidth, std::min(kSelectorMaxHeight, wanted));
  // Clamped with the default 260 by 360, so the corner does not depend on the number of tags: in a
  // window 800 high, a point at 600 moves up to 432.
  const QPoint corner = clampTagSelectorPosition(window->mapFromGlobal(globalPos), window->size());
  auto* layer = new ModalLayer(context, nullptr, ModalLayer::Placement::anchored, theme);
  layer->setObjectName(QStringLiteral("tagSelectorLayer"));
  layer->setBackdropDimmed(false);
  // The popup paints its own card, so the layer must not draw a second panel behind it.
  layer->setPanelPainted(false);
  layer->setContent(popup);
  layer->setAnchoredRect(QRect(corner, card));
  QObject::connect(popup, &TagSelectorPopup::closeRequested, layer, &ModalLayer::finish);
  layer->open();
  return layer;
}

}  // namespace tellwick::tags
