/*
 * Builds the feat form in its constructor, each input bound to its own key in the field map. Only
 * the description carries a required message. Level and action cost are plain text fields rather
 * than numbers or fixed choices, so "4th" and "Level 8" can both be entered.
 */
#include "features/ttrpg/presentation/widgets/forms/feat_form.h"

#include <QHBoxLayout>

namespace tellwick::ttrpg {

FeatForm::FeatForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  addField(QStringLiteral("description"), {.label = QStringLiteral("Description *"),
                                           .hint = QStringLiteral("What does this feat do?"),
                                           .limit = kTtrpgTextLimit,
                                           .multiline = true,
                                           .requiredMessage = QStringLiteral("Required")});
  // Level and traits share this row because both calls pass `line`; the fields after them leave it
  // out and are placed below.
  auto* line = new QHBoxLayout;
  line->setSpacing(12);
  column()->addLayout(line);
  addTextField(QStringLiteral("feat_level"), QStringLiteral("Level (optional)"), QStringLiteral("e.g., 4th, Level 8"),
               line);
  addTextField(QStringLiteral("traits"), QStringLiteral("Traits (optional)"),
               QStringLiteral("General, Skill, Fighter..."), line);
  addTextField(QStringLiteral("action_cost"), QStringLiteral("Action Cost (optional)"),
               QStringLiteral("[one-action] / [reaction]"));
  addTextField(QStringLiteral("prerequisites"), QStringLiteral("Prerequisites (optional)"),
               QStringLiteral("e.g., Strength 13, proficiency with martial weapons"));
  addTextField(QStringLiteral("trigger"), QStringLiteral("Trigger (optional)"),
               QStringLiteral("e.g., A creature within 5 feet takes the Attack action"));
  // The empty braces leave this field without a hint, since a text is expected in that place.
  addTextField(QStringLiteral("requirements"), QStringLiteral("Requirements (optional)"), {});
  addTextField(QStringLiteral("frequency"), QStringLiteral("Frequency (optional)"),
               QStringLiteral("e.g., Once per long rest, 3/day"));
  addMultilineField(QStringLiteral("special"), QStringLiteral("Special (optional)"),
                    QStringLiteral("Additional rules or exceptions"));
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes (not exported)"));
}

}  // namespace tellwick::ttrpg
