/*
 * Maps each import format to a parser and runs it behind one function type, so the bloc can start
 * any reader the same way. The parsers work in a single call, so progress is reported only at the
 * start and the end, and runImportReader is the outer shell that turns exceptions into ordinary
 * failures.
 */
#include "features/import/bloc/import_readers.h"

#include <exception>

#include "features/import/data/parsers/docx_parser.h"
#include "features/import/data/parsers/fdx_parser.h"
#include "features/import/data/parsers/fountain_parser.h"
#include "features/import/data/parsers/markdown_parser.h"
#include "features/import/data/parsers/scrivener_parser.h"

namespace tellwick::importing {

namespace {

// The unit of Markdown progress: the bytes of all the files together.
qint64 readerInputBytes(const ReaderInput& input) {
  qint64 total = 0;
  for (const ImportFile& file : input.files) total += file.bytes.size();
  return total;
}

ImportRead readMarkdown(const ReaderInput& input) {
  // No files means no preview rather than an error, as in readFile.
  if (input.files.empty()) return std::optional<ImportPreview>();
  const qint64 total = readerInputBytes(input);
  if (input.progress) input.progress(0, total);
  const MarkdownParser parser;
  ImportRead read =
      input.multiple ? parser.parseMultiple(input.files) : parser.parse(input.files.front().bytes, input.files.front().name);
  if (input.progress) input.progress(total, total);
  return read;
}

// The readers of one file, its bytes the progress's units.
template <class Parser>
ImportRead readFile(const ReaderInput& input) {
  if (input.files.empty()) return std::optional<ImportPreview>();
  const ImportFile& file = input.files.front();
  if (input.progress) input.progress(0, file.bytes.size());
  // A new parser for each call, so what a parser remembers about one file does not reach another
  // or a worker running beside it.
  ImportRead read = Parser().parse(file.bytes, file.name);
  if (input.progress) input.progress(file.bytes.size(), file.bytes.size());
  return read;
}

}  // namespace

const std::vector<ImportReaderEntry>& importReaders() {
  static const std::vector<ImportReaderEntry> readers = {
      {ImportFormat::docx, &readFile<DocxParser>},
      {ImportFormat::scrivener, &readFile<ScrivenerParser>},
      {ImportFormat::markdown, &readMarkdown},
      {ImportFormat::fountain, &readFile<FountainParser>},
      {ImportFormat::fdx, &readFile<FdxParser>},
  };
  return readers;
}

// The first match wins. The pointer points into the given vector and is valid only while that
// vector is unchanged.
const ImportReaderEntry* findImportReader(const std::vector<ImportReaderEntry>& readers, ImportFormat format) {
  for (const ImportReaderEntry& entry : readers) {
    if (entry.format == format) return &entry;
  }
  return nullptr;
}

// Parser exceptions end here and become a value, so the bloc shows their text like any other read
// error.
ImportRead runImportReader(const ReaderFunction& read, const ReaderInput& input) {
  try {
    return read(input);
  } catch (const std::exception& e) {
    return fail(ImportReadError{QString::fromUtf8(e.what())});
  } catch (...) {
    return fail(ImportReadError{QStringLiteral("unknown error")});
  }
}

}  // namespace tellwick::importing
