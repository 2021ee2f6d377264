// The library's raw key. A stored passphrase costs SQLCipher its key
// derivation (tens of thousands of PBKDF2 rounds) at every open of every
// connection; a raw 256-bit key given as x'<64 hex digits>' skips it. The
// raw key is the SHA-256 of the stored passphrase, so it can be had again
// from either stored form: a library moved to it keeps opening whichever of
// the two the key store holds, and the key store takes the raw key only after
// the file was moved.

#include "core/sync/raw_library_key.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "core/sync/database_file_set.h"
#include "core/sync/sync_service.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::sync {

namespace raw_key {

void keyLog(const std::string& line) { logDebug(QString::fromStdString(line)); }

SyncError moveError(const sql::SqlError& error) { return SyncError{"SqlError", error.describe(), error.code}; }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The file opens with the key and its schema reads.
bool opensWith(const QString& path, const std::string& key) {
  sql::OpenOptions options;
  options.create = false;
  return sql::Database::open(path, key, options).ok();
}

std::filesystem::path nativePath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

// The copy's integrity against the original: the same schema rows.
Result<std::int64_t, sql::SqlError> schemaRows(sql::Database& db, const char* schema) {
  auto row = db.selectOne(std::string("SELECT count(*) FROM ") + schema + ".sqlite_master");
  if (!row) return fail(row.error());
  return row.value() ? row.value()->at(0).asInt() : 0;
}

}  // namespace raw_key

bool isRawLibraryKey(std::string_view key) {
  if (key.size() != 67 || !key.starts_with("x'") || key.back() != '\'') return false;
  for (std::size_t i = 2; i < 66; ++i) {
    if (!raw_key::isHexDigit(key[i])) return false;
  }
  return true;
}

std::string rawLibraryKeyFor(std::string_view storedKey) {
  if (isRawLibraryKey(storedKey)) return std::string(storedKey);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(storedKey.data()), storedKey.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key = "x'";
  key.reserve(67);
  for (unsigned char byte : digest) {
    key.push_back(kHex[byte >> 4]);
    key.push_back(kHex[byte & 0xf]);
  }
  key.push_back('\'');
  OPENSSL_cleanse(digest, sizeof digest);
  return key;
}

QString rawKeyMoveTempPath(const QString& path) { return path + QLatin1String(".rawkey_move_tmp"); }

Result<std::optional<std::string>, SyncError> SyncService::adoptRawKey(const QString& path,
                                                                       const std::string& storedKey) {
  if (isRawLibraryKey(storedKey)) return std::optional<std::string>();
  std::string rawKey = rawLibraryKeyFor(storedKey);
  const QString temp = rawKeyMoveTempPath(path);
  if (!fileOps->exists(path)) {
    // A conversion from plaintext that stopped between its moves left a copy
    // made under the stored key: it is finished first, and moved at a later start.
    if (fileOps->exists(plaintextBackupPath(path)) || fileOps->exists(encryptedMigrationTempPath(path))) {
      return std::optional<std::string>();
    }
    (void)deleteDatabaseArtifactsQuietly(temp);
    return std::optional<std::string>(std::move(rawKey));  // a new library: made under the raw key
  }
  // A copy of a move that stopped before its rename: the file at the path is whole.
  if (fileOps->exists(temp)) {
    if (auto cleared = deleteDatabaseArtifacts(temp); !cleared) return fail(cleared.error());
  }
  if (QFileInfo(path).size() == 0 || startsWithPlaintextHeader(path)) {
    return std::optional<std::string>(std::move(rawKey));  // encrypted, if at all, under the raw key
  }
  // Moved at an earlier start whose key store write did not happen.
  if (raw_key::opensWith(path, rawKey)) return std::optional<std::string>(std::move(rawKey));
  // Moved only after an open with the stored key works as a start's does, so
  // an open that fails (a full disk, a wrong key) finds the file as it was.
  DatabaseOpenAttempt check = tryOpenEncryptedDatabase(storedKey, path, /*attemptConflictResolution=*/false);
  if (!check.database) return std::optional<std::string>();
  closeQuietly(check.database.get());
  check.database.reset();
  auto moved = moveLibraryToRawKey(path, storedKey, rawKey);
  if (!moved) return fail(moved.error());
  if (!moved.value()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(rawKey));
}

Result<bool, SyncError> SyncService::moveLibraryToRawKey(const QString& path, const std::string& storedKey,
                                                         const std::string& rawKey) {
  const QString temp = rawKeyMoveTempPath(path);
  const auto stopped = [this](RawKeyMoveStep step) { return rawKeyMoveGoesOn && !rawKeyMoveGoesOn(step); };
  {
    // The connection's flags hold for the attached copy: it may create it (the file is there).
    auto opened = sql::Database::open(path, storedKey);
    if (!opened) return false;  // not this key: the open reports it as before
    sql::Database& db = *opened.value();
    // The journal's pages go into the file first, so the copy and the file agree.
    (void)db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    auto version = db.userVersion();
    if (!version) return false;
    const auto giveUp = [&](const sql::SqlError& error) {
      raw_key::keyLog("Local DB: the library stays under its stored key for now: " +
                      raw_key::moveError(error).message);
      (void)db.execute("DETACH DATABASE moved");
      (void)deleteDatabaseArtifactsQuietly(temp);
      return false;
    };
    // The path and the key are bound: the key never enters SQL text.
    if (auto attached = db.execute("ATTACH DATABASE ? AS moved KEY ?", {temp.toStdString(), rawKey}); !attached) {
      return giveUp(attached.error());
    }
    QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (auto exported = db.execute("SELECT sqlcipher_export('moved')"); !exported) return giveUp(exported.error());
    QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // made by the export's first write
    // The export copies rows, not the header's version: the schema's number goes along.
    if (auto set = db.execute("PRAGMA moved.user_version = " + std::to_string(version.value())); !set) {
      return giveUp(set.error());
    }
    auto from = raw_key::schemaRows(db, "main");
    auto to = raw_key::schemaRows(db, "moved");
    if (!from || !to || from.value() != to.value()) {
      return giveUp(!from ? from.error() : !to ? to.error() : sql::SqlError{1, 1, "the copy lacks tables"});
    }
    if (auto detached = db.execute("DETACH DATABASE moved"); !detached) return giveUp(detached.error());
  }
  // The last connection closed: its journal is folded in and gone. One still
  // there belongs to another connection, which the rename would cut off.
  const QString journal = path + QLatin1String("-wal");
  if (QFileInfo::exists(journal) && QFileInfo(journal).size() > 0) {
    raw_key::keyLog("Local DB: the library is in use elsewhere; it stays under its stored key for now");
    (void)deleteDatabaseArtifactsQuietly(temp);
    return false;
  }
  if (stopped(RawKeyMoveStep::copied)) return fail(SyncError::state("the move to the raw key was stopped"));
  if (!raw_key::opensWith(temp, rawKey)) {
    raw_key::keyLog("Local DB: the copy under the raw key does not open; the library stays under its stored key");
    (void)deleteDatabaseArtifactsQuietly(temp);
    return false;
  }
  for (const char* suffix : {"-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
  // One rename replaces the file: a crash leaves either the old file or the copy.
  std::error_code failed;
  std::filesystem::rename(raw_key::nativePath(temp), raw_key::nativePath(path), failed);
  if (failed) {
    raw_key::keyLog("Local DB: the copy under the raw key could not replace the library (" + failed.message() +
           "); it stays under its stored key");
    (void)deleteDatabaseArtifactsQuietly(temp);
    return false;
  }
  raw_key::keyLog("Local DB: the library moved to its raw key");
  if (stopped(RawKeyMoveStep::moved)) return fail(SyncError::state("the move to the raw key was stopped"));
  return true;
}

}  // namespace tellwick::sync
