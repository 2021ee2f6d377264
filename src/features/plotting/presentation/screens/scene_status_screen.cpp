/*
 * Shows a project's documents as cards on a board with one column per status, and turns drags,
 * keys and dialogs into binder events. SceneStatusScreen listens to its binder and to its status
 * cubit, and a state from either runs showState, which passes the ordered documents to
 * SceneStatusBoard::rebuild. The board keeps one IndexCard per document id and spreads the cards
 * over StatusColumn widgets. Cards and columns report back through the board's callbacks, which
 * the screen sets. A drop or a reorder does not rearrange the board itself: the cards change place
 * when the next binder state arrives.
 */
#include "features/plotting/presentation/screens/scene_status_screen.h"

#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <set>

#include "core/accessibility/keyboard_shortcuts_dialog.h"
#include "core/theme/color_style.h"
#include "core/theme/current_theme.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/menu_placement.h"
#include "core/widgets/modal_layer.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/bloc/status_label_cubit.h"
#include "features/documents/domain/manuscript_order.h"
#include "features/plotting/presentation/widgets/planning_error_view.h"
#include "features/plotting/presentation/widgets/scene_status/index_card.h"
#include "core/widgets/dialog_parts.h"
#include "features/tutorials/presentation/show_tutorial.h"

namespace tellwick::plotting {

namespace {

constexpr int kStatusColumnWidth = 280;
constexpr int kStatusColumnGap = 12;
constexpr int kStatusCardHeight = 130;
// Used both for the top margin that holds the cards down and for painting the header, which is no
// widget of its own; the two must agree or cards would cover the header.
constexpr int kStatusHeaderHeight = 44;

// The result is looked up among the keys draft, revised and final that placeDocuments prepares.
std::string statusKeyOf(binder::DocumentStatus status) { return binder::documentStatusStoredName(status); }

std::string lowerStatusText(std::string text) {
  // The bytes go in as unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Names to look for among a project's own statuses when none has the key itself as its id. The key
// draft, like any key not listed, gives First Draft.
const char* defaultStatusName(const std::string& key) {
  if (key == "revised") return "Revised Draft";
  if (key == "final") return "Final Draft";
  return "First Draft";
}

// QColor::fromRgba keeps the alpha byte, which the plain QRgb constructor of QColor would ignore.
QColor statusArgb(std::uint32_t argb) { return QColor::fromRgba(argb); }

}  // namespace

// The order of the result is a contract with placeDocuments, which returns indexes into it: draft,
// revised, final when the project has no statuses, otherwise the order of the statuses. The third
// value of each entry is what a drop on that column reports as the new status. The result is not
// empty in either case.
std::vector<StatusColumnInfo> chooseStatusColumns(const std::vector<database::ProjectStatusEntry>& statuses) {
  std::vector<StatusColumnInfo> columns;
  if (statuses.empty()) {
    columns.push_back({QStringLiteral("Draft"), statusArgb(binder::kStatusOrange), "draft"});
    columns.push_back({QStringLiteral("Revised"), statusArgb(binder::kStatusBlue), "revised"});
    columns.push_back({QStringLiteral("Final"), statusArgb(binder::kStatusGreen), "final"});
    return columns;
  }
  columns.reserve(statuses.size());
  for (const auto& status : statuses) {
    columns.push_back({QString::fromStdString(status.name),
                       statusArgb(binder::StatusLabelState::parseColor(status.color)), status.id});
  }
  return columns;
}

// Returns one column index per document, in step with the documents, so entry i belongs to
// document i. With statuses of the project's own, a document goes where its status text equals a
// status id; failing that, its built-in status decides through the three keys.
std::vector<std::size_t> placeDocuments(const std::vector<binder::DocumentEntity>& documents,
                                        const std::vector<database::ProjectStatusEntry>& statuses) {
  std::vector<std::size_t> placed;
  placed.reserve(documents.size());
  if (statuses.empty()) {
    for (const auto& d : documents) {
      placed.push_back(d.status == binder::DocumentStatus::revised        ? 1
                       : d.status == binder::DocumentStatus::finalVersion ? 2
                                                                          : 0);
    }
    return placed;
  }
  // The three keys' columns once, not per document.
  std::map<std::string, std::size_t, std::less<>> byId;
  // emplace keeps the first entry, so when two statuses share an id the earlier column wins.
  for (std::size_t i = 0; i < statuses.size(); ++i) byId.emplace(statuses[i].id, i);
  std::map<std::string, std::size_t> byKey;
  // A key finds its column by id first, then by name without regard to case, else it falls to
  // column 0. With statuses a "Idea" and b "final draft", the key final matches no id but matches
  // the second name and gives 1, while revised matches nothing and gives 0.
  for (const char* key : {"draft", "revised", "final"}) {
    if (const auto it = byId.find(key); it != byId.end()) {
      byKey[key] = it->second;
      continue;
    }
    const std::string wanted = lowerStatusText(defaultStatusName(key));
    // The fallback is a real column, because an empty status list has already returned above.
    std::size_t column = 0;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
      if (lowerStatusText(statuses[i].name) == wanted) {
        column = i;
        break;
      }
    }
    byKey[key] = column;
  }
  for (const auto& d : documents) {
    // The document's own status text comes first, so a status made for this project is not
    // overridden by the built-in one.
    if (const auto it = byId.find(d.statusText); it != byId.end()) {
      placed.push_back(it->second);
    } else {
      placed.push_back(byKey[statusKeyOf(d.status)]);
    }
  }
  return placed;
}

// Takes newIndex as a position counted while the item is still in the list, and returns nothing
// when the order would not change or oldIndex is out of range. For a, b, c with oldIndex 0 and
// newIndex 2, the target becomes 1 and the result is b, a, c; newIndex 1 becomes 0 and means no
// move.
std::optional<std::vector<std::string>> reorderedColumnIds(const std::vector<std::string>& ids, int oldIndex,
                                                           int newIndex) {
  if (newIndex > oldIndex) newIndex -= 1;
  if (newIndex == oldIndex) return std::nullopt;
  if (oldIndex < 0 || oldIndex >= static_cast<int>(ids.size())) return std::nullopt;
  // An empty list has already returned, so the upper bound is at least 0 here. For three ids a
  // newIndex of 9 was lowered to 8 above and is now held to 2, the last place.
  newIndex = std::clamp(newIndex, 0, static_cast<int>(ids.size()) - 1);
  std::vector<std::string> moved = ids;
  // Copied out before the erase, which would otherwise leave nothing to insert. The target index
  // counts in the shortened list, where the highest one allowed is its end.
  const std::string id = moved[oldIndex];
  moved.erase(moved.begin() + oldIndex);
  moved.insert(moved.begin() + newIndex, id);
  return moved;
}

// Carries the source board and the document id as typed fields, which the columns read on a drop;
// the same id is also stored as bytes under the board's mime type.
BoardCardMimeData::BoardCardMimeData(const QObject* board, std::string documentId)
    : board_(board), documentId_(std::move(documentId)) {
  setData(QLatin1String(kBoardCardMimeType), QByteArray::fromStdString(documentId_));
}

// One status column: a tinted header with its dot, title and count, and the
// cards below, 8 apart; the whole column takes the board's card drops.
class StatusColumn : public QWidget {
 public:
  StatusColumn(SceneStatusBoard* board, StatusColumnInfo info, const ThemeData& theme)
      : QWidget(board), board_(board), info_(std::move(info)), theme_(theme) {
    setObjectName(QStringLiteral("status-column"));
    setAccessibleName(info_.title);
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    // The top margin is 44 plus 2, leaving the header strip free for paintEvent. The 2 on the
    // other sides keep the cards off the border, which is 2 wide while a card hovers.
    column->setContentsMargins(2, kStatusHeaderHeight + 2, 2, 2);
    column->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own that shows nothing: the cards take the focus and it follows them.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    content_ = new QWidget(scroll_);
    content_->setAutoFillBackground(false);
    cards_ = new QVBoxLayout(content_);
    cards_->setContentsMargins(8, 8, 8, 8);
    cards_->setSpacing(8);
    // Lives in the column for good; setCards shows it when there are no cards and hides it
    // otherwise.
    empty_ = new QLabel(QStringLiteral("Drop cards here"), content_);
    empty_->setTextFormat(Qt::PlainText);
    empty_->setAlignment(Qt::AlignCenter);
    QFont italic = toFont(theme_.textTheme.bodyMedium);
    italic.setItalic(true);
    empty_->setFont(italic);
    empty_->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(withOpacity(theme_.colorScheme.onSurfaceVariant, 0.7))));
    scroll_->setWidget(content_);
    column->addWidget(scroll_);
  }

  const StatusColumnInfo& info() const { return info_; }
  const std::vector<IndexCard*>& cards() const { return shown_; }
  // Gives the hint only while it is in use, and null as soon as the column has a card.
  QLabel* emptyLabel() const { return shown_.empty() ? empty_ : nullptr; }

  // Refills the layout from the front. Deleting a layout item does not delete its widget, so the
  // cards and the empty text survive each refill and can be placed again.
  void setCards(std::vector<IndexCard*> cards) {
    while (QLayoutItem* item = cards_->takeAt(0)) delete item;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      IndexCard* card = cards[i];
      // Cards already in this column are left alone, because changing the parent hides a widget
      // and can cost it the focus. That hiding is also why each card is shown again below.
      if (card->parentWidget() != content_) card->setParent(content_);
      // The position within this column, which the handle drag and the key moves later read back
      // as the card's old place.
      card->setIndex(static_cast<int>(i));
      // Read out after the card's name, so a writer on the keys hears where it is and how to move it.
      card->setAccessibleDescription(QStringLiteral("In %1. Ctrl+Left or Ctrl+Right moves it to another column, "
                                                    "Ctrl+Up or Ctrl+Down within this one; Enter edits it.")
                                         .arg(info_.title));
      card->setFixedHeight(kStatusCardHeight);
      cards_->addWidget(card);
      card->show();
    }
    empty_->setVisible(cards.empty());
    if (cards.empty()) cards_->addWidget(empty_, 1);
    // Takes the leftover height, so cards of fixed height stay packed at the top.
    cards_->addStretch(1);
    // Moved last, since the lines above still read cards. The repaint that follows brings the
    // painted count up to date.
    shown_ = std::move(cards);
    update();
  }

  void reveal(IndexCard* card) { scroll_->ensureWidgetVisible(card, 0, 8); }

  // Handle drags: the card follows the pointer, raised, until released.
  void beginReorder(IndexCard* card, const QPoint& globalPos) {
    // The starting place and pointer are kept so that each later move is worked out from the whole
    // distance, with no error adding up from step to step.
    lifted_ = card;
    liftedFrom_ = card->pos();
    liftPointer_ = globalPos;
    card->setLifted(true);
    card->raise();
  }
  void moveReorder(const QPoint& globalPos) {
    if (!lifted_) return;
    // Only the height follows the pointer; sideways the card stays in line. A card lifted at y 146
    // with the pointer at 500 stands at 206 once the pointer is at 560.
    lifted_->move(liftedFrom_.x(), liftedFrom_.y() + globalPos.y() - liftPointer_.y());
  }
  // Turns the place where the card was let go into a new order of ids and reports it through
  // onReorder. Without a lifted card it does nothing.
  void endReorder(const QPoint& globalPos) {
    if (!lifted_) return;
    IndexCard* card = lifted_;
    lifted_ = nullptr;
    moveReorder(globalPos);
    card->setLifted(false);
    const auto oldIndex = card->index().value_or(0);
    const int centre = card->geometry().center().y();
    int insertion = 0;  // among the other cards
    for (IndexCard* other : shown_) {
      // The drop place is the number of other cards whose centre lies above the centre of this
      // one. The centres are read before the layout puts the card back.
      if (other != card && other->geometry().center().y() < centre) ++insertion;
    }
    // Counted among the positions before the card is taken out.
    const int newIndex = insertion >= oldIndex ? insertion + 1 : insertion;
    // Puts the released card back in its old place at once, so a drop that changes nothing does
    // not leave it floating. A changed order shows after the next rebuild.
    cards_->invalidate();
    cards_->activate();
    std::vector<std::string> ids;
    for (IndexCard* c : shown_) ids.push_back(c->data().id);
    // Lifting card 0 past card 1 gives an insertion of 1 and a newIndex of 2, which
    // reorderedColumnIds turns into position 1. Released where it was, the card gives 0 and then
    // 1, which counts as no move and reports nothing.
    if (auto order = reorderedColumnIds(ids, oldIndex, newIndex); order && board_->onReorder) board_->onReorder(*order);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& s = theme_.colorScheme;
    // Drawn 1 inside the edges so the wider hover outline is not cut off by the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(hovered_ ? QPen(info_.color, 2) : QPen(withOpacity(s.outlineVariant, 0.6), 1));
    painter.setBrush(withOpacity(s.surface, hovered_ ? 0.85 : 0.55));
    painter.drawRoundedRect(r, 12, 12);
    // The header, tinted with the column's colour.
    QPainterPath header;
    // The header uses the rounded shape of the whole column and is clipped to the top 44, so its
    // upper corners follow the border while its lower edge stays straight.
    header.addRoundedRect(r, 12, 12);
    painter.save();
    painter.setClipRect(QRectF(r.left(), r.top(), r.width(), kStatusHeaderHeight));
    painter.fillPath(header, withOpacity(info_.color, 0.14));
    painter.restore();
    painter.setPen(Qt::NoPen);
    painter.setBrush(info_.color);
    painter.drawEllipse(QRectF(r.left() + 14, r.top() + (kStatusHeaderHeight - 12) / 2.0, 12, 12));
    QFont title = toFont(theme_.textTheme.titleSmall);
    title.setWeight(QFont::DemiBold);
    painter.setFont(title);
    painter.setPen(s.onSurface);
    const QString count = QString::number(shown_.size());
    const qreal countWidth = QFontMetricsF(title).horizontalAdvance(count) + 16;
    // The title gets the width that the dot and the count leave over, and is shortened with an
    // ellipsis beyond that. For a column 278 wide inside and a count 8 wide, countWidth is 24 and
    // the title has 278 - 34 - 24 - 8 = 212.
    const QRectF titleRect(r.left() + 34, r.top(), r.width() - 34 - countWidth - 8, kStatusHeaderHeight);
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(title).elidedText(info_.title, Qt::ElideRight, titleRect.width()));
    painter.setPen(s.onSurfaceVariant);
    painter.drawText(QRectF(r.right() - countWidth - 6, r.top(), countWidth, kStatusHeaderHeight), Qt::AlignCenter, count);
  }

  // Judges the drag by its object and not by its mime format: data of another kind fails the cast,
  // and a card from another board fails the comparison.
  bool accepts(const QMimeData* data) const {
    const auto* card = dynamic_cast<const BoardCardMimeData*>(data);
    return card && card->board() == board_;
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!accepts(event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    hovered_ = true;
    update();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (accepts(event->mimeData())) event->acceptProposedAction();
  }
  void dragLeaveEvent(QDragLeaveEvent*) override {
    hovered_ = false;
    update();
  }
  // A drop brings no leave event after it, so the hover look has to be cleared here as well,
  // before anything can return.
  void dropEvent(QDropEvent* event) override {
    hovered_ = false;
    update();
    if (!accepts(event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    // The plain cast holds because accepts has just confirmed the type.
    const std::string id = static_cast<const BoardCardMimeData*>(event->mimeData())->documentId();
    // Reported even when the card was dropped on the column it came from; the card is not moved
    // here.
    if (board_->onDrop) board_->onDrop(id, info_.statusValue);
  }

 private:
  SceneStatusBoard* board_;
  StatusColumnInfo info_;
  ThemeData theme_;
  QScrollArea* scroll_;
  QWidget* content_;
  QVBoxLayout* cards_;
  QLabel* empty_;
  std::vector<IndexCard*> shown_;
  bool hovered_ = false;
  IndexCard* lifted_ = nullptr;
  QPoint liftedFrom_;
  QPoint liftPointer_;
};

namespace {

// Climbs from the card through the scroll area's inner widgets to its column. Gives null while a
// card is parked directly on the board.
StatusColumn* statusColumnOf(QWidget* card) {
  for (QWidget* w = card->parentWidget(); w; w = w->parentWidget()) {
    // StatusColumn has no Q_OBJECT macro, so qobject_cast could not tell it from a plain QWidget.
    if (auto* column = dynamic_cast<StatusColumn*>(w)) return column;
  }
  return nullptr;
}

}  // namespace

// Starts with no columns; the first rebuild makes them. The colours are resolved here, before the
// columns take their copies of the theme.
SceneStatusBoard::SceneStatusBoard(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
  theme_.colorScheme = theme_.colorScheme.resolved();
  setObjectName(QStringLiteral("scene-status-board"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

SceneStatusBoard::~SceneStatusBoard() = default;

// Builds the row around the columns afresh. Sideways gives them a fixed width inside a horizontal
// scroll area; otherwise they share the board's width equally.
void SceneStatusBoard::layColumns(bool sideways) {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  if (scroller_) {
    layout->removeWidget(scroller_);
    // Deletes everything still inside the old row. The caller must already have moved the cards
    // out and made the new columns as children of the board, or they would go with it.
    delete scroller_;
    scroller_ = nullptr;
    row_ = nullptr;
  }
  sideways_ = sideways;
  row_ = new QWidget();
  auto* columns = new QHBoxLayout(row_);
  columns->setContentsMargins(16, 16, 16, 16);
  columns->setSpacing(kStatusColumnGap);
  for (StatusColumn* column : columns_) {
    column->setParent(row_);
    if (sideways) {
      column->setFixedWidth(kStatusColumnWidth);
      columns->addWidget(column);
    } else {
      columns->addWidget(column, 1);
    }
  }
  if (sideways) {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
    row_->setAutoFillBackground(false);
    // Keeps the columns together at the left when they do not fill the width.
    columns->addStretch(1);
    scroll->setWidget(row_);
    scroller_ = scroll;
  } else {
    row_->setParent(this);
    // Here scroller_ is the bare row and not a scroll area, which is why reveal checks its type
    // before scrolling sideways.
    scroller_ = row_;
  }
  layout->addWidget(scroller_);
}

// Brings the board in line with the documents while keeping the card widgets it already has,
// matched by id. Columns are replaced only if their description changed. Within a column the cards
// follow the order of the documents passed in.
void SceneStatusBoard::rebuild(const std::vector<binder::DocumentEntity>& documents,
                               const std::vector<database::ProjectStatusEntry>& statuses,
                               const std::optional<std::string>& selectedId) {
  auto infos = chooseStatusColumns(statuses);
  // The stored infos start empty and chooseStatusColumns returns at least one entry, so the first
  // call builds the columns.
  if (infos != columnInfos_) {
    // New columns; the cards wait on the board meanwhile.
    for (auto& [id, card] : cards_) {
      card->hide();
      card->setParent(this);
    }
    // Runs after the cards have been moved to the board, because deleting a column deletes
    // whatever is still inside it.
    for (StatusColumn* column : columns_) delete column;
    columns_.clear();
    columnInfos_ = std::move(infos);
    for (const auto& info : columnInfos_) columns_.push_back(new StatusColumn(this, info, theme_));
    // The three default columns share the width; a project's own statuses, which may be many,
    // scroll sideways.
    layColumns(!statuses.empty());
  }

  // A card moved by the keys changes column: the focus goes with it.
  IndexCard* focused = nullptr;
  for (const auto& [id, card] : cards_) {
    if (card->hasFocus()) focused = card;
  }
  const std::vector<std::size_t> placed = placeDocuments(documents, statuses);
  std::vector<std::vector<IndexCard*>> perColumn(columns_.size());
  std::map<std::string, IndexCard*> kept;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const auto& document = documents[i];
    // If an id comes twice, the first document keeps the card and the later one is skipped, so a
    // widget is not placed twice.
    if (kept.contains(document.id)) continue;
    IndexCardData data = IndexCardData::fromDocument(document);
    IndexCard* card = nullptr;
    if (const auto it = cards_.find(document.id); it != cards_.end()) {
      card = it->second;
      // Each card that is used again leaves the old map, so what remains in it after the loop is
      // the cards whose documents have gone.
      cards_.erase(it);
      card->setData(data);
    } else {
      card = new IndexCard(std::move(data), theme_, true, std::nullopt, this);
      // Copied for the callbacks, which run long after the caller's document list may have
      // changed.
      const std::string id = document.id;
      // The board's callback is looked at when the tap comes, not now, so it may be set after the
      // cards were made.
      card->onTap = [this, id] {
        if (onTap) onTap(id);
      };
      card->onDoubleTap = [this, id] {
        if (onEdit) onEdit(id);
      };
      card->onLabelTap = [this, id] {
        if (onLabel) onLabel(id);
      };
      card->onDragStart = [this, card] { startCardDrag(card); };
      card->onReorderStart = [card](const QPoint& at) {
        // The column is looked up at each event, since a card keeps its callbacks when a rebuild
        // moves it to another column.
        if (auto* column = statusColumnOf(card))
          column->beginReorder(card, at);
      };
      card->onReorderMove = [card](const QPoint& at) {
        if (auto* column = statusColumnOf(card))
          column->moveReorder(at);
      };
      card->onReorderEnd = [card](const QPoint& at) {
        if (auto* column = statusColumnOf(card))
          column->endReorder(at);
      };
      card->onFocusStep = [this, card](int rows, int columns) { stepFocus(card, rows, columns); };
      card->onMoveToColumn = [this, card](int step) { moveToColumn(card, step); };
      card->onMoveInColumn = [this, card](int step) { moveInColumn(card, step); };
      card->onKeyFocus = [this, card] { reveal(card); };
    }
    // With nothing selected the empty optional equals no id, so the card is unmarked.
    card->setSelected(selectedId == document.id);
    kept.emplace(document.id, card);
    // Indexed by the document's own position, so a duplicate skipped above does not shift the
    // others out of step.
    perColumn[placed[i]].push_back(card);
  }
  for (auto& [id, card] : cards_) {
    // A card being dragged may be on the stack: it goes later.
    card->hide();
    card->deleteLater();
  }
  // Must come before the focus check below, which looks the card up in the new map.
  cards_ = std::move(kept);
  for (std::size_t c = 0; c < columns_.size(); ++c) columns_[c]->setCards(std::move(perColumn[c]));
  // A removed card is still readable here because its deletion is deferred, but the lookup no
  // longer finds it, so the focus is not put on a card about to go.
  if (focused && !focused->hasFocus() && card(focused->data().id) == focused) focused->setFocus(Qt::OtherFocusReason);
}

// Searches the cards as the columns show them now, and gives -1 for a card that is in none; the
// callers test for that.
int SceneStatusBoard::columnIndexOf(const IndexCard* card) const {
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const auto& cards = columns_[c]->cards();
    if (std::find(cards.begin(), cards.end(), card) != cards.end()) return static_cast<int>(c);
  }
  return -1;
}

// Moves the keyboard focus without moving a card. A row step wins over a column step and stops at
// the first and last card with no wrapping.
void SceneStatusBoard::stepFocus(IndexCard* card, int rowStep, int columnStep) {
  const int column = columnIndexOf(card);
  if (column < 0) return;
  const int row = card->index().value_or(0);
  if (rowStep != 0) {
    const auto& cards = columns_[column]->cards();
    const int next = row + rowStep;
    if (next >= 0 && next < static_cast<int>(cards.size())) cards[next]->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The nearest column with cards that way, at the same height or its last card.
  for (int c = column + columnStep; c >= 0 && c < columnCount(); c += columnStep) {
    const auto& cards = columns_[c]->cards();
    if (cards.empty()) continue;
    // From row 4 into a column of three cards the focus lands on index 2, the last one.
    cards[std::min<std::size_t>(row, cards.size() - 1)]->setFocus(Qt::OtherFocusReason);
    return;
  }
}

// Goes exactly the given number of columns and may land on an empty one, unlike stepFocus, which
// passes over those. The move is reported through onDrop, the same way as a mouse drop, and does
// nothing past either end.
void SceneStatusBoard::moveToColumn(IndexCard* card, int columnStep) {
  const int column = columnIndexOf(card);
  const int target = column + columnStep;
  if (column < 0 || target < 0 || target >= columnCount() || !onDrop) return;
  onDrop(card->data().id, columns_[target]->info().statusValue);
}

// The keyboard form of a handle drag. At the first or last place a step outwards returns without a
// report.
void SceneStatusBoard::moveInColumn(IndexCard* card, int rowStep) {
  const int column = columnIndexOf(card);
  if (column < 0 || !onReorder) return;
  std::vector<std::string> ids = columnCardIds(column);
  const int row = card->index().value_or(0);
  const int next = row + rowStep;
  if (next < 0 || next >= static_cast<int>(ids.size())) return;
  // Counted before the card is taken out, as a handle drag reports it.
  if (auto order = reorderedColumnIds(ids, row, rowStep < 0 ? next : next + 1)) onReorder(*order);
}

void SceneStatusBoard::reveal(IndexCard* card) {
  // After the layouts have placed a card that just moved.
  QMetaObject::invokeMethod(
      this,
      [this, guard = QPointer<IndexCard>(card)] {
        // The call runs later from the event loop, by which time the card may have been deleted or
        // the focus may have gone elsewhere.
        if (!guard || !guard->hasFocus()) return;
        if (auto* column = statusColumnOf(guard)) {
          // First the column scrolls to the card, then the board scrolls sideways to the column,
          // if it has a scroll area.
          column->reveal(guard);
          if (auto* scroll = qobject_cast<QScrollArea*>(scroller_); scroll && sideways_)
            scroll->ensureWidgetVisible(column, 16, 0);
        }
      },
      Qt::QueuedConnection);
}

QString SceneStatusBoard::columnTitle(int column) const { return columns_.at(column)->info().title; }

std::vector<std::string> SceneStatusBoard::columnCardIds(int column) const {
  std::vector<std::string> ids;
  for (IndexCard* card : columns_.at(column)->cards()) ids.push_back(card->data().id);
  return ids;
}

QWidget* SceneStatusBoard::column(int column) const { return columns_.at(column); }

QLabel* SceneStatusBoard::emptyText(int column) const { return columns_.at(column)->emptyLabel(); }

// Null when no card on the board has this id, including a card dropped by the last rebuild.
IndexCard* SceneStatusBoard::card(const std::string& documentId) const {
  const auto it = cards_.find(documentId);
  return it == cards_.end() ? nullptr : it->second;
}

// The caller takes ownership; in startCardDrag it passes to the QDrag.
QMimeData* SceneStatusBoard::makeDragData(const std::string& documentId) const {
  return new BoardCardMimeData(this, documentId);
}

// Runs the whole drag between columns. The result of exec is not needed, because the column that
// takes the drop has already reported it.
void SceneStatusBoard::startCardDrag(IndexCard* card) {
  auto* drag = new QDrag(card);
  drag->setMimeData(makeDragData(card->data().id));
  const QPixmap pixmap = card->dragPixmap();
  drag->setPixmap(pixmap);
  drag->setHotSpot(QPoint(90, 60));
  // exec keeps handling events until the drag ends, and a rebuild in that time can remove the
  // card, so it is touched afterwards only through this guard.
  const QPointer<IndexCard> guard(card);
  card->setDragSource(true);
  drag->exec(Qt::MoveAction);
  if (guard) guard->setDragSource(false);
}

void SceneStatusBoard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ColorScheme& s = theme_.colorScheme;
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  const auto tint = [&](const QColor& role, double amount) {
    // Mixes the role into the surface colour channel by channel and gives an opaque result: a
    // channel of 0.8 with a role of 0.2 at 0.10 becomes 0.74.
    const QColor base = s.surface;
    return QColor::fromRgbF(base.redF() * (1 - amount) + role.redF() * amount,
                            base.greenF() * (1 - amount) + role.greenF() * amount,
                            base.blueF() * (1 - amount) + role.blueF() * amount);
  };
  gradient.setColorAt(0, tint(s.secondary, 0.10));
  gradient.setColorAt(0.5, tint(s.tertiary, 0.06));
  gradient.setColorAt(1, tint(s.primary, 0.10));
  painter.fillRect(rect(), gradient);
}

// ---- the dialogs ----

namespace {

QLabel* statusFieldCaption(const QString& text, const ThemeData& theme, QWidget* parent) {
  auto* caption = new QLabel(text, parent);
  caption->setTextFormat(Qt::PlainText);
  projects::styleLabel(caption, theme.textTheme.labelMedium, theme.colorScheme.onSurfaceVariant);
  return caption;
}

QPlainTextEdit* synopsisField(const QString& text, QWidget* parent) {
  auto* field = new QPlainTextEdit(text, parent);
  field->setAccessibleName(QStringLiteral("Synopsis"));
  // Tab goes on to the next field instead of writing a tab into the text.
  field->setTabChangesFocus(true);
  const int line = field->fontMetrics().lineSpacing();
  // With a line spacing of 20 the field is 96 high, and it keeps that height however long the text
  // is.
  field->setFixedHeight(line * 4 + 16);  // up to four lines
  return field;
}

// The add and edit dialogs' common part: the heading, "Title" (focused on
// open) and "Synopsis" of up to four lines.
struct CardDialogFields {
  QWidget* dialog;
  QVBoxLayout* column;
  QLineEdit* title;
  QPlainTextEdit* synopsis;
};
// The callers unpack the result by position, so the order of the four fields matters. The dialog
// has no parent yet, and its column is left open for further fields and the buttons.
CardDialogFields cardDialogFields(const QString& heading, const QString& title, const QString& synopsis,
                                  const ThemeData& theme) {
  auto* dialog = new QWidget();
  dialog->setAccessibleName(heading);
  auto* column = projects::dialogColumn(dialog);
  column->addWidget(projects::dialogTitle(heading, theme, dialog));
  column->addWidget(statusFieldCaption(QStringLiteral("Title"), theme, dialog));
  auto* titleField = new QLineEdit(title, dialog);
  titleField->setAccessibleName(QStringLiteral("Title"));
  titleField->setProperty("initialFocus", true);
  column->addWidget(titleField);
  column->addWidget(statusFieldCaption(QStringLiteral("Synopsis"), theme, dialog));
  auto* synopsisEdit = synopsisField(synopsis, dialog);
  column->addWidget(synopsisEdit);
  return {dialog, column, titleField, synopsisEdit};
}

// Returns the open layer so that callers can use it as the context of their button connections and
// close it with finish.
ModalLayer* openStatusDialog(QWidget* context, QWidget* content, const ThemeData& theme) {
  applyResponsiveDialogConstraints(content, context);
  auto* layer = new ModalLayer(context, content, ModalLayer::Placement::center, theme);
  layer->setSizedByContent(true);
  layer->open();
  return layer;
}

}  // namespace

// The theme is read from the services_ member, since the parameter has been moved from by then;
// services_ must therefore stay declared before theme_ in the class.
SceneStatusScreen::SceneStatusScreen(QString projectId, SceneStatusServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), services_(std::move(services)),
      theme_(currentAppTheme(services_.theme)) {
  theme_.colorScheme = theme_.colorScheme.resolved();
  setObjectName(QStringLiteral("sceneStatusScreen"));
  setAccessibleName(QStringLiteral("Document Status"));
  // Both state holders are this screen's own and are closed in its destructor.
  binder_ = services_.createBinderBloc();
  statuses_ = services_.createStatusLabelCubit();

  const ColorScheme& s = theme_.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* appBar = new QWidget(this);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(16, 0, 8, 0);
  bar->setSpacing(4);
  auto* title = new QLabel(QStringLiteral("Document Status"), appBar);
  projects::styleLabel(title, theme_.textTheme.titleLarge, s.onSurface);
  bar->addWidget(title, 1);
  actions_ = new QWidget(appBar);
  auto* actionRow = new QHBoxLayout(actions_);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(4);
  add_ = new IconButton(QStringLiteral("add"), false, QStringLiteral("Add Card"), theme_, actions_);
  auto* shortcuts = new IconButton(QStringLiteral("keyboard"), true, QStringLiteral("Keyboard Shortcuts"), theme_, actions_);
  auto* help = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, actions_);
  auto* more = new IconButton(QStringLiteral("more_vert"), false, QStringLiteral("More"), theme_, actions_);
  for (QWidget* w : {static_cast<QWidget*>(add_), static_cast<QWidget*>(shortcuts), static_cast<QWidget*>(help),
                     static_cast<QWidget*>(more)}) {
    actionRow->addWidget(w);
  }
  bar->addWidget(actions_);
  column->addWidget(appBar);
  connect(add_, &QAbstractButton::clicked, this, &SceneStatusScreen::openAddDialog);
  connect(shortcuts, &QAbstractButton::clicked, this, [this] { showKeyboardShortcuts(this); });
  connect(help, &QAbstractButton::clicked, this,
          [this] { (void)tutorials::showTutorial(this, tutorials::TutorialId::documentStatus); });
  auto* menu = new QMenu(this);
  refresh_ = menu->addAction(formIcon(QStringLiteral("refresh"), s.onSurface, 20), QStringLiteral("Refresh"));
  refresh_->setData(QStringLiteral("refresh"));
  connect(refresh_, &QAction::triggered, this, [this] { binder_->add(binder::LoadBinderEvent(projectId_.toStdString())); });
  connect(more, &QAbstractButton::clicked, this, [this, menu, more] {
    // An anchor without size at the button's lower left corner, in window coordinates, so the menu
    // opens below the button.
    popupInsideWindow(*menu, QRect(more->mapTo(window(), QPoint(0, more->height())), QSize(0, 0)), *window());
  });

  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  board_ = new SceneStatusBoard(theme_, body);
  stack_->addWidget(board_);
  auto* loading = new QWidget(body);
  auto* loadingColumn = new QVBoxLayout(loading);
  loadingColumn->addWidget(new LoadingSpinner(s.primary, loading), 0, Qt::AlignCenter);
  spinner_ = loading;
  stack_->addWidget(loading);
  message_ = new PlanningErrorView(64, theme_, [this] { binder_->add(binder::LoadBinderEvent(projectId_.toStdString())); },
                                   body);
  stack_->addWidget(message_);
  column->addWidget(body, 1);

  board_->onDrop = [this](const std::string& id, const std::string& status) {
    binder_->add(binder::UpdateDocumentStatusEvent(id, status));
  };
  board_->onTap = [this](const std::string& id) {
    // Tapping the selected card clears the selection. It is kept in the screen and not in the
    // binder, so no state will follow and showState has to be called here.
    selectedId_ = selectedId_ == id ? std::nullopt : std::optional<std::string>(id);
    showState();
  };
  board_->onEdit = [this](const std::string& id) { openEditDialog(id); };
  board_->onLabel = [this](const std::string& id) { openLabelPicker(id); };
  board_->onReorder = [this](const std::vector<std::string>& ids) {
    binder_->add(binder::UpdateDocumentSortOrderEvent(ids));
  };

  // Both listeners ignore the state they are given and let showState read the two holders afresh,
  // so it does not matter which answers first. They are set up before the loads below are asked
  // for.
  binderWatch_ = binder_->stream().listen([this](const binder::BinderState&) { showState(); });
  statusWatch_ = statuses_->stream().listen([this](const binder::StatusLabelState&) { showState(); });
  binder_->add(binder::LoadBinderEvent(projectId_.toStdString()));
  statuses_->loadForProject(projectId_.toStdString());
  showState();
}

// The watches are cancelled before the holders are closed, so nothing sent on closing can call
// showState on a screen that is going away.
SceneStatusScreen::~SceneStatusScreen() {
  binderWatch_.cancel();
  statusWatch_.cancel();
  binder_->close();
  statuses_->close();
}

// Empty whenever the board or the spinner is in front, even if an earlier message is still stored
// in the view.
QString SceneStatusScreen::messageText() const {
  return stack_->currentWidget() == message_ ? message_->message() : QString();
}

void SceneStatusScreen::showState() {
  const binder::BinderState& state = binder_->state();
  const auto* loaded = std::get_if<binder::BinderLoaded>(&state);
  actions_->setVisible(loaded != nullptr);
  if (loaded) {
    // Until the status cubit has its list the statuses are empty and the board shows the three
    // default columns; the cubit's next state runs this again and the columns are replaced if they
    // differ.
    board_->rebuild(canonicalOrder(loaded->documents(), true), statuses_->state().statuses, selectedId_);
    stack_->setCurrentWidget(board_);
    return;
  }
  const auto* error = std::get_if<binder::BinderError>(&state);
  if (std::holds_alternative<binder::BinderLoading>(state)) {
    stack_->setCurrentWidget(spinner_);
    return;
  }
  // Reached by an error and by states that are neither loading nor loaded, such as the one before
  // the first load, which show a plain waiting text.
  message_->setPlain(error == nullptr);
  message_->setMessage(error ? QStringLiteral("Error: ") + QString::fromStdString(error->message)
                             : QStringLiteral("Loading..."));
  stack_->setCurrentWidget(message_);
}

void SceneStatusScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // Waits until control is back in the event loop, after the show is done. With this as the
  // context, the call is dropped if the screen is destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (services_.tutorials) {
      (void)tutorials::showTutorialIfNeeded(this, services_.tutorials, tutorials::TutorialId::documentStatus);
    }
  });
}

// The add and edit dialogs send their events here: to the surrounding binder when one is offered
// and found, otherwise to the screen's own. Drops, reorders and labels go straight to binder_. The
// dialogs ask at the moment of confirming, not when they open.
binder::BinderBloc& SceneStatusScreen::dialogBinder() {
  if (services_.hostBinder) {
    if (binder::BinderBloc* host = services_.hostBinder(this)) return *host;
  }
  return *binder_;
}

void SceneStatusScreen::openAddDialog() {
  const auto [dialog, column, title, synopsis] =
      cardDialogFields(QStringLiteral("Add Document"), QString(), QString(), theme_);
  auto* actions = projects::dialogActions(column);
  auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme_, dialog);
  auto* confirm = projects::dialogButton(QStringLiteral("Add"), projects::ButtonLook::filled, theme_, dialog);
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  ModalLayer* layer = openStatusDialog(this, dialog, theme_);
  // The connections below hang on the layer and not on the screen, so a click could come after the
  // screen has gone; members are used only while this pointer is set.
  const QPointer<SceneStatusScreen> self(this);
  connect(cancel, &QAbstractButton::clicked, layer, [layer] { layer->finish(); });
  // The initialised captures turn the structured bindings into ordinary copies of the pointers.
  connect(confirm, &QAbstractButton::clicked, layer, [this, self, layer, title = title, synopsis = synopsis] {
    // The title is not trimmed: blanks make a chapter titled with blanks.
    if (self && !title->text().isEmpty()) {
      // With an empty title none of this runs and the button simply closes the dialog. An empty
      // synopsis is left unset rather than stored as an empty text.
      binder::CreateDocumentEvent create;
      create.projectId = projectId_.toStdString();
      create.title = title->text().toStdString();
      create.documentType = binder::DocumentType::chapter;
      if (!synopsis->toPlainText().isEmpty()) create.synopsis = synopsis->toPlainText().toStdString();
      dialogBinder().add(std::move(create));
    }
    layer->finish();
  });
}

// Opens only for a document in the loaded state; for an unknown id, or while nothing is loaded, it
// does nothing.
void SceneStatusScreen::openEditDialog(const std::string& documentId) {
  const auto* loaded = std::get_if<binder::BinderLoaded>(&binder_->state());
  const binder::DocumentEntity* found = loaded ? loaded->findDocument(documentId) : nullptr;
  if (!found) return;
  // A copy, because the found pointer leads into the binder's state, which can be replaced while
  // the dialog is open. It also serves as the record of what the fields held at the start.
  const binder::DocumentEntity document = *found;
  const auto [dialog, column, title, synopsis] =
      cardDialogFields(QStringLiteral("Edit Card"), QString::fromStdString(document.title),
                       QString::fromStdString(document.synopsis.value_or(std::string())), theme_);
  column->addWidget(statusFieldCaption(QStringLiteral("Status"), theme_, dialog));
  auto* status = new QComboBox(dialog);
  status->setAccessibleName(QStringLiteral("Status"));
  status->addItem(QStringLiteral("Draft"), QStringLiteral("draft"));
  status->addItem(QStringLiteral("Revised"), QStringLiteral("revised"));
  status->addItem(QStringLiteral("Final"), QStringLiteral("final"));
  // Uses the status as an index, so the three items above must stay in the order of the card
  // status values.
  status->setCurrentIndex(static_cast<int>(cardStatusOf(document.status)));
  column->addWidget(status);
  auto* actions = projects::dialogActions(column);
  auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme_, dialog);
  auto* save = projects::dialogButton(QStringLiteral("Save"), projects::ButtonLook::filled, theme_, dialog);
  actions->addWidget(cancel);
  actions->addWidget(save);
  ModalLayer* layer = openStatusDialog(this, dialog, theme_);
  const QPointer<SceneStatusScreen> self(this);
  connect(cancel, &QAbstractButton::clicked, layer, [layer] { layer->finish(); });
  // Compares each field with the copy taken on opening and sends one event per changed field. If
  // only the title was edited, a single rename goes out; if nothing was, the dialog just closes.
  connect(save, &QAbstractButton::clicked, layer, [this, self, layer, document, title = title, synopsis = synopsis, status] {
    if (self) {
      binder::BinderBloc& host = dialogBinder();
      const std::string newTitle = title->text().toStdString();
      if (newTitle != document.title) host.add(binder::RenameDocumentEvent(document.id, newTitle));
      const std::string newSynopsis = synopsis->toPlainText().toStdString();
      // A missing synopsis counts as an empty one, so leaving the field blank does not send a
      // change.
      if (newSynopsis != document.synopsis.value_or(std::string())) {
        host.add(binder::UpdateDocumentSynopsisEvent(document.id, newSynopsis));
      }
      const std::string newStatus = status->currentData().toString().toStdString();
      // The stored key held as the item's data is compared, not the text shown. If the choice is
      // left alone no status event goes out.
      if (newStatus != binder::documentStatusStoredName(document.status)) {
        host.add(binder::UpdateDocumentStatusEvent(document.id, newStatus));
      }
    }
    layer->finish();
  });
}

// A choice takes effect at the click, with no button to confirm it. The rows are built first and
// connected later, because the connections need the layer and the layer needs the finished
// content.
void SceneStatusScreen::openLabelPicker(const std::string& documentId) {
  auto* dialog = new QWidget();
  dialog->setAccessibleName(QStringLiteral("Set Label Color"));
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(0, 24, 0, 12);
  column->setSpacing(0);
  auto* heading = projects::dialogTitle(QStringLiteral("Set Label Color"), theme_, dialog);
  heading->setContentsMargins(24, 0, 24, 12);
  column->addWidget(heading);
  ModalLayer* layer = nullptr;
  std::vector<std::pair<QPushButton*, CardLabel>> choices;
  const IndexCard* card = board_->card(documentId);
  // Falls back to none when the board has no card for the id.
  const CardLabel current = card ? card->data().label : CardLabel::none;
  for (const CardLabel label : kAllCardLabels) {
    const QColor color = cardLabelColor(label);
    // 40 by 40 pixels at a ratio of 2 make a dot of 20 by 20 that stays sharp on dense screens.
    QPixmap dot(40, 40);
    dot.setDevicePixelRatio(2);
    dot.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap is made into an icon.
      QPainter painter(&dot);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      // A label without a colour of its own gives an invalid QColor, and its dot takes the outline
      // colour instead.
      painter.setBrush(color.isValid() ? color : theme_.colorScheme.outlineVariant);
      painter.drawEllipse(QRectF(0, 0, 20, 20));
    }
    auto* choice = new QPushButton(QIcon(dot), cardLabelPickerText(label), dialog);
    choice->setIconSize(QSize(20, 20));
    choice->setFlat(true);
    choice->setMinimumHeight(44);
    choice->setCursor(Qt::PointingHandCursor);
    // The keys start on the card's own colour.
    if (label == current) choice->setProperty("initialFocus", true);
    choice->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:0 24px;border:none;color:%1;}"
                                         "QPushButton:hover,QPushButton:focus{background:%2;}")
                              .arg(cssColor(theme_.colorScheme.onSurface),
                                   cssColor(withOpacity(theme_.colorScheme.onSurface, 0.08))));
    column->addWidget(choice);
    choices.emplace_back(choice, label);
  }
  dialog->setMinimumWidth(280);
  layer = openStatusDialog(this, dialog, theme_);
  const QPointer<SceneStatusScreen> self(this);
  for (const auto& [choice, label] : choices) {
    connect(choice, &QAbstractButton::clicked, layer, [this, self, layer, documentId, label = label] {
      if (self) binder_->add(binder::UpdateDocumentLabelEvent(documentId, storageString(label)));
      layer->finish();
    });
  }
}

}  // namespace tellwick::plotting
