/*
 * Builds the handout form in its constructor, each input bound to a key of the field map. The file
 * reference is an ordinary text field, so nothing here checks that the path or asset exists. The
 * reveal condition is free text as well and isn't tied to the visibility switch: using one changes
 * nothing in the other.
 */
#include "features/ttrpg/presentation/widgets/forms/handout_form.h"

namespace tellwick::ttrpg {

HandoutForm::HandoutForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  addChoiceField(QStringLiteral("handout_type"), QStringLiteral("Handout Type *"),
                 {QStringLiteral("map"), QStringLiteral("letter"), QStringLiteral("journal"), QStringLiteral("diagram"),
                  QStringLiteral("image"), QStringLiteral("other")});
  addMultilineField(QStringLiteral("description"), QStringLiteral("Description"), QStringLiteral("What is this handout?"));
  addTextField(QStringLiteral("file"), QStringLiteral("File Reference (path or asset name)"),
               QStringLiteral("e.g., maps/tavern_ground_floor.png"));
  addSwitchRow(QStringLiteral("player_visible"), QStringLiteral("Player Visible"),
               QStringLiteral("Can players see this handout?"), true);
  addTextField(QStringLiteral("reveal_condition"), QStringLiteral("Reveal Condition"),
               QStringLiteral("e.g., After the party defeats the guardian"));
  addChipField(QStringLiteral("tags"), QStringLiteral("Tags"));
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes"));
}

}  // namespace tellwick::ttrpg
