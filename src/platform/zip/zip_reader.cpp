#include "platform/zip/zip_reader.h"

#include <zip.h>

#include <array>

namespace tellwick::zip {

namespace {

ZipReadError readErrorOf(int zipError) {
  switch (zipError) {
    case ZIP_ER_NOZIP:
      return ZipReadError::notAnArchive;
    case ZIP_ER_CRC:
      return ZipReadError::crcMismatch;
    case ZIP_ER_COMPNOTSUPP:
      return ZipReadError::unsupportedMethod;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return ZipReadError::encryptedEntry;
    default:
      return ZipReadError::truncatedOrCorrupt;
  }
}

ZipReadFailure failure(ZipReadError error, QString entryName = {}, ZipLimit limit = ZipLimit::none) {
  return ZipReadFailure{error, std::move(entryName), limit};
}

struct FileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

struct ZipReader::Archive {
  zip_t* handle = nullptr;
  ~Archive() {
    if (handle) zip_discard(handle);
  }
};

ZipReader::ZipReader(ZipLimits limits) : limits_(limits) {}

ZipReader::~ZipReader() = default;

Result<void, ZipReadFailure> ZipReader::open(QByteArray bytes) {
  archive_.reset();
  entries_.clear();
  bytesRead_ = 0;
  bytes_ = std::move(bytes);
  // The library takes an empty buffer for an empty archive.
  if (bytes_.isEmpty()) return fail(failure(ZipReadError::notAnArchive));

  auto openWith = [this](int flags, int* code) -> zip_t* {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bytes_.constData(), static_cast<zip_uint64_t>(bytes_.size()), 0, &error);
    zip_t* handle = source ? zip_open_from_source(source, flags, &error) : nullptr;
    if (!handle && source) zip_source_free(source);
    *code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    return handle;
  };
  int code = ZIP_ER_OK;
  zip_t* handle = openWith(ZIP_RDONLY | ZIP_CHECKCONS, &code);
  // The consistency checks refuse two entries of one name, which packages in
  // the wild do have; such an archive is opened without them.
  if (!handle && code == ZIP_ER_EXISTS) handle = openWith(ZIP_RDONLY, &code);
  if (!handle) {
    ZipReadError error = readErrorOf(code);
    // A cut-off archive has lost its central directory but still begins as one.
    if (error == ZipReadError::notAnArchive && bytes_.startsWith(QByteArrayView("PK\x03\x04", 4))) {
      error = ZipReadError::truncatedOrCorrupt;
    }
    return fail(failure(error));
  }
  archive_ = std::make_unique<Archive>();
  archive_->handle = handle;

  const zip_int64_t count = zip_get_num_entries(handle, 0);
  if (count < 0) return fail(failure(ZipReadError::truncatedOrCorrupt));
  if (count > limits_.maxEntries) {
    archive_.reset();
    return fail(failure(ZipReadError::limitReached, {}, ZipLimit::entryCount));
  }
  entries_.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(handle, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
      archive_.reset();
      entries_.clear();
      return fail(failure(ZipReadError::truncatedOrCorrupt));
    }
    ZipEntry entry;
    entry.name = QString::fromUtf8(st.name);
    entry.isDirectory = entry.name.endsWith(QLatin1Char('/'));
    if (st.valid & ZIP_STAT_SIZE) entry.size = st.size;
    if (st.valid & ZIP_STAT_COMP_SIZE) entry.compressedSize = st.comp_size;
    entries_.push_back(std::move(entry));
  }
  return {};
}

std::optional<std::size_t> ZipReader::indexOf(const QString& name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name == name) return i;
  }
  return std::nullopt;
}

Result<QByteArray, ZipReadFailure> ZipReader::read(std::size_t index) {
  if (!archive_ || index >= entries_.size()) return fail(failure(ZipReadError::truncatedOrCorrupt));
  const QString& name = entries_[index].name;
  zip_t* handle = archive_->handle;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(handle, index, 0, &st) != 0) return fail(failure(ZipReadError::truncatedOrCorrupt, name));
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
    return fail(failure(ZipReadError::encryptedEntry, name));
  }
  if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) {
    return fail(failure(ZipReadError::unsupportedMethod, name));
  }
  std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(handle, index, 0));
  if (!file) return fail(failure(readErrorOf(zip_error_code_zip(zip_get_error(handle))), name));

  // A size the headers admit to past a limit is refused before anything is
  // inflated; a size they hide is caught on the running count below.
  const bool sized = (st.valid & ZIP_STAT_SIZE) != 0;
  if (sized && st.size > static_cast<quint64>(limits_.maxEntryBytes)) {
    return fail(failure(ZipReadError::limitReached, name, ZipLimit::entrySize));
  }
  if (sized && static_cast<quint64>(bytesRead_) + st.size > static_cast<quint64>(limits_.maxArchiveBytes)) {
    return fail(failure(ZipReadError::limitReached, name, ZipLimit::archiveSize));
  }
  // Reserved once for the size the headers give; when they lie, once more for
  // the whole limit. Growing by appending would double the buffer past the
  // limit (a 256 MiB entry held 512 MiB); untouched reserved pages cost no memory.
  QByteArray content;
  content.reserve(static_cast<qsizetype>(sized ? st.size : 0));
  std::array<char, 64 * 1024> chunk;
  while (true) {
    const zip_int64_t n = zip_fread(file.get(), chunk.data(), chunk.size());
    if (n < 0) return fail(failure(readErrorOf(zip_error_code_zip(zip_file_get_error(file.get()))), name));
    if (n == 0) break;
    if (content.size() + n > limits_.maxEntryBytes) {
      return fail(failure(ZipReadError::limitReached, name, ZipLimit::entrySize));
    }
    if (bytesRead_ + n > limits_.maxArchiveBytes) {
      return fail(failure(ZipReadError::limitReached, name, ZipLimit::archiveSize));
    }
    if (content.size() + n > content.capacity()) content.reserve(static_cast<qsizetype>(limits_.maxEntryBytes));
    content.append(chunk.data(), static_cast<qsizetype>(n));
    bytesRead_ += n;
  }
  return content;
}

}  // namespace tellwick::zip
