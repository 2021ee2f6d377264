#pragma once

// The starter content of a special page: a short document with placeholder
// texts in square brackets for the writer to replace, as compact document
// JSON. Each call draws new node ids; the copyright page carries this year.

#include <optional>
#include <string>

#include "features/binder/domain/section_type.h"

namespace tellwick::binder {

// None for chapter, scene, beat and as-is, which start empty.
std::optional<std::string> getSectionTypeTemplate(SectionType type);

}  // namespace tellwick::binder
