// The reader of a chapter's stored JSON on arbitrary bytes (a synced row is
// outside input). The read straight from the text must give what the read
// through the whole JSON tree gives: the same nodes, or the same error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/log/debug_log.h"

namespace {

using tellwick::editor::DocumentSerializer;

// Fresh ids are made for nodes stored without one, so they are left out.
std::string comparable(const DocumentSerializer::DocumentPtr& document) {
  std::string lines;
  for (const QString& line : DocumentSerializer::documentToLines(*document)) lines += line.toStdString() + '\n';
  for (const auto& node : *document) lines += node->typeName().toStdString() + ' ';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A repeated id is logged for each input: the log would set the pace.
  static const bool quiet = [] {
    tellwick::setLogToStderr(false);
    tellwick::configureLogFile(QString());
    return true;
  }();
  (void)quiet;
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  auto direct = DocumentSerializer::fromJsonFlexible(content);
  auto whole = DocumentSerializer::fromJsonWholeTree(content);
  if (direct.ok() != whole.ok()) std::abort();
  if (!direct.ok()) return 0;
  if (comparable(direct.value()) != comparable(whole.value())) std::abort();
  // What is read writes back as JSON that reads again.
  if (!DocumentSerializer::fromJsonFlexible(DocumentSerializer::toJson(*direct.value())).ok()) std::abort();
  return 0;
}
