#pragma once

// The starter content of a special page: a short document with placeholder
// texts in square brackets for the writer to replace, as compact document
// JSON with its keys in a fixed order. Each call draws new node ids; the
// copyright page carries the clock's year.

#include <functional>
#include <optional>
#include <string>

#include "features/documents/domain/section_type.h"
#include "platform/time/date_time.h"

namespace tellwick::exporting {

using TemplateClock = std::function<DateTime()>;

// None for chapter, scene, beat and as-is, which start empty. Without a
// clock the local time is read.
std::optional<std::string> getSectionTypeTemplate(binder::SectionType type, const TemplateClock& clock = {});

}  // namespace tellwick::exporting
