#pragma once

// A shop: its description, shopkeeper (as text and as a link to a
// character), a linked location, an inventory of priced items, services,
// atmosphere, tags and notes. The inventory, services and tags are working
// copies made once when it opens (an older one-line inventory converted);
// each card edits its item in place and the whole list is reported.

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
  const ItemCard& card(int index) const { return cards_.at(index); }
  QAbstractButton* addItemButton() const { return addItem_; }
  TtrpgChipInputField* serviceChips() const { return services_; }
  TtrpgChipInputField* tagChips() const { return tags_; }

 private:
  ItemCard makeCard(int index);
  void drawInventory();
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
};

}  // namespace tellwick::ttrpg
