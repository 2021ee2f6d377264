/*
 * Lays out the editor for one item on top of TtrpgEntryForm, adding the inputs in the order the
 * writer sees them. Rows made through the base class's add helpers are tied to a stored field by
 * the key they are given. Value and weight are built by hand side by side instead: both are filled
 * from the stored fields while the form is constructed, and from then on pass each edit to
 * change() under their own key.
 */
#include "features/ttrpg/presentation/widgets/forms/item_form.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "features/ttrpg/domain/shop_hazard_values.h"
#include "platform/json/json_values.h"

namespace tellwick::ttrpg {
namespace {

// An older value was a map of amount and currency; it shows as one text.
QString itemValueText(const Json* value) {
  if (!value) return {};
  if (!value->is_object()) return jsonTextForm(*value);
  const auto part = [value](const char* key) {
    const auto found = value->find(key);
    return found == value->end() ? QString() : jsonTextForm(*found);
  };
  // A missing member counts as empty text and the trim removes the space it leaves: amount 250
  // with currency gp gives "250 gp", amount 250 alone gives "250", and an empty map gives an empty
  // text.
  return (part("amount") + QLatin1Char(' ') + part("currency")).trimmed();
}

}  // namespace

ItemForm::ItemForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  addField(QStringLiteral("description"), {.label = QStringLiteral("Description *"),
                                           .hint = QStringLiteral("What is this item?"),
                                           .limit = kTtrpgTextLimit,
                                           .multiline = true,
                                           .requiredMessage = QStringLiteral("Required")});
  addChoiceField(QStringLiteral("item_type"), QStringLiteral("Item Type"), kTtrpgItemTypes);
  column()->addWidget(ttrpgCaption(QStringLiteral("The general category of this item"), this));
  addChoiceField(QStringLiteral("rarity"), QStringLiteral("Rarity"), kTtrpgItemRarities);
  addMultilineField(QStringLiteral("flavor_text"), QStringLiteral("Flavor Text"),
                    QStringLiteral("Atmospheric description shown to players"));

  // Value and weight take the stored value once, as they are created: a map
  // or a number would otherwise replace what the writer is typing.
  auto* line = new QHBoxLayout;
  line->setSpacing(12);
  column()->addLayout(line);
  auto* valueColumn = new QVBoxLayout;
  valueColumn->setSpacing(4);
  line->addLayout(valueColumn, 1);
  auto* value = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Value"), QStringLiteral("e.g., 250 gp, 500 coin, priceless")),
                                   this);
  value->setObjectName(QStringLiteral("value"));
  // Filled before the edited signal is connected, so showing the stored value cannot be taken for
  // an edit.
  value->showStored(itemValueText(stored(QStringLiteral("value"))));
  // An edit stores one plain string. An older map therefore stays as stored until the writer first
  // types here, and is then replaced as a whole.
  connect(value, &TtrpgTextField::edited, this,
          [this](const QString& text) { change(QStringLiteral("value"), Json(text.toStdString())); });
  valueColumn->addWidget(value);
  valueColumn->addWidget(ttrpgCaption(QStringLiteral("Price or value in any format"), this));
  valueColumn->addStretch(1);

  auto* weight = new TtrpgTextField(
      TtrpgTextField::line(QStringLiteral("Weight (lbs)"), QStringLiteral("e.g., 3.5"), 20, TtrpgCharacters::points),
      this);
  weight->setObjectName(QStringLiteral("weight"));
  weight->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  weight->showStored(ttrpgStoredText(fields(), QStringLiteral("weight")));
  connect(weight, &TtrpgTextField::edited, this, [this](const QString& text) {
    // Weight is stored as a number, not as text: "3.5" becomes 3.5. An input that does not read as
    // a decimal, such as one just cleared, stores null.
    const std::optional<double> number = readDecimalText(text);
    change(QStringLiteral("weight"), number ? Json(*number) : Json(nullptr));
  });
  // The value column is taller because of its caption, so weight is held at the top to keep both
  // inputs on one level.
  line->addWidget(weight, 1, Qt::AlignTop);

  addTextField(QStringLiteral("damage"), QStringLiteral("Damage"), QStringLiteral("e.g., 1d6+STR slashing, 2d6 fire"));
  addMultilineField(QStringLiteral("attunement"), QStringLiteral("Attunement"),
                    QStringLiteral("e.g., Requires attunement by a spellcaster"));
  addChipField(QStringLiteral("properties"), QStringLiteral("Properties"),
               QStringLiteral("e.g., Heavy, Two-Handed, Magical, Finesse"));
  addChipField(QStringLiteral("tags"), QStringLiteral("Tags"));
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes (not exported)"));
}

}  // namespace tellwick::ttrpg
