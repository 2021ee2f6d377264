/*
 * Builds the spell form in its constructor, as a fixed run of text inputs from the description to
 * internal notes. Inputs go into the form's column one below another, except for two pairs that
 * share a line: range with area, and duration with defense. The hints offer wordings from several
 * rule systems, and nothing here parses what is typed.
 */
#include "features/ttrpg/presentation/widgets/forms/spell_form.h"

#include <QHBoxLayout>

namespace tellwick::ttrpg {

SpellForm::SpellForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  addField(QStringLiteral("description"), {.label = QStringLiteral("Description *"),
                                           .hint = QStringLiteral("What does this spell do?"),
                                           .limit = kTtrpgTextLimit,
                                           .multiline = true,
                                           .requiredMessage = QStringLiteral("Required")});
  addTextField(QStringLiteral("spell_level"), QStringLiteral("Level"), QStringLiteral("3rd-level / Rank 4 / Cost: 8 MP"));
  addTextField(QStringLiteral("category"), QStringLiteral("Category"), QStringLiteral("School or Tradition"));
  addTextField(QStringLiteral("casting_info"), QStringLiteral("Casting Info"), QStringLiteral("1 action / [two-actions]"));
  // Adds an empty line to the column at the moment it is called, so each call must stand where its
  // line is to appear. The components input sits between the two pairs for that reason.
  const auto pair = [this] {
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    column()->addLayout(line);
    return line;
  };
  QHBoxLayout* reach = pair();
  // Passing the line as the last argument puts the input there instead of in the column.
  addTextField(QStringLiteral("range"), QStringLiteral("Range"), QStringLiteral("e.g., 60 feet, Self, Touch"), reach);
  addTextField(QStringLiteral("area"), QStringLiteral("Area (optional)"), QStringLiteral("e.g., 20-foot radius sphere"),
               reach);
  addTextField(QStringLiteral("components"), QStringLiteral("Components"),
               QStringLiteral("V, S, M or Concentrate, Manipulate"));
  QHBoxLayout* lasting = pair();
  addTextField(QStringLiteral("duration"), QStringLiteral("Duration"),
               QStringLiteral("e.g., 1 hour, Concentration up to 10 minutes"), lasting);
  addTextField(QStringLiteral("defense"), QStringLiteral("Defense"), QStringLiteral("DEX save / basic Reflex"), lasting);
  addMultilineField(QStringLiteral("scaling"), QStringLiteral("Scaling"),
                    QStringLiteral("At Higher Levels / Heightened entries"));
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes (not exported)"));
}

}  // namespace tellwick::ttrpg
