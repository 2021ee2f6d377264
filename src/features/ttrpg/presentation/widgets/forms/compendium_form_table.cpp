#include "features/ttrpg/presentation/widgets/forms/compendium_form_table.h"

namespace tellwick::ttrpg {

CompendiumDocumentType compendiumFormKind(CompendiumDocumentType kind, bool qobSystem) {
  using K = CompendiumDocumentType;
  if (kind == K::statBlock) return K::item;
  if (qobSystem && (kind == K::spell || kind == K::feat)) return K::ability;
  return kind;
}

std::map<CompendiumDocumentType, CompendiumFormBuilder>& compendiumFormBuilders() {
  static std::map<CompendiumDocumentType, CompendiumFormBuilder> builders;
  return builders;
}

QWidget* buildCompendiumForm(CompendiumDocumentType kind, bool qobSystem, const CompendiumFormInputs& inputs,
                             QWidget* parent) {
  const auto& builders = compendiumFormBuilders();
  const auto found = builders.find(compendiumFormKind(kind, qobSystem));
  return found == builders.end() || !found->second ? nullptr : found->second(inputs, parent);
}

}  // namespace tellwick::ttrpg
