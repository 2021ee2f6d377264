/*
 * Checks the preference stores on three levels: a contract run against both the in-memory and the
 * JSON file store, the file store's behaviour on disk, and the failure switches of the in-memory
 * double. The contract tests get a loaded store from their fixture and see it only through the
 * PreferenceStore interface. The file tests build stores on a folder below the temporary
 * directory, so a second store on the same folder stands for a restart. They share helpers that
 * read and write raw bytes and that count the store's warnings.
 */
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/prefs/json_file_preference_store.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtGlobal>

#include <gmock/gmock.h>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace tellwick {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Collects the store's own warnings written while it lives.
class WarningCapture {
 public:
  // The list is shared by all captures, so it is emptied here to drop lines from an earlier test.
  // The handler that was active is kept for the destructor to reinstall; nested captures would
  // therefore clear each other's lines.
  WarningCapture() {
    lines().clear();
    previous_ = qInstallMessageHandler(&WarningCapture::handle);
  }
  ~WarningCapture() { qInstallMessageHandler(previous_); }
  // Static because a Qt message handler is a plain function pointer and carries no object to store
  // the lines in.
  static QStringList& lines() {
    static QStringList captured;
    return captured;
  }

 private:
  // Messages that do not match are dropped, not passed on to the previous handler, so other Qt
  // output is silent while a capture lives.
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg && text.startsWith("JsonFilePreferenceStore: ")) lines().append(text);
  }
  QtMessageHandler previous_ = nullptr;
};

// A failed open marks the test as failed but returns only from this helper; the calling test runs
// on. The file is closed on return, so a store can load the bytes straight afterwards.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file that cannot be opened gives the same empty bytes as an empty file, so check separately
// that it exists where the difference matters.
QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- The contract every store keeps ------------------------------------

enum class StoreKind { inMemory, jsonFile };
const char* storeKindName(StoreKind kind) { return kind == StoreKind::inMemory ? "InMemory" : "JsonFile"; }
// GoogleTest finds this overload by the argument's namespace and uses it to print the parameter by
// name.
void PrintTo(StoreKind kind, std::ostream* out) { *out << storeKindName(kind); }

class PreferenceStoreContractTest : public testing::TempDirTest,
                                    public ::testing::WithParamInterface<StoreKind> {
 protected:
  void SetUp() override {
    // The file store starts on a folder without a preferences file, which load() accepts as an
    // empty store, so both kinds begin alike.
    if (GetParam() == StoreKind::inMemory) {
      store_ = std::make_unique<InMemoryPreferenceStore>();
    } else {
      store_ = std::make_unique<JsonFilePreferenceStore>(path("config"));
    }
    // A fatal failure here keeps GoogleTest from running the test body on a store that did not
    // load.
    ASSERT_TRUE(store_->load().ok());
  }
  PreferenceStore& store() { return *store_; }

 private:
  std::unique_ptr<PreferenceStore> store_;
};

enum class Read { asBool, asInt, asDouble, asString, asStringList };

// Gives the value read back as text, or "mismatch" / "absent".
std::string readAs(const PreferenceStore& store, const std::string& key, Read how) {
  // Unpacks the getter's result in layers: first the error, then the optional that is empty for a
  // missing key, then the value. A missing key is thus a success and differs from a type mismatch.
  auto show = [](const auto& result) -> std::string {
    if (!result.ok()) {
      return result.error().kind == PreferenceErrorKind::typeMismatch ? "mismatch" : "error";
    }
    if (!result.value()) return "absent";
    const auto& v = *result.value();
    using V = std::decay_t<decltype(v)>;
    // The branches must be chosen at compile time, since each one compiles only for its own types;
    // QString::number, for instance, takes no vector.
    if constexpr (std::is_same_v<V, bool>)
      return v ? "true" : "false";
    else if constexpr (std::is_same_v<V, std::string>)
      return v;
    else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
      std::string joined;
      // The brackets keep item borders visible: {"a", "b"} gives "[a][b]" while {"ab"} gives
      // "[ab]".
      for (const auto& item : v) joined += "[" + item + "]";
      return joined;
    } else {
      // Whole doubles print without a fraction, so an int 3 read as a double shows as "3".
      return QString::number(v).toStdString();
    }
  };
  switch (how) {
    case Read::asBool:
      return show(store.getBool(key));
    case Read::asInt:
      return show(store.getInt(key));
    case Read::asDouble:
      return show(store.getDouble(key));
    case Read::asString:
      return show(store.getString(key));
    case Read::asStringList:
      return show(store.getStringList(key));
  }
  return "unreachable";
}

TEST_P(PreferenceStoreContractTest, ReadsEachValueOnlyAsItsOwnType) {
  struct Case {
    const char* name;
    PreferenceValue stored;
    Read read;
    std::string expected;
  };
  // The one conversion allowed is int to double. The reverse is refused even for 2.0, which would
  // fit an int exactly, and text is never parsed into a bool or number.
  const std::vector<Case> cases = {
      {"bool as bool", false, Read::asBool, "false"},
      {"int as int", std::int64_t{-7}, Read::asInt, "-7"},
      {"int widens to double", std::int64_t{3}, Read::asDouble, "3"},
      {"double as double", 2.5, Read::asDouble, "2.5"},
      {"string as string", std::string("hello"), Read::asString, "hello"},
      {"list as list", std::vector<std::string>{"a", "b"}, Read::asStringList, "[a][b]"},
      {"double never narrows to int", 2.0, Read::asInt, "mismatch"},
      {"int is no bool", std::int64_t{1}, Read::asBool, "mismatch"},
      {"bool is no int", true, Read::asInt, "mismatch"},
      {"string \"true\" is no bool", std::string("true"), Read::asBool, "mismatch"},
      {"string \"5\" is no int", std::string("5"), Read::asInt, "mismatch"},
      {"string is no list", std::string("a"), Read::asStringList, "mismatch"},
      {"list is no string", std::vector<std::string>{"a"}, Read::asString, "mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases reuse one key, so a write must also replace the type left by the case before; the
    // list case, for example, overwrites a string.
    ASSERT_TRUE(store().setValue("k", c.stored).ok());
    EXPECT_EQ(readAs(store(), "k", c.read), c.expected);
  }
  EXPECT_EQ(readAs(store(), "never-set", Read::asString), "absent");
}

TEST_P(PreferenceStoreContractTest, RefusesValuesNoFileCouldHold) {
  struct Case {
    const char* name;
    std::string key;
    PreferenceValue value;
  };
  // JSON has no number for NaN or infinity. In UTF-8, \xE9 and \xC3 open sequences that are cut
  // off here, and \xFF never occurs. One bad item is enough to refuse a whole list.
  const std::vector<Case> cases = {
      {"not a number", "n", std::nan("")},
      {"infinity", "n", std::numeric_limits<double>::infinity()},
      {"text that is not UTF-8", "s", std::string("caf\xE9")},
      {"a list item that is not UTF-8", "l", std::vector<std::string>{"ok", "\xC3"}},
      {"a key that is not UTF-8", "bad\xFF", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = store().setValue(c.key, c.value);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, PreferenceErrorKind::invalidValue);
    // Refusal comes before any change in memory, unlike an I/O failure, where the new value stays
    // readable.
    EXPECT_FALSE(store().containsKey(c.key));
  }
  // The refused values did not poison later writes.
  EXPECT_TRUE(store().setBool("fine", true).ok());
}

TEST_P(PreferenceStoreContractTest, ReportsEachChangedKeyOnce) {
  std::vector<std::string> changed;
  // The expectations below run without an event loop turn, so listeners must be called before the
  // writing call returns.
  auto subscription = store().changes().listen([&](const std::string& key) {
    // Listeners already see the new state.
    changed.push_back(key + (store().containsKey(key) ? "=set" : "=gone"));
  });

  ASSERT_TRUE(store().setString("b", "x").ok());
  ASSERT_TRUE(store().setString("b", "x").ok());  // same value: nothing to tell
  ASSERT_TRUE(store().setInt("a", 1).ok());
  ASSERT_TRUE(store().setDouble("a", 1.0).ok());  // same number, new type: a change
  ASSERT_TRUE(store().remove("missing").ok());
  ASSERT_TRUE(store().remove("b").ok());
  ASSERT_TRUE(store().setBool("c", true).ok());
  EXPECT_THAT(store().keys(), ElementsAre("a", "c"));
  ASSERT_TRUE(store().clear().ok());

  // Seven reports come from nine calls. The repeated "x" and the removal of "missing" add none,
  // the int 1 and the double 1.0 give "a=set" twice, and clear() reports both keys it drops, "a"
  // before "c".
  EXPECT_THAT(changed,
              ElementsAre("b=set", "a=set", "a=set", "b=gone", "c=set", "a=gone", "c=gone"));
  EXPECT_THAT(store().keys(), IsEmpty());
}

// Runs each contract test once per store kind and ends its name in InMemory or JsonFile. A new
// kind needs an entry here as well as a branch in SetUp.
INSTANTIATE_TEST_SUITE_P(Stores, PreferenceStoreContractTest,
                         ::testing::Values(StoreKind::inMemory, StoreKind::jsonFile),
                         [](const auto& info) { return std::string(storeKindName(info.param)); });

// ---- The file store ----------------------------------------------------

class JsonFilePreferenceStoreTest : public testing::TempDirTest {
 protected:
  // The fixture does not create this folder; tests that place a file by hand make it first.
  QString configDir() const { return path("config"); }
  QString filePath() const { return QDir(configDir()).filePath("preferences.json"); }
  // Folders and hidden entries are listed too, so a temporary file left by a save cannot go
  // unnoticed.
  QStringList filesInConfig() const {
    return QDir(configDir())
        .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  }
};

TEST_F(JsonFilePreferenceStoreTest, KeepsEveryTypeAcrossARestart) {
  {
    // The block ends this store's life before the file is inspected and reopened, so what follows
    // can come only from disk.
    JsonFilePreferenceStore store(configDir());
    ASSERT_TRUE(store.load().ok());
    ASSERT_TRUE(store.setBool("flag", true).ok());
    ASSERT_TRUE(store.setInt("big", std::numeric_limits<std::int64_t>::min()).ok());
    ASSERT_TRUE(store.setDouble("whole", 2.0).ok());
    ASSERT_TRUE(store.setString("text", "Grüße \"quoted\"\n").ok());
    // An empty list must come back as a list, not as a missing key, and the empty item in "names"
    // must not be dropped.
    ASSERT_TRUE(store.setStringList("list", {}).ok());
    ASSERT_TRUE(store.setStringList("names", {"x", ""}).ok());
    ASSERT_TRUE(store.setString("gone", "soon").ok());
    ASSERT_TRUE(store.remove("gone").ok());
  }
  // Written through a temporary file that did not stay behind.
  EXPECT_THAT(filesInConfig(), ElementsAre("preferences.json"));
  const auto json = nlohmann::json::parse(readBytes(filePath()).toStdString());
  EXPECT_EQ(json["whole"], (nlohmann::json{{"type", "double"}, {"value", 2.0}}));
  // The comparison above would hold for an integer 2 as well, because nlohmann compares numbers by
  // value; the float form needs its own check.
  EXPECT_TRUE(json["whole"]["value"].is_number_float());

  JsonFilePreferenceStore reopened(configDir());
  ASSERT_TRUE(reopened.load().ok());
  // The keys come back sorted by name, not in the order they were set, which began with "flag".
  EXPECT_THAT(reopened.keys(), ElementsAre("big", "flag", "list", "names", "text", "whole"));
  EXPECT_EQ(reopened.getBool("flag").value(), true);
  EXPECT_EQ(reopened.getInt("big").value(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(reopened.getDouble("whole").value(), 2.0);
  // The type written beside the value decides: a reloaded 2.0 is still a double and does not read
  // as an int.
  EXPECT_EQ(reopened.getInt("whole").error().kind, PreferenceErrorKind::typeMismatch);
  EXPECT_EQ(reopened.getString("text").value(), "Grüße \"quoted\"\n");
  EXPECT_EQ(reopened.getStringList("list").value(), std::vector<std::string>{});
  EXPECT_EQ(reopened.getStringList("names").value(), (std::vector<std::string>{"x", ""}));
}

TEST_F(JsonFilePreferenceStoreTest, MissingFileIsAnEmptyStoreAndWritesNothing) {
  WarningCapture warnings;
  JsonFilePreferenceStore store(configDir());
  ASSERT_TRUE(store.load().ok());
  EXPECT_THAT(store.keys(), IsEmpty());
  // Loading must not even create the folder; that waits for the first write. A missing file is
  // normal on a first start, so no warning is due either.
  EXPECT_FALSE(QFileInfo::exists(configDir()));
  EXPECT_THAT(warnings.lines(), IsEmpty());
}

TEST_F(JsonFilePreferenceStoreTest, AcceptsHandWrittenNumbers) {
  QDir().mkpath(configDir());
  // An integer 2 is accepted under type "double" and becomes 2.0, and an unknown member such as
  // "note" does not make an entry corrupt.
  writeBytes(filePath(), R"({"d": {"type": "double", "value": 2},
                             "i": {"type": "int", "value": 9223372036854775807},
                             "extra": {"type": "bool", "value": false, "note": "kept"}})");
  JsonFilePreferenceStore store(configDir());
  ASSERT_TRUE(store.load().ok());
  EXPECT_EQ(store.getDouble("d").value(), 2.0);
  EXPECT_EQ(store.getInt("d").error().kind, PreferenceErrorKind::typeMismatch);
  // The largest 64-bit value shows that ints are not read through a double, which would round it
  // up to 9223372036854775808.
  EXPECT_EQ(store.getInt("i").value(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(store.getBool("extra").value(), false);
}

TEST_F(JsonFilePreferenceStoreTest, MovesACorruptFileAsideAndStartsEmpty) {
  struct Case {
    const char* name;
    QByteArray content;
  };
  // Any single fault condemns the whole file: in the last case the good entry "ok" is not rescued,
  // and the store starts empty. 9223372036854775808 is one more than the largest int64.
  const std::vector<Case> cases = {
      {"empty file", ""},
      {"cut short", R"({"a": {"type": "bool", "value": tr)"},
      {"not an object", R"([{"type": "bool", "value": true}])"},
      {"bare value", R"({"a": true})"},
      {"unknown type", R"({"a": {"type": "date", "value": "2024-01-01"}})"},
      {"value missing", R"({"a": {"type": "string"}})"},
      {"value of another type", R"({"a": {"type": "bool", "value": "true"}})"},
      {"fraction for an int", R"({"a": {"type": "int", "value": 1.5}})"},
      {"int beyond 64 bits", R"({"a": {"type": "int", "value": 9223372036854775808}})"},
      {"list with a number", R"({"a": {"type": "stringList", "value": ["x", 1]}})"},
      {"one bad entry among good ones",
       R"({"ok": {"type": "int", "value": 1}, "bad": {"type": "int", "value": null}})"},
  };
  // The pattern is anchored at both ends, so it accepts only the plain time-stamped name with
  // nothing appended.
  const QRegularExpression asideName(R"(^preferences\.json\.corrupt-\d{8}T\d{6}Z$)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A file set aside by the previous case would upset the count of one below and could already
    // hold the name for this second.
    QDir(configDir()).removeRecursively();
    QDir().mkpath(configDir());
    writeBytes(filePath(), c.content);

    WarningCapture warnings;
    JsonFilePreferenceStore store(configDir());
    // Corruption is no load error: the caller gets an empty, usable store, and the single warning
    // is the only sign.
    ASSERT_TRUE(store.load().ok());
    EXPECT_THAT(store.keys(), IsEmpty());
    EXPECT_EQ(warnings.lines().size(), 1);

    const QStringList files = filesInConfig();
    // Exactly one entry shows that the file was moved, not copied, and that load() wrote no
    // replacement.
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(asideName.match(files.front()).hasMatch()) << files.front().toStdString();
    EXPECT_EQ(readBytes(QDir(configDir()).filePath(files.front())), c.content);

    // The store works on; its next write makes a fresh file.
    ASSERT_TRUE(store.setBool("after", true).ok());
    EXPECT_TRUE(QFileInfo::exists(filePath()));
  }
}

TEST_F(JsonFilePreferenceStoreTest, KeepsEveryCorruptFileWhenTwoComeInOneSecond) {
  QDir().mkpath(configDir());
  // Both rounds normally fall within the same second, so the second file would get the first one's
  // time-stamped name and must not overwrite it.
  for (const QByteArray& content : {QByteArray("first"), QByteArray("second")}) {
    writeBytes(filePath(), content);
    JsonFilePreferenceStore store(configDir());
    ASSERT_TRUE(store.load().ok());
  }
  EXPECT_FALSE(QFileInfo::exists(filePath()));
  QStringList kept;
  for (const QString& name : filesInConfig()) {
    kept << QString::fromLatin1(readBytes(QDir(configDir()).filePath(name)));
  }
  // The order of the names given to the two files is not part of the promise, so the contents are
  // sorted before comparing.
  kept.sort();
  EXPECT_EQ(kept, (QStringList{"first", "second"}));
}

TEST_F(JsonFilePreferenceStoreTest, FailedWritesKeepValuesInMemoryAndCatchUpLater) {
  JsonFilePreferenceStore store(configDir());
  ASSERT_TRUE(store.load().ok());
  ASSERT_TRUE(store.setString("before", "kept").ok());
  // A folder where the file belongs makes every save fail, even for root.
  ASSERT_TRUE(QFile::remove(filePath()));
  ASSERT_TRUE(QDir().mkpath(filePath()));

  WarningCapture warnings;
  // Both calls report the failed save, yet their changes stand in memory, as the checks below
  // show.
  auto first = store.setInt("during", 1);
  auto second = store.remove("before");
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().kind, PreferenceErrorKind::ioFailure);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(store.getInt("during").value(), 1);
  EXPECT_FALSE(store.containsKey("before"));
  // Two writes failed but only one warning appears, so a lasting fault does not fill the log.
  EXPECT_EQ(warnings.lines().size(), 1);

  // Once the way is clear, even a write that changes nothing brings the
  // file up to date.
  ASSERT_TRUE(QDir(filePath()).removeRecursively());
  // "during" is already 1 in memory, so a store that skipped unchanged values outright would leave
  // the disk without it. The pending removal of "before" must reach the file too, hence the single
  // key after reopening.
  ASSERT_TRUE(store.setInt("during", 1).ok());
  JsonFilePreferenceStore reopened(configDir());
  ASSERT_TRUE(reopened.load().ok());
  EXPECT_THAT(reopened.keys(), ElementsAre("during"));
}

TEST_F(JsonFilePreferenceStoreTest, UnreadableFileIsAnErrorAndIsLeftInPlace) {
  // A folder under the file's name cannot be read as a file. That says nothing about the content
  // being corrupt, so it must not be moved aside.
  ASSERT_TRUE(QDir().mkpath(filePath()));
  JsonFilePreferenceStore store(configDir());
  auto loaded = store.load();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().kind, PreferenceErrorKind::ioFailure);
  EXPECT_THAT(filesInConfig(), ElementsAre("preferences.json"));
}

// ---- The test double ---------------------------------------------------

TEST(InMemoryPreferenceStoreTest, InjectedWriteFailureStillUpdatesMemory) {
  InMemoryPreferenceStore store({{"cloud_sync_enabled", false}});
  // The failure applies to later writes until failWrites(nullopt) lifts it. As in the file store,
  // the value changes although the call reports an error.
  store.failWrites(PreferenceError{PreferenceErrorKind::ioFailure, "disk full"});
  auto written = store.setBool("cloud_sync_enabled", true);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message, "disk full");
  EXPECT_EQ(store.getBool("cloud_sync_enabled").value(), true);

  store.failLoad(PreferenceError{PreferenceErrorKind::ioFailure, "gone"});
  EXPECT_FALSE(store.load().ok());
  // Only the write failure is lifted; clear() then succeeds although the load failure was never
  // reset, so the two switches are independent.
  store.failWrites(std::nullopt);
  EXPECT_TRUE(store.clear().ok());
}

}  // namespace
}  // namespace tellwick
