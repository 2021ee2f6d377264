#include "features/import/bloc/import_readers.h"

#include <exception>

#include "features/import/data/parsers/docx_parser.h"
#include "features/import/data/parsers/fdx_parser.h"
#include "features/import/data/parsers/fountain_parser.h"
#include "features/import/data/parsers/markdown_parser.h"
#include "features/import/data/parsers/scrivener_parser.h"

namespace tellwick::importing {

namespace {

qint64 readerInputBytes(const ReaderInput& input) {
  qint64 total = 0;
  for (const ImportFile& file : input.files) total += file.bytes.size();
  return total;
}

ReaderOutcome readMarkdown(const ReaderInput& input) {
  if (input.files.empty()) return std::monostate{};
  const qint64 total = readerInputBytes(input);
  if (input.progress) input.progress(0, total);
  const MarkdownParser parser;
  ImportPreview preview =
      input.multiple ? parser.parseMultiple(input.files) : parser.parse(input.files.front().bytes, input.files.front().name);
  if (input.progress) input.progress(total, total);
  return preview;
}

ReaderOutcome readDocx(const ReaderInput& input) {
  if (input.files.empty()) return std::monostate{};
  const ImportFile& file = input.files.front();
  if (input.progress) input.progress(0, file.bytes.size());
  auto read = DocxParser().parse(file.bytes, file.name);
  if (input.progress) input.progress(file.bytes.size(), file.bytes.size());
  if (!read) return ReaderFailure{read.error().message};
  if (!read.value()) return std::monostate{};
  return std::move(*read.value());
}

ReaderOutcome readScrivener(const ReaderInput& input) {
  if (input.files.empty()) return std::monostate{};
  const ImportFile& file = input.files.front();
  if (input.progress) input.progress(0, file.bytes.size());
  auto read = ScrivenerParser().parse(file.bytes, file.name);
  if (input.progress) input.progress(file.bytes.size(), file.bytes.size());
  if (!read) return ReaderFailure{read.error().message};
  if (!read.value()) return std::monostate{};
  return std::move(*read.value());
}

// The script readers always give a preview; a file they cannot read says so in its warnings.
template <class Parser>
ReaderOutcome readScript(const ReaderInput& input) {
  if (input.files.empty()) return std::monostate{};
  const ImportFile& file = input.files.front();
  if (input.progress) input.progress(0, file.bytes.size());
  ImportPreview preview = Parser().parse(file.bytes, file.name);
  if (input.progress) input.progress(file.bytes.size(), file.bytes.size());
  return preview;
}

}  // namespace

const std::vector<ImportReaderEntry>& importReaders() {
  static const std::vector<ImportReaderEntry> readers = {
      {ImportFormat::docx, &readDocx},
      {ImportFormat::scrivener, &readScrivener},
      {ImportFormat::markdown, &readMarkdown},
      {ImportFormat::fountain, &readScript<FountainParser>},
      {ImportFormat::fdx, &readScript<FdxParser>},
  };
  return readers;
}

const ImportReaderEntry* findImportReader(const std::vector<ImportReaderEntry>& readers, ImportFormat format) {
  for (const ImportReaderEntry& entry : readers) {
    if (entry.format == format) return &entry;
  }
  return nullptr;
}

ReaderOutcome runImportReader(const ReaderFunction& read, const ReaderInput& input) {
  try {
    return read(input);
  } catch (const std::exception& e) {
    return ReaderFailure{QString::fromUtf8(e.what())};
  } catch (...) {
    return ReaderFailure{QStringLiteral("unknown error")};
  }
}

}  // namespace tellwick::importing
