#pragma once

// Script blocks as one line of text each, so a whole block list reads (and
// compares) as a string: "type 'text' @speaker [start-end style]".

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "features/export/domain/entities/export_block.h"

namespace tellwick::importing {

std::string describeBlock(const exporting::ExportBlock& block);
std::string describeBlocks(const std::vector<exporting::ExportBlock>& blocks);
// A file of the test resources (":/fixtures/<path>").
QByteArray importFixture(const QString& path);

}  // namespace tellwick::importing
