/*
 * Sets up a form of five inputs entirely in its constructor, through the base class's field
 * helpers, each tied to a key; it adds no state or behaviour of its own.
 */
#include "features/ttrpg/presentation/widgets/forms/affiliation_form.h"

namespace tellwick::ttrpg {

AffiliationForm::AffiliationForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  addTextField(QStringLiteral("affiliation_name"), QStringLiteral("Affiliation Name"),
               QStringLiteral("e.g., The Night Watch"));
  addChoiceField(QStringLiteral("affiliation_type"), QStringLiteral("Affiliation Type"),
                 {QStringLiteral("Renown"), QStringLiteral("Reputation"), QStringLiteral("Standing")});
  // A text field, not a number field, so its hint can show a signed entry.
  addTextField(QStringLiteral("change"), QStringLiteral("Change"), QStringLiteral("e.g., +5 or -2"));
  addMultilineField(QStringLiteral("reason"), QStringLiteral("Reason"),
                    QStringLiteral("e.g., Rescued the captain's daughter"));
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes"));
}

}  // namespace tellwick::ttrpg
