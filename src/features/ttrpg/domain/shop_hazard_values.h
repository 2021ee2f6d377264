#pragma once

// How the shop and hazard forms read their stored values, older shapes
// included: a shop's inventory from its item list or the older one-line
// "inventory_text", the price texts its cards show and the numbers typed
// into them; a hazard's lists and whether its mechanics start open.

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/json/json.h"

namespace tellwick::ttrpg {

// Item rarities ("mundane" to "mythic") and item types ("weapon" to
// "quest_item"), in order: the item form and the shop's inventory.
extern const QStringList kTtrpgItemRarities;
extern const QStringList kTtrpgItemTypes;

// {item_name "", description "", prices [{gold, 0.0}], rarity "common",
// item_type "equipment", stock_quantity -1}.
Json shopDefaultItem();
Json shopPrice(const QString& currencyId, double amount);
// A present `inventory_hints` list is the writer's, also when empty: its
// maps as they are, other members as a default item named by their text.
// Only without such a list are the lines of "inventory_text" read, each as
// "name, price, rarity".
std::vector<Json> shopInventory(const Json* fields);
// The price maps of an item's non-empty `prices` list (a member that is no
// map reads as {}); none otherwise.
std::vector<Json> shopPrices(const Json& item);
// An amount as a card shows it: 15.0 as "15", 2.5 as "2.5", a text as it
// is, no amount as "0".
QString shopFormatPrice(const Json* amount);
// A typed amount in the C locale; 0.0 for a text that reads as no finite number.
double shopTypedAmount(const QString& text);
// A typed stock; -1 (unlimited) for a text that reads as no whole number.
qint64 shopTypedStock(const QString& text);

// A hazard's list members that are texts; anything else gives none.
QStringList hazardTexts(const Json* value);
// A hazard's list members that are maps; anything else gives none.
std::vector<Json> hazardMaps(const Json* value);
// Whether the mechanics section starts open: damage or condition entries,
// or a skill, trigger type or area shape that is present and not null.
bool hazardMechanicsPresent(const Json* fields);

}  // namespace tellwick::ttrpg
