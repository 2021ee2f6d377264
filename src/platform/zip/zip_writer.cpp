/*
 * Builds a ZIP archive with libzip in a memory buffer and returns it as one byte array. Adding an
 * entry only queues it; finish() checks the queued names, opens an archive over an empty buffer,
 * hands over the entries and closes the archive. Closing is the step in which libzip reads the
 * queued bytes, compresses them and calls the progress and cancel callbacks. A second reference to
 * the buffer outlives the archive, and the result is read back through it. finish() leaves the
 * queue as it was, so it can run again.
 */
#include "platform/zip/zip_writer.h"

#include <zip.h>

#include <memory>
#include <set>

namespace tellwick::zip {

namespace {

// Sources are reference counted: this drops one reference, and the bytes go with the last one.
struct ZipSourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, ZipSourceFree>;

ZipError zipFailure(ZipErrorKind kind, const QString& detail) { return ZipError{kind, detail}; }

QString zipMessage(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

// libzip passes the state pointer back untyped, so the cast must name exactly the std::function
// type that finish() registered.
void onZipProgress(zip_t*, double done, void* writer) {
  const auto* progress = static_cast<const std::function<void(double)>*>(writer);
  if (*progress) (*progress)(done);
}

// A non-zero return makes zip_close stop with ZIP_ER_CANCELLED; an empty function counts as "go
// on".
int onZipCancel(zip_t*, void* check) {
  const auto* cancelled = static_cast<const std::function<bool()>*>(check);
  return *cancelled && (*cancelled)() ? 1 : 0;
}

}  // namespace

void ZipWriter::addEntry(const QString& name, QByteArray data, ZipCompression compression, int level) {
  entries_.push_back(Entry{name.toUtf8(), std::move(data), compression, level});
}

bool ZipWriter::isSafeEntryName(const QByteArray& name) {
  if (name.isEmpty() || name.startsWith('/') || name.contains('\\') || name.contains(':') || name.contains('\0')) {
    return false;
  }
  // Splitting keeps empty parts, so "a//b" and a directory name such as "dir/" are refused, while
  // "a..b" passes because only whole segments count.
  for (const QByteArray& segment : name.split('/')) {
    if (segment.isEmpty() || segment == "." || segment == "..") return false;
  }
  return true;
}

Result<QByteArray, ZipError> ZipWriter::finish() const {
  // Names are compared byte for byte, so "A.txt" and "a.txt" may both be added. A repeated name is
  // refused even with ZipNames::any.
  std::set<QByteArray> seen;
  for (const Entry& entry : entries_) {
    const bool nameOk = names_ == ZipNames::any ? !entry.name.isEmpty() : isSafeEntryName(entry.name);
    if (!nameOk || !seen.insert(entry.name).second) {
      return fail(zipFailure(ZipErrorKind::invalidName, QString::fromUtf8(entry.name)));
    }
  }

  // The library writes nothing for an archive without entries.
  if (entries_.empty()) return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');

  zip_error_t error;
  zip_error_init(&error);
  // No data and length 0 give an empty source that grows as the archive is written into it.
  SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) {
    const QString message = zipMessage(&error);
    zip_error_fini(&error);
    return fail(zipFailure(ZipErrorKind::archiveFailed, message));
  }
  // The archive takes a reference of its own; ours keeps the bytes readable after closing.
  zip_source_keep(buffer.get());
  // On success the archive owns the extra reference taken above; on failure it stays ours, so it
  // is dropped by hand below and the SourcePtr drops the other.
  zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_source_free(buffer.get());
    const QString message = zipMessage(&error);
    zip_error_fini(&error);
    return fail(zipFailure(ZipErrorKind::archiveFailed, message));
  }
  zip_error_fini(&error);
  // The callbacks live in this writer, which outlives the archive.
  if (progress_) {
    // 0.01 asks for a call about once per percent. No free function is passed, since the state
    // belongs to the writer.
    zip_register_progress_callback_with_state(archive, 0.01, onZipProgress, nullptr,
                                              const_cast<std::function<void(double)>*>(&progress_));
  }
  if (cancelled_) {
    zip_register_cancel_callback_with_state(archive, onZipCancel, nullptr,
                                            const_cast<std::function<bool()>*>(&cancelled_));
  }

  for (const Entry& entry : entries_) {
    // The entry bytes stay alive in entries_ until zip_close has read them.
    zip_source_t* data = zip_source_buffer(archive, entry.data.constData(), static_cast<zip_uint64_t>(entry.data.size()), 0);
    if (!data) {
      // The message is owned by the archive, so it is copied before the discard.
      const QString message = QString::fromUtf8(zip_strerror(archive));
      zip_discard(archive);
      return fail(zipFailure(ZipErrorKind::archiveFailed, message));
    }
    const zip_int64_t index = zip_file_add(archive, entry.name.constData(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // Only a successful add takes over the source.
      zip_source_free(data);
      const QString message = QString::fromUtf8(zip_strerror(archive));
      zip_discard(archive);
      return fail(zipFailure(ZipErrorKind::archiveFailed, message));
    }
    const zip_int32_t method = entry.compression == ZipCompression::stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    const auto at = static_cast<zip_uint64_t>(index);
    // Level 0 selects the library's default, and stored entries have no level to set.
    const zip_uint32_t level = entry.compression == ZipCompression::deflate ? static_cast<zip_uint32_t>(entry.level) : 0;
    if (zip_set_file_compression(archive, at, method, level) != 0 ||
        (entryTime_ && zip_file_set_mtime(archive, at, *entryTime_, 0) != 0)) {
      const QString message = QString::fromUtf8(zip_strerror(archive));
      zip_discard(archive);
      return fail(zipFailure(ZipErrorKind::archiveFailed, message));
    }
  }
  if (zip_close(archive) != 0) {
    const bool stopped = zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_CANCELLED;
    const QString message = QString::fromUtf8(zip_strerror(archive));
    // A failed close leaves the archive open, so it still has to be released.
    zip_discard(archive);
    return fail(zipFailure(stopped ? ZipErrorKind::cancelled : ZipErrorKind::archiveFailed, message));
  }

  zip_source_t* source = buffer.get();
  if (zip_source_open(source) != 0) {
    return fail(zipFailure(ZipErrorKind::archiveFailed, QString::fromUtf8(zip_error_strerror(zip_source_error(source)))));
  }
  QByteArray bytes;
  if (zip_source_seek(source, 0, SEEK_END) == 0) {
    const zip_int64_t size = zip_source_tell(source);
    if (size >= 0 && zip_source_seek(source, 0, SEEK_SET) == 0) {
      bytes.resize(static_cast<qsizetype>(size));
      const zip_int64_t read = zip_source_read(source, bytes.data(), static_cast<zip_uint64_t>(size));
      if (read != size) bytes.clear();
    }
  }
  zip_source_close(source);
  // Each failed step of reading back leaves the array empty. A written archive has at least one
  // entry here, so empty can only mean failure.
  if (bytes.isEmpty()) return fail(zipFailure(ZipErrorKind::archiveFailed, QStringLiteral("the archive could not be read back")));
  return bytes;
}

}  // namespace tellwick::zip
