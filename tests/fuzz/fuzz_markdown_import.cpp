// The Markdown reader on arbitrary bytes: the whole input as one file, the
// input cut at NUL bytes as several files (each piece's first line its name;
// the whole input, NULs and all, is refused as no text unless it is UTF-16),
// and the front-matter reader on its own. The front matter's JSON must stay
// valid JSON whatever the input.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "features/import/data/parsers/import_text.h"
#include "features/import/data/parsers/markdown_codec.h"
#include "features/import/data/parsers/markdown_parser.h"
#include "platform/json/json.h"

namespace {

using namespace tellwick::importing;

void requireJson(const std::optional<QString>& text) {
  if (text && !tellwick::parseJson(*text).ok()) std::abort();
}

std::vector<ImportFile> filesOf(const QByteArray& input) {
  std::vector<ImportFile> files;
  for (const QByteArray& piece : input.split('\0')) {
    const qsizetype newline = piece.indexOf('\n');
    const QByteArray name = newline < 0 ? piece : piece.left(newline);
    files.push_back({newline < 0 ? QByteArray() : piece.mid(newline + 1), decodeUtf8Lenient(name)});
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const MarkdownParser parser;
  const ImportRead readOne = parser.parse(input, QStringLiteral("fuzz.md"));
  // Bytes that are no text (a NUL outside UTF-16) give that one refusal and nothing else.
  if (const auto refused = importNotTextError(input)) {
    if (readOne || readOne.error() != *refused) std::abort();
  } else {
    if (!readOne || !readOne.value()) std::abort();
    const ImportPreview& one = *readOne.value();
    requireJson(one.frontMatterJson);
    if (one.chapters.empty()) std::abort();
  }

  if (input.contains('\0')) {
    const ImportRead readSeveral = parser.parseMultiple(filesOf(input));
    if (!readSeveral || !readSeveral.value()) std::abort();
    const ImportPreview& several = *readSeveral.value();
    if (several.chapters.size() != static_cast<std::size_t>(input.count('\0') + 1)) std::abort();
  }

  const FrontMatterSplit split = MarkdownCodec().extractFrontMatter(decodeImportText(input));
  if (split.frontMatter) requireJson(MarkdownCodec::toJson(*split.frontMatter));
  return 0;
}
