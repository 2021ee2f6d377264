/*
 * Builds the GM note's form in its constructor: a title line and two separate longer texts, bound
 * to the keys `gmTitle`, `noteText` and `notes`.
 */
#include "features/ttrpg/presentation/widgets/forms/dm_note_form.h"

namespace tellwick::ttrpg {

DmNoteForm::DmNoteForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  addTextField(QStringLiteral("gmTitle"), QStringLiteral("Title"), QStringLiteral("e.g., Pacing Note"));
  addMultilineField(QStringLiteral("noteText"), QStringLiteral("Note Text"), QStringLiteral("Notes for the GM"), 5, 6);
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes"));
}

}  // namespace tellwick::ttrpg
