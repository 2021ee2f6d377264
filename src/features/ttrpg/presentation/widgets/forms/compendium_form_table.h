#pragma once

// The form of each compendium kind, by kind. Each form edits the profile's
// field map and reports every change through `onFieldChanged`; every kind
// has one.

#include <QString>
#include <QWidget>
#include <functional>
#include <map>

#include "features/ttrpg/domain/compendium_document_type.h"
#include "features/ttrpg/presentation/widgets/shared/entity_suggestion.h"
#include "platform/json/json.h"

namespace tellwick::ttrpg {

struct CompendiumFormInputs {
  // The profile's own map; forms read it and never write it themselves.
  const Json* customFields = nullptr;
  std::function<void(const QString& key, const Json& value)> onFieldChanged;
  // The profile's entity search, for the forms with link fields.
  EntitySearch searchEntities;
};

using CompendiumFormBuilder = std::function<QWidget*(const CompendiumFormInputs& inputs, QWidget* parent)>;

// The kind whose form an entry shows: spells and feats of a qob project use
// the ability form, stat blocks the item form.
CompendiumDocumentType compendiumFormKind(CompendiumDocumentType kind, bool qobSystem);

std::map<CompendiumDocumentType, CompendiumFormBuilder>& compendiumFormBuilders();

// The entry's form.
QWidget* buildCompendiumForm(CompendiumDocumentType kind, bool qobSystem, const CompendiumFormInputs& inputs,
                             QWidget* parent);

}  // namespace tellwick::ttrpg
