/*
 * Reads stored shop and hazard fields into lists a form can edit, and converts amounts between
 * JSON and text. Shop inventory comes from the item list when there is one; otherwise each line of
 * the older text is parsed over a default item, so whatever a line lacks or misstates keeps its
 * default. Shop prices hold the place of a malformed member with an empty map, while the hazard
 * lists leave such members out.
 */
#include "features/ttrpg/domain/shop_hazard_values.h"

#include <cmath>

#include "platform/json/json_values.h"

namespace tellwick::ttrpg {

// legacyItem lower-cases its text before looking here, so an entry must be lower case to be
// matched.
const QStringList kTtrpgItemRarities{QStringLiteral("mundane"), QStringLiteral("common"),   QStringLiteral("uncommon"),
                                     QStringLiteral("unusual"), QStringLiteral("rare"),     QStringLiteral("epic"),
                                     QStringLiteral("legendary"), QStringLiteral("mythic")};

const QStringList kTtrpgItemTypes{QStringLiteral("weapon"),    QStringLiteral("armor"),    QStringLiteral("consumable"),
                                  QStringLiteral("equipment"), QStringLiteral("treasure"), QStringLiteral("quest_item")};

namespace {

const Json* shopMember(const Json* fields, const char* key) {
  if (!fields || !fields->is_object()) return nullptr;
  const auto found = fields->find(key);
  return found == fields->end() ? nullptr : &*found;
}

// "Sword, 15 gp, Rare" gives the name "Sword", a price of 15.0 gold and the rarity "rare".
// Splitting gives at least one part, so the name can be read unchecked; parts after the third are
// ignored.
Json legacyItem(const QString& line) {
  const QStringList parts = line.split(u',');
  Json item = shopDefaultItem();
  item["item_name"] = parts.at(0).trimmed().toStdString();
  if (parts.size() >= 2) {
    QString digits;
    // Only digits and points are kept, so "12.5 gp" reads as 12.5. A remainder that is no number,
    // such as "1.2.3", leaves the default price in place.
    for (const QChar c : parts.at(1).trimmed()) {
      if (c.isDigit() || c == u'.') digits += c;
    }
    if (const auto amount = readDecimalText(digits); amount && std::isfinite(*amount)) {
      item["prices"] = Json::array({shopPrice(QStringLiteral("gold"), *amount)});
    }
  }
  if (parts.size() >= 3) {
    const QString rarity = parts.at(2).trimmed().toLower();
    // An unknown rarity leaves the default "common".
    if (kTtrpgItemRarities.contains(rarity)) item["rarity"] = rarity.toStdString();
  }
  return item;
}

}  // namespace

// The amount is stored as a real number even when whole, which is why shopFormatPrice has to drop
// the fraction of 15.0.
Json shopPrice(const QString& currencyId, double amount) {
  return Json{{"currency_id", currencyId.toStdString()}, {"amount", amount}};
}

Json shopDefaultItem() {
  return Json{{"item_name", ""},
              {"description", ""},
              {"prices", Json::array({shopPrice(QStringLiteral("gold"), 0.0)})},
              {"rarity", "common"},
              {"item_type", "equipment"},
              {"stock_quantity", -1}};
}

std::vector<Json> shopInventory(const Json* fields) {
  std::vector<Json> items;
  if (const Json* hints = shopMember(fields, "inventory_hints"); hints && hints->is_array()) {
    for (const Json& element : *hints) {
      if (element.is_object()) {
        items.push_back(element);
      } else {
        Json item = shopDefaultItem();
        item["item_name"] = jsonTextForm(element).toStdString();
        items.push_back(std::move(item));
      }
    }
    return items;
  }
  const QString text = jsonTextForm(shopMember(fields, "inventory_text"));
  for (const QString& line : text.split(u'\n')) {
    // Lines go on untrimmed, since legacyItem trims each part after splitting.
    if (!line.trimmed().isEmpty()) items.push_back(legacyItem(line));
  }
  return items;
}

std::vector<Json> shopPrices(const Json& item) {
  std::vector<Json> prices;
  const Json* list = shopMember(&item, "prices");
  if (!list || !list->is_array()) return prices;
  // Prices keep their stored positions, because a malformed member becomes {} and is not skipped.
  for (const Json& price : *list) prices.push_back(price.is_object() ? price : Json::object());
  return prices;
}

QString shopFormatPrice(const Json* amount) {
  if (!amount || amount->is_null()) return QStringLiteral("0");
  if (amount->is_number_integer()) return jsonTextForm(*amount);
  if (amount->is_number_float()) {
    const double value = amount->get<double>();
    // Whole values are printed in fixed notation, so a large one shows its digits and no exponent.
    // The finite check comes first because infinity equals its own truncation and would pass as
    // whole.
    if (std::isfinite(value) && value == std::trunc(value)) return QString::number(value, 'f', 0);
    return QString::fromStdString(Json(value).dump());
  }
  return jsonTextForm(*amount);
}

double shopTypedAmount(const QString& text) {
  const std::optional<double> amount = readDecimalText(text);
  return amount && std::isfinite(*amount) ? *amount : 0.0;
}

// The fallback is the same -1 that shopDefaultItem puts in "stock_quantity".
qint64 shopTypedStock(const QString& text) { return readIntText(text).value_or(-1); }

QStringList hazardTexts(const Json* value) {
  QStringList texts;
  if (!value || !value->is_array()) return texts;
  for (const Json& element : *value) {
    // Other members are skipped, so positions can differ from the stored list: ["a", 3, "b"] gives
    // "b" index 1.
    if (element.is_string()) texts << toQString(element.get_ref<const std::string&>());
  }
  return texts;
}

std::vector<Json> hazardMaps(const Json* value) {
  std::vector<Json> maps;
  if (!value || !value->is_array()) return maps;
  for (const Json& element : *value) {
    // Skipping non-maps matters to hazardMechanicsPresent: a list such as [null, 3] counts as
    // having no entries.
    if (element.is_object()) maps.push_back(element);
  }
  return maps;
}

bool hazardMechanicsPresent(const Json* fields) {
  if (!hazardMaps(shopMember(fields, "damageEntries")).empty()) return true;
  if (!hazardMaps(shopMember(fields, "conditionEntries")).empty()) return true;
  for (const char* key : {"detectionSkill", "disarmSkill", "avoidanceSkill", "triggerType", "areaShape"}) {
    const Json* value = shopMember(fields, key);
    // Being present is enough: an empty text also counts, and only null or an absent key does not.
    if (value && !value->is_null()) return true;
  }
  return false;
}

}  // namespace tellwick::ttrpg
