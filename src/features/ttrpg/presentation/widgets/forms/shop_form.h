#pragma once

// A shop: its description, shopkeeper (as text and as a link to a
// character), a linked location, an inventory of priced items, services,
// atmosphere, tags and notes. The inventory, services and tags are working
// copies made once when it opens (an older one-line inventory converted);
// each card edits its item in place and the whole list is reported.
// A card gets its inputs only once it comes into view (or takes the focus,
// or is asked for): a shop may list hundreds of items, and eight inputs a
// card would make opening it slow. Until then it is an empty frame of a
// card's height.

#include <QIcon>
#include <QStringList>
#include <vector>

#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

class QAbstractButton;
class QFrame;
class QToolButton;

namespace tellwick::ttrpg {

class TtrpgChipInputField;

class ShopForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit ShopForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);

  // The inputs are null until the card is made (see card()).
  struct ItemCard {
    QFrame* card = nullptr;
    TtrpgTextField* name = nullptr;
    TtrpgTextField* description = nullptr;
    QToolButton* remove = nullptr;
    TtrpgTextField* price = nullptr;
    TtrpgChoiceField* currency = nullptr;
    TtrpgChoiceField* rarity = nullptr;
    TtrpgChoiceField* type = nullptr;
    TtrpgTextField* stock = nullptr;
  };

  const std::vector<Json>& inventory() const { return inventory_; }
  int itemCards() const { return static_cast<int>(cards_.size()); }
  // Makes the card's inputs first when it has none yet.
  const ItemCard& card(int index);
  // How many cards have their inputs.
  int madeCards() const;
  QAbstractButton* addItemButton() const { return addItem_; }
  TtrpgChipInputField* serviceChips() const { return services_; }
  TtrpgChipInputField* tagChips() const { return tags_; }
  // An item with a blank name is refused: its card's name is marked and the
  // first such takes the focus.
  bool readyToSave() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  class CardFrame;

  ItemCard makeFrame(int index);
  // Makes card `index`'s inputs, shows its item and places them in the tab order.
  void fillCard(int index);
  // The made card's height becomes every empty frame's.
  void takeCardHeight(const ItemCard& made);
  // Fills the cards in or near the part of the form that can be seen.
  void fillCardsInView();
  void drawInventory(bool lazily = false);
  void showItem(int index);
  void setItem(int index, const char* key, Json value);
  void emitInventory();

  std::vector<Json> inventory_;
  QStringList serviceList_;
  QStringList tagList_;
  std::vector<ItemCard> cards_;
  QVBoxLayout* cardsLayout_ = nullptr;
  QAbstractButton* addItem_ = nullptr;
  TtrpgChipInputField* services_ = nullptr;
  TtrpgChipInputField* tags_ = nullptr;
  QIcon removeIcon_;
  int cardHeight_ = 0;  // of a made card, for the empty frames
  bool watchingScroll_ = false;
};

}  // namespace tellwick::ttrpg
