#pragma once

// The texts of the readers' limits: an archive or an XML part past one of
// them is refused with a reader error, not read as a damaged file.

#include <optional>

#include "features/import/domain/entities/import_entities.h"
#include "platform/xml/xml_element_tree.h"
#include "platform/zip/zip_reader.h"

namespace tellwick::importing {

// None for a failure that is not a limit.
std::optional<ImportReadError> importLimitError(const zip::ZipReadFailure& failure, const zip::ZipLimits& limits);
std::optional<ImportReadError> importLimitError(const xml::XmlTreeFailure& failure);

}  // namespace tellwick::importing
