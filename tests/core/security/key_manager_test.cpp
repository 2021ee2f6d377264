/*
 * Exercises how the database key is made, stored and handed to whoever opens the database, with an
 * in-memory store behind it. DatabaseEncryptionKeyManager keeps the key text, version and creation
 * time as three store entries. LocalDatabaseEncryptionBootstrapper sits on top, turns failures
 * into a status and passes the key text on; a prepare has to come before the read for that read to
 * skip the store. Both answer through futures, which await unwraps, and the store's record of
 * calls and entries lets the tests check side effects as well as results.
 */
#include "core/security/database_encryption_key_manager.h"
#include "core/security/local_database_encryption_bootstrapper.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace tellwick::security {
namespace {

using Op = InMemorySecureStore::Operation;

// Gives up with nullopt when the future does not finish in time, so a stuck operation fails the
// caller's assertion and does not block the run. Callers therefore check the optional first and
// the result inside it second.
template <class T>
std::optional<T> await(QFuture<T> future) {
  if (!testing::waitUntil([&] { return future.isFinished(); }, 10000)) return std::nullopt;
  return future.result();
}

// A fixed clock value lets generated times be compared for equality.
const DateTime kNow = DateTime::utc(2024, 3, 1, 8, 30);

// Bytes that base64 turns into "-" and "_" (never "+" or "/").
std::vector<std::uint8_t> fixedBytes(int count) { return std::vector<std::uint8_t>(count, 0xFB); }

// Keeps the order of the calls, which the tests rely on, and leaves out failed writes because they
// stored nothing.
std::vector<std::string> writtenKeys(const InMemorySecureStore& store) {
  std::vector<std::string> keys;
  for (const auto& call : store.calls()) {
    if (call.operation == Op::write && !call.failed) keys.push_back(call.key);
  }
  return keys;
}

// Looks at the entries directly, so checking a value adds no read to the recorded calls.
std::optional<std::string> entry(const InMemorySecureStore& store, const char* key) {
  const auto it = store.entries().find(key);
  return it == store.entries().end() ? std::nullopt : std::optional<std::string>(it->second);
}

TEST(DatabaseEncryptionKeyManagerTest, EnsureKeyFollowsTheStoredEntries) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> initial;
    // With key text present this is the stored version, or 1 if there is none. With the text
    // missing or empty, a new key takes the last valid version plus one: 3 gives 4, while 0, "abc"
    // and an absent entry give 1.
    int expectedVersion;
    bool writesNewKey;
    std::optional<DateTime> expectedGeneratedAt;  // none: the clock's time
  };
  const std::string present = "existing-key-material-0000000000000000000000=";
  // The offset row shows the conversion: 09:08:09 at +02:00 is 07:08:09 UTC. A time that is absent
  // or cannot be parsed falls back to the clock without being written back, as the rows that
  // expect no new key show.
  const Case cases[] = {
      {"empty store", {}, 1, true, std::nullopt},
      {"material present, version missing", {{kKeyMaterialEntry, present}}, 1, false, std::nullopt},
      {"material present with version and time",
       {{kKeyMaterialEntry, present}, {kKeyVersionEntry, "7"}, {kKeyGeneratedAtEntry, "2023-05-06T07:08:09.000Z"}},
       7,
       false,
       DateTime::utc(2023, 5, 6, 7, 8, 9)},
      {"time with an offset is read as UTC",
       {{kKeyMaterialEntry, present}, {kKeyGeneratedAtEntry, "2023-05-06T09:08:09+02:00"}},
       1,
       false,
       DateTime::utc(2023, 5, 6, 7, 8, 9)},
      {"unparseable time reports now",
       {{kKeyMaterialEntry, present}, {kKeyGeneratedAtEntry, "yesterday"}},
       1,
       false,
       std::nullopt},
      {"material missing, version 3", {{kKeyVersionEntry, "3"}}, 4, true, std::nullopt},
      {"material missing, version 0", {{kKeyVersionEntry, "0"}}, 1, true, std::nullopt},
      {"material missing, version abc", {{kKeyVersionEntry, "abc"}}, 1, true, std::nullopt},
      {"material empty counts as missing", {{kKeyMaterialEntry, ""}, {kKeyVersionEntry, "2"}}, 3, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = std::make_shared<InMemorySecureStore>(c.initial);
    DatabaseEncryptionKeyManager manager(
        store, [] { return kNow; }, &fixedBytes);

    const auto key = await(manager.ensureKey());
    ASSERT_TRUE(key && key->ok());
    EXPECT_EQ(key->value().version, c.expectedVersion);
    EXPECT_EQ(key->value().generatedAt, c.expectedGeneratedAt.value_or(kNow));

    if (c.writesNewKey) {
      // ElementsAre checks order too. The key text goes first, so a failure in a later write
      // leaves a usable key behind and not a version that describes no key.
      EXPECT_THAT(writtenKeys(*store),
                  ::testing::ElementsAre(kKeyMaterialEntry, kKeyVersionEntry, kKeyGeneratedAtEntry));
      const std::string material = entry(*store, kKeyMaterialEntry).value_or("");
      // 32 bytes encode to 44 characters: ten groups of three bytes give 40, and the last two
      // bytes give three more plus one "=".
      EXPECT_EQ(material.size(), 44u);
      EXPECT_EQ(material.back(), '=');
      // Three 0xFB bytes split into the six-bit values 62, 63, 47 and 59, which is "-_v7" in the
      // URL-safe alphabet and would be "+/v7" in the standard one. The fixed bytes thus reach both
      // characters that differ.
      EXPECT_EQ(material.find_first_of("+/"), std::string::npos);
      EXPECT_EQ(entry(*store, kKeyVersionEntry), std::to_string(c.expectedVersion));
      const std::string time = entry(*store, kKeyGeneratedAtEntry).value_or("");
      EXPECT_EQ(time.back(), 'Z');
      EXPECT_EQ(DateTime::parseIso8601(time), kNow);
    } else {
      EXPECT_THAT(writtenKeys(*store), ::testing::IsEmpty());
    }

    // A second call finds the key and writes nothing more.
    const auto writesBefore = writtenKeys(*store).size();
    const auto again = await(manager.ensureKey());
    ASSERT_TRUE(again && again->ok());
    EXPECT_EQ(again->value().version, c.expectedVersion);
    EXPECT_EQ(writtenKeys(*store).size(), writesBefore);
  }
}

// Replacing the key text after a partial failure would lock out anything already encrypted with
// it, so the next call must accept what is there.
TEST(DatabaseEncryptionKeyManagerTest, AKeyWrittenBeforeAFailedWriteIsKeptUnchanged) {
  auto store = std::make_shared<InMemorySecureStore>();
  store->failWhen([](const InMemorySecureStore::Call& call) -> std::optional<SecureStoreErrorKind> {
    // Only the version write fails. The key text has been stored by then, and the time is not
    // reached.
    if (call.operation == Op::write && call.key == kKeyVersionEntry) return SecureStoreErrorKind::other;
    return std::nullopt;
  });
  DatabaseEncryptionKeyManager manager(
      store, [] { return kNow; }, &fixedBytes);

  const auto first = await(manager.ensureKey());
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->ok());
  const auto material = entry(*store, kKeyMaterialEntry);
  ASSERT_TRUE(material);

  store->stopFailing();
  const auto second = await(manager.ensureKey());
  ASSERT_TRUE(second && second->ok());
  // The version entry is still absent, so 1 is the default for a key without one and not a number
  // read from the store.
  EXPECT_EQ(second->value().version, 1);
  EXPECT_EQ(entry(*store, kKeyMaterialEntry), material);
  EXPECT_FALSE(entry(*store, kKeyVersionEntry));  // nothing new was written
}

TEST(DatabaseEncryptionKeyManagerTest, ParsesStoredVersions) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    int expected;
  };
  // The fallback 9 is not the value of any valid row, so a 9 in the result can only mean that the
  // text was rejected. Zero and negative numbers are rejected as well, surrounding spaces are
  // ignored, and 99999999999 does not fit a 32-bit int.
  const Case cases[] = {
      {"absent", std::nullopt, 9}, {"one", "1", 1},
      {"large", "42", 42},         {"zero", "0", 9},
      {"negative", "-3", 9},       {"text", "abc", 9},
      {"trailing text", "4x", 9},  {"blank", "", 9},
      {"spaces", " 5 ", 5},        {"overflow", "99999999999", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseVersion(c.text, 9), c.expected);
  }
}

TEST(LocalDatabaseEncryptionBootstrapperTest, TurnsEveryOutcomeIntoAStatus) {
  struct Case {
    const char* name;
    std::function<void(InMemorySecureStore&)> arrange;
    Clock clock;
    LocalDatabaseEncryptionBootstrapStatus expected;
    // Names the kind of error, not its message: the clock row throws "no clock" and expects
    // "runtime_error".
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"working store", [](InMemorySecureStore&) {}, [] { return kNow; },
       LocalDatabaseEncryptionBootstrapStatus::keyReady, std::nullopt},
      {"store fails on read", [](InMemorySecureStore& s) { s.failAll(SecureStoreErrorKind::unavailable); },
       [] { return kNow; }, LocalDatabaseEncryptionBootstrapStatus::keyStoreUnavailable, "SecureStoreError"},
      {"store fails on write",
       [](InMemorySecureStore& s) {
         // Reads still work here, so the manager finds an empty store, tries to make a key and
         // fails only when saving it.
         s.failWhen([](const InMemorySecureStore::Call& call) -> std::optional<SecureStoreErrorKind> {
           if (call.operation == Op::write) return SecureStoreErrorKind::accessDenied;
           return std::nullopt;
         });
       },
       [] { return kNow; }, LocalDatabaseEncryptionBootstrapStatus::keyStoreUnavailable, "SecureStoreError"},
      {"clock throws", [](InMemorySecureStore&) {}, []() -> DateTime { throw std::runtime_error("no clock"); },
       LocalDatabaseEncryptionBootstrapStatus::keyStoreUnavailable, "runtime_error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = std::make_shared<InMemorySecureStore>();
    c.arrange(*store);
    LocalDatabaseEncryptionBootstrapper bootstrapper(
        std::make_shared<DatabaseEncryptionKeyManager>(store, c.clock, &fixedBytes));
    std::optional<LocalDatabaseEncryptionBootstrapResult> result;
    // QFuture rethrows a stored exception when its result is taken, so this also proves that the
    // throwing clock was caught inside the bootstrapper.
    ASSERT_NO_THROW(result = await(bootstrapper.prepareForDatabaseOpen()));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.expected);
    EXPECT_EQ(result->failureReason, c.reason);
    // Metadata comes with a ready key and with no other status.
    EXPECT_EQ(result->keyMetadata.has_value(), c.expected == LocalDatabaseEncryptionBootstrapStatus::keyReady);
  }
}

TEST(LocalDatabaseEncryptionBootstrapperTest, ReadsBackTheKeyItPrepared) {
  auto store = std::make_shared<InMemorySecureStore>();
  // No byte source is passed here, unlike in the other tests, so the manager uses its default one.
  LocalDatabaseEncryptionBootstrapper bootstrapper(
      std::make_shared<DatabaseEncryptionKeyManager>(store, [] { return kNow; }));
  ASSERT_TRUE(await(bootstrapper.prepareForDatabaseOpen()));
  const auto material = await(bootstrapper.readKeyMaterialForDatabaseOpen());
  ASSERT_TRUE(material && material->ok());
  EXPECT_EQ(material->value(), entry(*store, kKeyMaterialEntry));
  EXPECT_EQ(material->value().value_or("").size(), 44u);  // from the system's random source
  EXPECT_EQ(toString(LocalDatabaseEncryptionBootstrapStatus::keyReady),
            "LocalDatabaseEncryptionBootstrapStatus.keyReady");
}

// The open that follows a prepare takes the key text the prepare read or made:
// a start reads the key store three times, not four. The text is handed over
// once; a later read asks the store again.
TEST(LocalDatabaseEncryptionBootstrapperTest, TheOpenTakesThePreparedKeyWithoutReadingTheStoreAgain) {
  const auto reads = [](const InMemorySecureStore& store) {
    std::vector<std::string> keys;
    for (const auto& call : store.calls()) {
      if (call.operation == Op::read) keys.push_back(call.key);
    }
    return keys;
  };
  struct Case {
    const char* name;
    std::map<std::string, std::string> initial;
  };
  const Case cases[] = {
      {"a stored key", {{kKeyMaterialEntry, "existing-key-material-0000000000000000000000="}, {kKeyVersionEntry, "2"}}},
      {"a key made by the prepare", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = std::make_shared<InMemorySecureStore>(c.initial);
    LocalDatabaseEncryptionBootstrapper bootstrapper(
        std::make_shared<DatabaseEncryptionKeyManager>(store, [] { return kNow; }, &fixedBytes));
    const auto prepared = await(bootstrapper.prepareForDatabaseOpen());
    ASSERT_TRUE(prepared);
    ASSERT_EQ(prepared->status, LocalDatabaseEncryptionBootstrapStatus::keyReady);
    const std::vector<std::string> before = reads(*store);
    // All three entries are read in this order even when the key text is missing, because a new
    // key's version depends on the stored one.
    EXPECT_EQ(before, (std::vector<std::string>{kKeyMaterialEntry, kKeyVersionEntry, kKeyGeneratedAtEntry}));

    const auto material = await(bootstrapper.readKeyMaterialForDatabaseOpen());
    ASSERT_TRUE(material && material->ok());
    EXPECT_EQ(material->value(), entry(*store, kKeyMaterialEntry));
    EXPECT_EQ(reads(*store), before) << "the open read the store again";

    const auto again = await(bootstrapper.readKeyMaterialForDatabaseOpen());
    ASSERT_TRUE(again && again->ok());
    EXPECT_EQ(again->value(), entry(*store, kKeyMaterialEntry));
    // The single extra read shows that the handed-over text was dropped after its first use.
    EXPECT_EQ(reads(*store).size(), before.size() + 1);
  }
}

// A new key cannot open a file encrypted with a lost one, so prepare has to look at the file
// before it makes a key.
TEST(LocalDatabaseEncryptionBootstrapperTest, MakesANewKeyOnlyForAFileThatNeedsNoOldOne) {
  QTemporaryDir temp;
  const QString folder = temp.path();
  // Returns the full path for use in the table. The local QFile closes on return, so the bytes are
  // on disk before prepare looks at them.
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  struct Case {
    const char* name;
    QString path;
    bool makesKey;
  };
  // The length 16 is given explicitly so that the header keeps its closing zero byte, which a
  // plain C string conversion would drop. The encrypted row is 4096 bytes without that header.
  const Case cases[] = {
      {"no file", QDir(folder).filePath(QStringLiteral("missing.db")), true},
      {"an empty file", write("empty.db", {}), true},
      {"a plaintext file", write("plain.db", QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0')), true},
      {"an encrypted file", write("encrypted.db", QByteArray(4096, '\x5a')), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = std::make_shared<InMemorySecureStore>();
    LocalDatabaseEncryptionBootstrapper bootstrapper(
        std::make_shared<DatabaseEncryptionKeyManager>(store, [] { return kNow; }, &fixedBytes));
    const auto result = await(bootstrapper.prepareForDatabaseOpen(c.path));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.makesKey ? LocalDatabaseEncryptionBootstrapStatus::keyReady
                                         : LocalDatabaseEncryptionBootstrapStatus::keyStoreUnavailable);
    // A refusal must also leave the store untouched, or the next start would find a key that does
    // not fit the file.
    EXPECT_EQ(entry(*store, kKeyMaterialEntry).has_value(), c.makesKey);
    if (!c.makesKey) {
      EXPECT_EQ(result->failureReason, std::string(kMissingKeyForEncryptedFile));
    }
  }
}

// What the writer is told for each way the key store can fail: what
// happened, never a guess that the key was reset.
TEST(KeyStoreFailureCause, SaysWhatHappened) {
  // The text for unavailable is also the beginning of the noSession and noService texts, which go
  // on to give the reason.
  const std::pair<SecureStoreErrorKind, const char*> cases[] = {
      {SecureStoreErrorKind::noSession, "could not be reached: no D-Bus session is running"},
      {SecureStoreErrorKind::noService, "could not be reached: no key-store service is running"},
      {SecureStoreErrorKind::noAnswer, "did not answer within 10 seconds"},
      {SecureStoreErrorKind::accessDenied, "refused"},
      {SecureStoreErrorKind::unavailable, "could not be reached"},
      {SecureStoreErrorKind::other, "reported an error"},
  };
  for (const auto& [kind, text] : cases) {
    SCOPED_TRACE(std::string(secureStoreErrorKindName(kind)));
    const std::string cause = keyStoreFailureCause(kind);
    EXPECT_THAT(cause, ::testing::HasSubstr(text));
    EXPECT_THAT(cause, ::testing::Not(::testing::HasSubstr("reset")));
  }
}

}  // namespace
}  // namespace tellwick::security
