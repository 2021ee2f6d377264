/*
 * Builds the dialogue editor from three text rows of the base form. Each row is bound to its
 * stored field only by the key given here, so a changed key loses sight of saved text.
 */
#include "features/ttrpg/presentation/widgets/forms/npc_dialogue_form.h"

namespace tellwick::ttrpg {

NpcDialogueForm::NpcDialogueForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  addTextField(QStringLiteral("npcName"), QStringLiteral("NPC Name"), QStringLiteral("e.g., Captain Brynn"));
  addMultilineField(QStringLiteral("dialogueText"), QStringLiteral("Dialogue Text"),
                    QStringLiteral("What does this NPC say?"), 5, 6);
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes"));
}

}  // namespace tellwick::ttrpg
