/*
 * Edits a shop from working copies of its inventory, services and tags, and reports a change to
 * one of them by sending that whole list under its key. Cards and items are matched by position:
 * cards_[i] shows and edits inventory_[i]. Adding or removing therefore changes inventory_ first,
 * then drawInventory() brings the cards into step, then emitInventory() reports. A card begins as
 * a bare frame from makeFrame() and gets its inputs from fillCard(), so code that touches them
 * must check `name` or call fillCard() first.
 */
#include "features/ttrpg/presentation/widgets/forms/shop_form.h"

#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/ttrpg/domain/encounter_quest_values.h"
#include "features/ttrpg/domain/shop_hazard_values.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_chip_input_field.h"
#include "platform/json/json_values.h"

namespace tellwick::ttrpg {
namespace {

const QStringList kShopCurrencies{QStringLiteral("gold"), QStringLiteral("silver"), QStringLiteral("copper")};

// `absent` is returned when the map is not an object or lacks the key. A key that is present goes
// through jsonTextForm() whatever its value, so an empty text stays empty and does not become the
// default.
QString shopMemberText(const Json& map, const char* key, const QString& absent = {}) {
  if (!map.is_object()) return absent;
  const auto found = map.find(key);
  return found == map.end() ? absent : jsonTextForm(*found);
}

Json shopTextList(const QStringList& texts) {
  Json list = Json::array();
  for (const QString& text : texts) list.push_back(text.toStdString());
  return list;
}

// The first price's amount and currency as the card shows them.
const Json* shopShownAmount(const std::vector<Json>& prices) {
  // The result points into `prices`, so it must not outlive that list. Null stands for both an
  // empty list and a first price without an amount.
  if (prices.empty()) return nullptr;
  const auto found = prices.front().find("amount");
  return found == prices.front().end() ? nullptr : &*found;
}

// Gold is the answer for an item with no price as well as for a first price that names no
// currency.
QString shopShownCurrency(const std::vector<Json>& prices) {
  if (prices.empty()) return QStringLiteral("gold");
  return shopMemberText(prices.front(), "currency_id", QStringLiteral("gold"));
}

}  // namespace

// A card's frame. While it has no inputs it stands in the tab order for
// them, and asks for them when it is painted or takes the focus.
class ShopForm::CardFrame final : public QFrame {
 public:
  CardFrame(std::function<void(Qt::FocusReason)> fill, QWidget* parent) : QFrame(parent), fill_(std::move(fill)) {
    setFocusPolicy(Qt::TabFocus);
  }
  // Called once the inputs exist and are linked into the tab order. Dropping the callback stops
  // further requests from painting or focus, and the frame gives up its own tab stop so that Tab
  // does not halt on it before the first input.
  void filled() {
    fill_ = nullptr;
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    // Shown without inputs (a scroll the form did not see): filled after this paint.
    if (fill_) {
      // Filling adds child widgets and changes the layout, which must not happen during a paint.
      // With the frame as context, Qt drops the queued call if the frame is destroyed first.
      // Several paints may queue several calls; the later ones find the callback gone and do
      // nothing.
      QMetaObject::invokeMethod(this, [this] { fill(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    }
  }
  // Runs at once rather than queued, and passes the reason on, so that the focus can move from the
  // frame to the input at the end the user came from.
  void focusInEvent(QFocusEvent* event) override {
    QFrame::focusInEvent(event);
    fill(event->reason());
  }

 private:
  // A copy runs: filling the card clears the member.
  void fill(Qt::FocusReason reason) {
    if (!fill_) return;
    const auto run = fill_;
    run(reason);
  }

  // Doubles as the state of the frame: set while the card has no inputs, null afterwards.
  std::function<void(Qt::FocusReason)> fill_;
};

ShopForm::ShopForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  // The working copies come first because the cards and chip fields built below read them.
  inventory_ = shopInventory(fields());
  serviceList_ = ttrpgCommaList(stored(QStringLiteral("services")));
  tagList_ = ttrpgCommaList(stored(QStringLiteral("tags")));

  addField(QStringLiteral("description"), {.label = QStringLiteral("Description *"),
                                           .hint = QStringLiteral("What kind of shop is this?"),
                                           .limit = kTtrpgTextLimit,
                                           .multiline = true,
                                           .requiredMessage = QStringLiteral("Description is required")});
  addTextField(QStringLiteral("npc_name"), QStringLiteral("Shopkeeper Name"), QStringLiteral("e.g., Sera the Smith"));
  addMultilineField(QStringLiteral("npc_description"), QStringLiteral("Shopkeeper Description"),
                    QStringLiteral("Brief description of the shopkeeper"));
  addEntityPicker(QStringLiteral("npc_ref"), QStringLiteral("Shopkeeper (linked)"), {QStringLiteral("npc")},
                  QStringLiteral("Links to an existing character"));
  addEntityPicker(QStringLiteral("location_ref"), QStringLiteral("Location (linked)"), {QStringLiteral("location")},
                  QStringLiteral("Links to an existing location"));

  column()->addWidget(ttrpgHeading(QStringLiteral("Inventory"), this));
  // Has to exist before drawInventory() runs, since makeFrame() adds each frame to it.
  cardsLayout_ = new QVBoxLayout;
  cardsLayout_->setSpacing(8);
  column()->addLayout(cardsLayout_);
  // Before the button, so the cards come before it in the tab order.
  drawInventory(true);
  auto* add = new QPushButton(formIcon(QStringLiteral("add"), currentAppTheme().colorScheme.primary, 18),
                              QStringLiteral("Add Item"), this);
  add->setFlat(true);
  // Assigned after the first drawInventory() on purpose: makeFrame() takes a set addItem_ to mean
  // that the form is already built and a new card must be moved to its place in the tab order.
  addItem_ = add;
  connect(add, &QPushButton::clicked, this, [this] {
    // The new item goes to the end, so existing cards keep their positions. drawInventory() is not
    // lazy here, and the new card gets its inputs straight away.
    inventory_.push_back(shopDefaultItem());
    drawInventory();
    emitInventory();
  });
  column()->addWidget(add, 0, Qt::AlignLeft);

  services_ = new TtrpgChipInputField(
      QStringLiteral("Services"), serviceList_,
      [this](const QStringList& services) {
        // The list is kept, reported and then given back to the chip field, so the chips show what
        // the form holds. The field is reached through the member because it is not yet assigned
        // when this callback is made.
        serviceList_ = services;
        change(QStringLiteral("services"), shopTextList(serviceList_));
        services_->setValues(serviceList_);
      },
      QStringLiteral("Services offered by this shop"), 50, this);
  services_->setObjectName(QStringLiteral("services"));
  column()->addWidget(services_);
  addMultilineField(QStringLiteral("atmosphere"), QStringLiteral("Atmosphere"),
                    QStringLiteral("Describe the ambiance, smells, sounds..."));
  tags_ = new TtrpgChipInputField(
      QStringLiteral("Tags"), tagList_,
      [this](const QStringList& tags) {
        tagList_ = tags;
        change(QStringLiteral("tags"), shopTextList(tagList_));
        tags_->setValues(tagList_);
      },
      QStringLiteral("Categorization tags for this shop"), 50, this);
  tags_->setObjectName(QStringLiteral("tags"));
  column()->addWidget(tags_);
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes"));
}

// Returns a card with its frame alone; the caller stores it in cards_ at `index`. The position is
// captured for good, which works because cards are added and dropped at the end of the list, never
// in the middle.
ShopForm::ItemCard ShopForm::makeFrame(int index) {
  ItemCard c;
  auto* frame = new CardFrame(
      [this, index](Qt::FocusReason reason) {
        fillCard(index);
        const ItemCard& made = cards_[index];
        // Shift+Tab enters the card from behind and so lands on its last input, the stock, while
        // Tab lands on the name. For other reasons, such as a fill after painting, the focus stays
        // where it is.
        if (reason == Qt::BacktabFocusReason) made.stock->editor()->setFocus(reason);
        else if (reason == Qt::TabFocusReason) made.name->editor()->setFocus(reason);
      },
      this);
  c.card = frame;
  c.card->setObjectName(QStringLiteral("shopItemCard"));
  c.card->setFrameShape(QFrame::StyledPanel);
  c.card->setAccessibleName(QStringLiteral("Inventory item"));
  // Zero until the first card has been measured. Later frames take the known height at once, so
  // the scroll range is about right before they are filled.
  if (cardHeight_ > 0) c.card->setFixedHeight(cardHeight_);
  cardsLayout_->addWidget(c.card);
  c.card->show();
  // A card added later goes after the one before it, not to the end of the tab order.
  if (addItem_) {
    QWidget* before = nullptr;
    // The card before may be filled or still a frame, so the new one follows either its stock
    // input or the frame itself.
    if (index > 0) before = cards_[index - 1].name ? cards_[index - 1].stock->editor() : cards_[index - 1].card;
    // Reached without a result when this is the first card, as after adding to an empty shop. The
    // walk goes back from the add button to the nearest widget that takes Tab itself, and ends if
    // it comes round to the button again.
    for (QWidget* w = addItem_->previousInFocusChain(); !before && w != addItem_; w = w->previousInFocusChain()) {
      if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w != c.card) before = w;
    }
    if (before) QWidget::setTabOrder(before, c.card);
  }
  return c;
}

void ShopForm::fillCard(int index) {
  // A frame being removed may still ask.
  if (index >= static_cast<int>(cards_.size())) return;
  ItemCard& c = cards_[index];
  // The name input is the mark of a filled card throughout this class. Returning here makes
  // repeated calls harmless, which matters because scrolling, painting, focus and saving can all
  // ask for the same card.
  if (c.name) return;
  // Lifts the fixed height the frame had while empty, so the new layout can decide it.
  c.card->setMinimumHeight(0);
  c.card->setMaximumHeight(QWIDGETSIZE_MAX);
  auto* column = new QVBoxLayout(c.card);
  column->setContentsMargins(12, 8, 8, 8);
  column->setSpacing(8);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  column->addLayout(first);
  // Repeated inputs carry their label inside: a shop may list hundreds.
  TtrpgTextField::Options nameOptions =
      TtrpgTextField::line(QStringLiteral("Item Name *"), {}, kTtrpgLineLimit, TtrpgCharacters::any, true);
  nameOptions.requiredMessage = QStringLiteral("Item name is required");
  c.name = new TtrpgTextField(nameOptions, c.card);
  c.name->setObjectName(QStringLiteral("item.item_name"));
  first->addWidget(c.name, 2);
  c.description = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Description"), {}, 500,
                                                          TtrpgCharacters::any, true),
                                     c.card);
  c.description->setObjectName(QStringLiteral("item.description"));
  first->addWidget(c.description, 3);
  c.remove = new QToolButton(c.card);
  // The icon is made once and shared by the cards.
  if (removeIcon_.isNull()) {
    removeIcon_ = formIcon(QStringLiteral("delete_outline"), currentAppTheme().colorScheme.onSurfaceVariant, 20);
  }
  c.remove->setIcon(removeIcon_);
  c.remove->setToolTip(QStringLiteral("Remove item"));
  c.remove->setAccessibleName(QStringLiteral("Remove item"));
  c.remove->setAutoRaise(true);
  first->addWidget(c.remove);

  auto* second = new QHBoxLayout;
  second->setSpacing(8);
  column->addLayout(second);
  c.price = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Price"), {}, 10, TtrpgCharacters::any, true),
                               c.card);
  c.price->setObjectName(QStringLiteral("item.price"));
  c.price->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  second->addWidget(c.price, 1, Qt::AlignTop);
  c.currency = new TtrpgChoiceField(QStringLiteral("Currency"), kShopCurrencies, c.card);
  c.currency->setObjectName(QStringLiteral("item.currency"));
  second->addWidget(c.currency, 1, Qt::AlignTop);
  c.rarity = new TtrpgChoiceField(QStringLiteral("Rarity"), kTtrpgItemRarities, c.card);
  c.rarity->setObjectName(QStringLiteral("item.rarity"));
  second->addWidget(c.rarity, 1, Qt::AlignTop);
  c.type = new TtrpgChoiceField(QStringLiteral("Type"), kTtrpgItemTypes, c.card);
  c.type->setObjectName(QStringLiteral("item.item_type"));
  second->addWidget(c.type, 1, Qt::AlignTop);
  auto* stockColumn = new QVBoxLayout;
  stockColumn->setSpacing(2);
  c.stock = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Stock"), QStringLiteral("-1"), 6,
                                                    TtrpgCharacters::any, true),
                               c.card);
  c.stock->setObjectName(QStringLiteral("item.stock_quantity"));
  c.stock->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  c.stock->editor()->setToolTip(QStringLiteral("Stock"));
  stockColumn->addWidget(c.stock);
  stockColumn->addWidget(ttrpgCaption(QStringLiteral("Use -1 for unlimited"), c.card));
  second->addLayout(stockColumn, 1);

  // The inputs stay at their position and edit whichever item is there.
  connect(c.name, &TtrpgTextField::edited, this,
          [this, index](const QString& text) { setItem(index, "item_name", text.toStdString()); });
  connect(c.description, &TtrpgTextField::edited, this,
          [this, index](const QString& text) { setItem(index, "description", text.toStdString()); });
  connect(c.price, &TtrpgTextField::edited, this, [this, index](const QString& text) {
    if (index >= static_cast<int>(inventory_.size())) return;
    // The currency is read from the item as it is now, since the price input knows nothing of it.
    // The item's price list is then replaced by a single price made of the typed amount and that
    // currency.
    const QString currency = shopShownCurrency(shopPrices(inventory_[index]));
    setItem(index, "prices", Json::array({shopPrice(currency, shopTypedAmount(text))}));
  });
  connect(c.currency, &TtrpgChoiceField::picked, this, [this, index](const QString& currency) {
    if (index >= static_cast<int>(inventory_.size())) return;
    // The amount takes the same route as if the user had typed the text on the card, so changing
    // the currency keeps the number shown. The pointer is used up within this statement because
    // the list it points into may be a temporary.
    const double amount = shopTypedAmount(shopFormatPrice(shopShownAmount(shopPrices(inventory_[index]))));
    setItem(index, "prices", Json::array({shopPrice(currency.isEmpty() ? QStringLiteral("gold") : currency, amount)}));
  });
  connect(c.rarity, &TtrpgChoiceField::picked, this, [this, index](const QString& rarity) {
    // An empty choice is stored as common, which is also what showItem() displays for a missing
    // rarity.
    setItem(index, "rarity", (rarity.isEmpty() ? QStringLiteral("common") : rarity).toStdString());
  });
  connect(c.type, &TtrpgChoiceField::picked, this,
          [this, index](const QString& type) { setItem(index, "item_type", type.toStdString()); });
  connect(c.stock, &TtrpgTextField::edited, this,
          [this, index](const QString& text) { setItem(index, "stock_quantity", shopTypedStock(text)); });
  connect(c.remove, &QToolButton::clicked, this, [this, index] {
    if (index >= static_cast<int>(inventory_.size())) return;
    // The item goes from the middle but the card goes from the end. With three items, removing the
    // one at 0 drops card 2, and cards 0 and 1 then show what were items 1 and 2.
    inventory_.erase(inventory_.begin() + index);
    drawInventory();
    emitInventory();
  });
  // Children added to a frame that is already visible stay hidden until shown, and a layout leaves
  // hidden widgets out. Without this the height measured below would be too small.
  for (QWidget* child : c.card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->show();
  // Made after the frames, the inputs would come last in the tab order: they
  // go where their frame stands (which must still take the focus for that).
  // A drop-down's list is a popup window of its own, outside the chain.
  QWidget* previous = c.card;
  for (QWidget* input : c.card->findChildren<QWidget*>()) {
    if (!(input->focusPolicy() & Qt::TabFocus) || input->focusProxy() || input->window() != c.card->window()) continue;
    // Each input is linked behind the previous one, beginning at the frame, so the whole card
    // takes the frame's place in the chain.
    QWidget::setTabOrder(previous, input);
    previous = input;
  }
  // Comes after the tab order is set, because it takes away the focus policy the frame needed for
  // that. The cast holds because makeFrame() creates every card as a CardFrame.
  static_cast<CardFrame*>(c.card)->filled();
  // Has to follow the making of the inputs, as showItem() skips a card without them.
  showItem(index);
  // Forces the layout to settle now, so that the size hint read by takeCardHeight() counts the new
  // inputs.
  column->activate();
  if (cardHeight_ == 0) takeCardHeight(c);
}

// Filled cards are left to their own layout; the height is fixed for empty frames and kept for
// those made later.
void ShopForm::takeCardHeight(const ItemCard& made) {
  cardHeight_ = made.card->sizeHint().height();
  for (const ItemCard& other : cards_) {
    if (!other.name) other.card->setFixedHeight(cardHeight_);
  }
}


// Evens out the number of cards, then shows the items again. The constructor asks for lazy
// drawing: with 300 items, card 0 gets its inputs here and the other 299 stay frames until needed.
void ShopForm::drawInventory(bool lazily) {
  while (cards_.size() > inventory_.size()) {
    // The card's own remove button may be what asked for this redraw.
    cards_.back().card->hide();
    cards_.back().card->deleteLater();
    cards_.pop_back();
  }
  while (cards_.size() < inventory_.size()) {
    const int index = static_cast<int>(cards_.size());
    cards_.push_back(makeFrame(index));
    // The first card is made at once: it gives the frames their height.
    if (!lazily || index == 0) fillCard(index);
  }
  // Every filled card is refreshed, since a removal shifts the items behind it to other cards.
  for (int i = 0; i < static_cast<int>(inventory_.size()); ++i) {
    if (cards_[i].name) showItem(i);
  }
  // A shorter list can pull empty frames up into view.
  fillCardsInView();
}

const ShopForm::ItemCard& ShopForm::card(int index) {
  // An index past the end is ignored here, and at() then throws. The returned reference holds
  // until a card is added or removed.
  fillCard(index);
  return cards_.at(index);
}

int ShopForm::madeCards() const {
  return static_cast<int>(std::count_if(cards_.begin(), cards_.end(), [](const ItemCard& c) { return c.name; }));
}

void ShopForm::fillCardsInView() {
  // Before the first layout pass every frame stands at its default place.
  if (cards_.empty() || !isVisible() || cardsLayout_->geometry().isEmpty()) return;
  // Widened above and below, so that cards just outside the view are filled before they are
  // scrolled to.
  const QRect area = ttrpgAreaInView(this).adjusted(0, -kTtrpgFillMargin, 0, kTtrpgFillMargin);
  if (area.isEmpty()) return;
  for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
    if (!cards_[i].name && cards_[i].card->geometry().intersects(area)) fillCard(i);
  }
}

void ShopForm::showEvent(QShowEvent* event) {
  TtrpgEntryForm::showEvent(event);
  // Tried at each show until the scroll watch is in place, then skipped.
  if (!watchingScroll_) {
    // Polished now: the made card's height may differ from the first measure.
    if (!cards_.empty() && cards_.front().name) takeCardHeight(cards_.front());
    watchingScroll_ = ttrpgOnEnclosingScroll(this, [this] { fillCardsInView(); });
  }
  fillCardsInView();
}

void ShopForm::resizeEvent(QResizeEvent* event) {
  TtrpgEntryForm::resizeEvent(event);
  fillCardsInView();
}

// Moving the form within its parent, as scrolling can do, changes which cards are in view just as
// resizing does.
void ShopForm::moveEvent(QMoveEvent* event) {
  TtrpgEntryForm::moveEvent(event);
  fillCardsInView();
}

void ShopForm::showItem(int index) {
  const Json& item = inventory_[index];
  const ItemCard& c = cards_[index];
  if (!c.name) return;
  const std::vector<Json> prices = shopPrices(item);
  c.name->showStored(shopMemberText(item, "item_name"));
  c.description->showStored(shopMemberText(item, "description"));
  c.price->showStored(shopFormatPrice(shopShownAmount(prices)));
  const Json currency(shopShownCurrency(prices).toStdString());
  c.currency->showStored(&currency);
  const QString storedRarity = shopMemberText(item, "rarity");
  // A missing or unknown rarity is shown as common. This affects the display alone: the stored
  // text stays until the user picks another.
  const Json rarity((kTtrpgItemRarities.contains(storedRarity) ? storedRarity : QStringLiteral("common")).toStdString());
  c.rarity->showStored(&rarity);
  const Json type(shopMemberText(item, "item_type").toStdString());
  c.type->showStored(&type);
  // An item without a stock value shows -1, which the caption under the input explains as
  // unlimited.
  c.stock->showStored(shopMemberText(item, "stock_quantity", QStringLiteral("-1")));
}

// Checks the items rather than the inputs, because many cards may have none yet. It goes on after
// the first blank name so that all of them get marked. With the names "Rope", two spaces and an
// empty text, cards 1 and 2 are filled and marked, card 1 takes the focus and the result is false.
// An empty inventory passes.
bool ShopForm::readyToSave() {
  TtrpgTextField* first = nullptr;
  for (int i = 0; i < static_cast<int>(inventory_.size()); ++i) {
    if (!shopMemberText(inventory_[i], "item_name").trimmed().isEmpty()) continue;
    fillCard(i);
    cards_[i].name->markIfBlank();
    if (!first) first = cards_[i].name;
  }
  if (!first) return true;
  first->editor()->setFocus(Qt::OtherFocusReason);
  return false;
}

// The path by which the inputs of a card change its item. It reports but does not redraw, as the
// input being edited already shows the new value.
void ShopForm::setItem(int index, const char* key, Json value) {
  if (index >= static_cast<int>(inventory_.size())) return;
  Json& item = inventory_[index];
  // Writing by key needs an object, so an entry of another kind is replaced by a default item
  // first.
  if (!item.is_object()) item = shopDefaultItem();
  item[key] = std::move(value);
  emitInventory();
}

// The key differs from the member's name: the list is stored as inventory_hints. Blank or
// unfinished items are reported too; readyToSave() is what holds them back.
void ShopForm::emitInventory() {
  Json list = Json::array();
  for (const Json& item : inventory_) list.push_back(item);
  change(QStringLiteral("inventory_hints"), list);
}

}  // namespace tellwick::ttrpg
