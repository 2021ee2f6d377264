#pragma once

// What the bionic views' plain cards show for a custom block: an icon, a
// title and body lines (empty values left out). Blocks without a card
// (affiliations, separators, tasks, images, rules) give none; stat blocks
// have a card of their own.

#include <QString>
#include <optional>

#include "brava_editor/core/document_node.h"

namespace tellwick::editing {

struct BionicCardContent {
  QString icon;  // a Material icon name
  QString title;
  QString body;  // lines joined with a line break
  friend bool operator==(const BionicCardContent&, const BionicCardContent&) = default;
};

std::optional<BionicCardContent> bionicBlockCard(const editor::DocumentNode& node);

}  // namespace tellwick::editing
