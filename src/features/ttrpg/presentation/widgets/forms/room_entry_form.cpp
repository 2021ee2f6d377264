/*
 * Builds the form for one dungeon room in its constructor, as a fixed run of text inputs from the
 * room's name down to internal notes. Each call pairs a field key with a label and a hint, and the
 * order of the calls is the order of the inputs. It keeps no state of its own.
 */
#include "features/ttrpg/presentation/widgets/forms/room_entry_form.h"

namespace tellwick::ttrpg {

RoomEntryForm::RoomEntryForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  // The star marks the room's heading only; no rule is attached to it.
  addTextField(QStringLiteral("roomName"), QStringLiteral("Room Name *"), QStringLiteral("e.g., The Sealed Vault"));
  addMultilineField(QStringLiteral("readAloud"), QStringLiteral("Read Aloud Text"),
                    QStringLiteral("Descriptive text to read aloud"), 3, 4);
  addMultilineField(QStringLiteral("description"), QStringLiteral("Description"),
                    QStringLiteral("Additional details for the GM"), 3, 4);
  addTextField(QStringLiteral("monsters"), QStringLiteral("Monsters"), QStringLiteral("e.g., 2x Skeleton Guard"));
  addTextField(QStringLiteral("treasure"), QStringLiteral("Treasure"), QStringLiteral("e.g., 150 coin, Crown Fragment"));
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes"));
}

}  // namespace tellwick::ttrpg
