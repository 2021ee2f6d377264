#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/sync/download_apply.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/data/content_writer.h"
#include "features/editor/data/document_copies.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/sql/database.h"

namespace tellwick::editing {
namespace {

using ::testing::ElementsAre;

std::string paragraphs(std::initializer_list<const char*> texts) {
  Json nodes = Json::array();
  int n = 0;
  for (const char* t : texts) nodes.push_back(Json{{"type", "paragraph"}, {"id", "p" + std::to_string(n++)}, {"text", t}});
  return dumpJson(Json{{"version", 1}, {"nodes", nodes}});
}

class EditorBlocTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().documentSnapshotsTable());
    addDocument("d1", "Ch 1", paragraphs({"one two three"}));
    addDocument("d2", "Ch 2", paragraphs({"other"}));
    timers = std::make_shared<FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    pending = std::make_shared<PendingSaves>(documentContentWriter(db()), timers);
  }
  void TearDown() override {
    bloc.reset();
    writer.reset();
    DatabaseTest::TearDown();
  }

  void addDocument(const std::string& id, const std::string& title, const std::string& content) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = title;
    c.content = content;
    ASSERT_TRUE(ops().insertDocument(c).ok());
  }
  database::DocumentOperations ops() { return database::DocumentOperations(db()); }

  EditorBloc& open(const std::string& id = "d1") {
    EditorBlocServices services;
    services.database = &db();
    services.preferences = prefs;
    services.timers = timers;
    services.pendingSaves = pending;
    services.contentWriter = writer;
    services.keepSnapshot = [this](const binder::DocumentEntity& d, const QString& name, const std::string& content) {
      return snapshotsWork && keepDocumentCopy(db(), d, name, content);
    };
    services.reportConflict = [this](const std::string& table, const std::string& rowId) {
      conflicts.push_back(table + "/" + rowId);
    };
    bloc = std::make_unique<EditorBloc>(std::move(services));
    states.clear();
    sub = bloc->stream().listen([this](const EditorState& s) {
      states.push_back(s);
      if (const auto* l = std::get_if<EditorLoaded>(&s); l && l->isSaving) saveTimes.push_back(timers->nowMs());
    });
    bloc->add(LoadDocumentEvent(id));
    settle();
    return *bloc;
  }
  // The autosave writes over a second connection to the file, on the writer's
  // thread, as in the app; `opens` false: that connection cannot be opened.
  void useContentWriter(bool opens = true) {
    ASSERT_TRUE(connection().execute("PRAGMA journal_mode = WAL").ok());
    writer = std::make_shared<ContentWriter>([this, opens]() -> std::shared_ptr<sql::Database> {
      if (!opens) return nullptr;
      auto opened = sql::Database::open(path("tables.db"), key());
      if (!opened.ok()) return nullptr;
      std::shared_ptr<sql::Database> made = std::move(opened).value();
      return made->execute("PRAGMA secure_delete = ON").ok() ? made : nullptr;
    });
  }
  // Until the write handed to the writer is settled, as the event loop delivers it.
  void awaitWritten() {
    const auto saving = [this] { return bloc->loaded() && bloc->loaded()->isSaving; };
    if (saving()) {
      QEventLoop loop;
      Subscription settled = bloc->stream().listen([&](const EditorState&) {
        if (!saving()) loop.quit();
      });
      QTimer::singleShot(30000, &loop, &QEventLoop::quit);  // a bound for a fault, never reached otherwise
      loop.exec();
    }
    ASSERT_FALSE(saving()) << "the write never came back";
  }
  // Lets the database's change notices arrive.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  const EditorLoaded& loaded() {
    static const EditorLoaded none;
    const EditorLoaded* l = bloc->loaded();
    EXPECT_TRUE(l) << "not loaded";
    return l ? *l : none;
  }
  database::DocumentEntry row(const std::string& id = "d1") {
    auto r = ops().getDocumentById(id);
    EXPECT_TRUE(r.ok() && r.value());
    return r.ok() && r.value() ? *r.value() : database::DocumentEntry{};
  }
  std::vector<std::string> snapshotNames() {
    std::vector<std::string> names;
    auto rows = connection().select("SELECT name, content FROM document_snapshots ORDER BY created_at", {});
    for (const auto& r : *rows) names.push_back(r["name"].asText() + ": " + r["content"].asText());
    return names;
  }
  void refuseDocumentWrites() {
    ASSERT_TRUE(connection()
                    .execute("CREATE TRIGGER refuse BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                    .ok());
  }
  void allowDocumentWrites() { ASSERT_TRUE(connection().execute("DROP TRIGGER refuse").ok()); }
  // Another writer changes the stored row, stamped with `at`.
  void writeElsewhere(const std::string& content, const DateTime& at) {
    database::DocumentsTableCompanion c;
    c.content = content;
    c.updatedAt = at;
    ASSERT_TRUE(ops().updateDocument("d1", c).ok());
    settle();
  }

  std::shared_ptr<FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<PendingSaves> pending;
  std::shared_ptr<ContentWriter> writer;
  std::unique_ptr<EditorBloc> bloc;
  Subscription sub;
  std::vector<EditorState> states;
  std::vector<qint64> saveTimes;
  std::vector<std::string> conflicts;
  bool snapshotsWork = true;
};

TEST(EditorCountingTest, ContentCounts) {
  struct Case {
    const char* name;
    std::string content;
    std::optional<QString> plainText;
    int words;
    int characters;
  };
  const Case cases[] = {
      {"plain content", "  hello   world \n", std::nullopt, 2, 13},
      {"given plain text", paragraphs({"ignored"}), QStringLiteral("  hello   world \n"), 2, 13},
      {"empty content, whatever the text", "", QStringLiteral("some words"), 0, 0},
      {"white space only", paragraphs({"  ", " \t"}), std::nullopt, 0, 0},
      {"an emoji is two units", "word \xF0\x9F\x98\x80", std::nullopt, 2, 7},
      {"document JSON read as its text", paragraphs({"one two", "three"}), std::nullopt, 3, 13},
      {"older text loses its heading marks", "# Title\nOne two", std::nullopt, 3, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calculateContentCounts(c.content, c.plainText), (ContentCounts{c.words, c.characters}));
  }
}

TEST_F(EditorBlocTest, LoadsTheRecordWithItsCountsAndDefaultOptions) {
  open();
  const EditorLoaded& s = loaded();
  EXPECT_EQ(s.document.title, "Ch 1");
  EXPECT_EQ(s.currentContent, row().content);
  EXPECT_EQ(s.wordCount, 3);
  EXPECT_EQ(s.characterCount, 13);
  EXPECT_EQ(s.sessionStartWordCount, 3);
  EXPECT_FALSE(s.hasUnsavedChanges);
  EXPECT_TRUE(s.entityHighlightEnabled);
  EXPECT_FALSE(s.typewriterModeEnabled);
  EXPECT_FALSE(s.typewriterSoundProfile);
  EXPECT_TRUE(s.typewriterBellEnabled);
  EXPECT_EQ(s.typewriterSoundVolume, 0.5);
  EXPECT_EQ(s.fontSize, 16);
  EXPECT_FALSE(s.focusModeEnabled);
  ASSERT_GE(states.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<EditorLoading>(states[0]));

  bloc->add(LoadDocumentEvent("missing"));
  EXPECT_EQ(bloc->state(), EditorState(EditorError{"Document not found", std::nullopt}));
  ASSERT_TRUE(connection().execute("DROP TABLE documents").ok());
  bloc->add(LoadDocumentEvent("d1"));
  const auto* failed = std::get_if<EditorError>(&bloc->state());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->message, "Failed to load document");
  EXPECT_TRUE(failed->error);
}

TEST_F(EditorBlocTest, StoredPreferencesAreReadAndWritten) {
  ASSERT_TRUE(prefs->setDouble("typewriter_sound_volume", 3.0).ok());
  ASSERT_TRUE(prefs->setString("typewriter_bell_enabled", "yes").ok());  // wrong type: the default
  ASSERT_TRUE(prefs->setString("typewriter_sound_profile", "banjo").ok());
  open();
  EXPECT_EQ(loaded().typewriterSoundVolume, 1.0);
  EXPECT_TRUE(loaded().typewriterBellEnabled);
  EXPECT_FALSE(loaded().typewriterSoundProfile);

  bloc->add(ChangeTypewriterSoundVolumeEvent(1.0));
  bloc->add(ChangeTypewriterSoundVolumeEvent(-2));
  EXPECT_EQ(prefs->getDouble("typewriter_sound_volume").value(), 0.0);
  ASSERT_TRUE(prefs->remove("typewriter_sound_volume").ok());
  bloc->add(ChangeTypewriterSoundVolumeEvent(0.0));  // the current volume: nothing stored
  EXPECT_FALSE(prefs->containsKey("typewriter_sound_volume"));

  bloc->add(ToggleTypewriterSoundEvent{});
  EXPECT_EQ(loaded().typewriterSoundProfile, TypewriterSoundProfile::classic);
  EXPECT_EQ(prefs->getString("typewriter_sound_profile").value(), "classic");
  bloc->add(ToggleTypewriterSoundEvent{});
  EXPECT_FALSE(loaded().typewriterSoundProfile);
  EXPECT_FALSE(prefs->containsKey("typewriter_sound_profile"));
  bloc->add(ChangeTypewriterSoundProfileEvent(TypewriterSoundProfile::vintage));
  EXPECT_EQ(prefs->getString("typewriter_sound_profile").value(), "vintage");

  bloc->add(ToggleTypewriterModeEvent{});
  bloc->add(ToggleTypewriterBellEvent{});
  bloc->add(ToggleEntityHighlightEvent{});
  EXPECT_EQ(prefs->getBool("typewriter_mode_enabled").value(), true);
  EXPECT_EQ(prefs->getBool("typewriter_bell_enabled").value(), false);
  EXPECT_EQ(prefs->getBool("entity_highlight_enabled").value(), false);

  for (auto [asked, shown] : {std::pair{40.0, 32.0}, {4.0, 10.0}, {18.0, 18.0}}) {
    bloc->add(ChangeFontSizeEvent(asked));
    EXPECT_EQ(loaded().fontSize, shown) << asked;
  }
  bloc->add(ToggleFocusModeEvent{});
  EXPECT_TRUE(loaded().focusModeEnabled);
  EXPECT_EQ(prefs->keys(), (std::vector<std::string>{"entity_highlight_enabled", "typewriter_bell_enabled",
                                                      "typewriter_mode_enabled", "typewriter_sound_profile"}));
}

TEST_F(EditorBlocTest, ABurstIsWrittenOnceWithItsCountsAndVersion) {
  open();
  for (int i = 0; i < 10; ++i) {
    bloc->add(UpdateContentEvent(paragraphs({"one two three", i % 2 ? "four" : "fourth"})));
    timers->advance(100);
  }
  EXPECT_TRUE(loaded().hasUnsavedChanges);
  EXPECT_EQ(loaded().sessionWordCount, 1);
  EXPECT_EQ(row().contentVersion, 0);
  timers->advance(5000);
  // Never later than 1500 ms after the first unsaved change.
  EXPECT_THAT(saveTimes, ElementsAre(1500));
  EXPECT_FALSE(loaded().hasUnsavedChanges);
  const auto stored = row();
  EXPECT_EQ(stored.content, paragraphs({"one two three", "four"}));
  EXPECT_EQ(stored.contentVersion, 1);
  EXPECT_EQ(stored.wordCount, 4);
  EXPECT_EQ(stored.characterCount, 18);
  EXPECT_EQ(loaded().document.contentVersion, 1);

  // One change alone is written 1500 ms after it; fewer words show a negative session.
  bloc->add(UpdateContentEvent(paragraphs({"one"})));
  timers->advance(1499);
  EXPECT_EQ(saveTimes.size(), 1u);
  timers->advance(1);
  EXPECT_THAT(saveTimes, ElementsAre(1500, 7500));
  EXPECT_EQ(loaded().sessionWordCount, -2);

  const std::size_t published = states.size();
  bloc->add(SaveDocumentEvent{});
  EXPECT_EQ(states.size(), published);
}

// A view that only tells of its edits: the counts follow each one, the text
// is taken once when the autosave writes, and the holder takes it too when it
// lets go of the document and before it weighs a newer stored version.
TEST_F(EditorBlocTest, EditsToldWithoutTheTextAreTakenOncePerSaveAndBeforeLeaving) {
  open();
  std::optional<std::string> live;
  int takes = 0;
  bloc->setLiveContentSource([&]() -> std::optional<LiveContent> {
    ++takes;
    if (!live) return std::nullopt;
    std::string content = *std::exchange(live, std::nullopt);
    const ContentCounts counts = calculateContentCounts(content, std::nullopt);
    return LiveContent{std::move(content), counts};
  });
  const int dropped = timers->cancelled();
  for (int i = 0; i < 10; ++i) {
    live = paragraphs({"one two three", "four"});
    bloc->add(ContentEditedEvent(ContentCounts{4, 3 + i}));
    timers->advance(100);
  }
  EXPECT_EQ(timers->cancelled(), dropped) << "the letters share one autosave timer";
  EXPECT_TRUE(loaded().hasUnsavedChanges);
  EXPECT_EQ(loaded().characterCount, 12);
  EXPECT_EQ(loaded().sessionWordCount, 1);
  EXPECT_EQ(takes, 0) << "no edit reads the text";
  timers->advance(5000);
  EXPECT_THAT(saveTimes, ElementsAre(1500));
  EXPECT_EQ(takes, 1);
  EXPECT_EQ(row().content, paragraphs({"one two three", "four"}));
  EXPECT_EQ(row().wordCount, 4);
  EXPECT_EQ(row().characterCount, 18);
  EXPECT_EQ(loaded().currentContent, paragraphs({"one two three", "four"}));
  EXPECT_FALSE(loaded().hasUnsavedChanges);

  // Leaving the document takes the last edit first.
  live = paragraphs({"five"});
  bloc->add(ContentEditedEvent(ContentCounts{1, 4}));
  bloc->add(LoadDocumentEvent("d2"));
  EXPECT_EQ(row("d1").content, paragraphs({"five"}));
  EXPECT_EQ(loaded().document.id, "d2");

  // A newer stored version is weighed against the newest text: the copy kept is of it.
  bloc->add(LoadDocumentEvent("d1"));
  live = paragraphs({"six"});
  bloc->add(ContentEditedEvent(ContentCounts{1, 3}));
  writeElsewhere(paragraphs({"newer"}), DateTime::nowUtc().addSeconds(3600));
  EXPECT_THAT(snapshotNames(), ElementsAre("Unsaved edits replaced by a newer version: " + paragraphs({"six"})));
  EXPECT_EQ(loaded().currentContent, paragraphs({"newer"}));
}

// A letter that only adds a character shows on a short timer, one state for
// a run of them; the first edit and a change of the word count show at once,
// and counts held back for a document do not reach the next one.
TEST_F(EditorBlocTest, CharacterOnlyEditsShowTheirCountOnATimer) {
  open();
  const auto shown = [&] { return std::pair(loaded().wordCount, loaded().characterCount); };
  bloc->add(ContentEditedEvent(ContentCounts{4, 20}));
  EXPECT_TRUE(loaded().hasUnsavedChanges);
  EXPECT_EQ(shown(), std::pair(4, 20)) << "the first edit shows at once";
  const std::size_t before = states.size();
  struct Step {
    ContentCounts counts;
    int advanceMs;
    std::pair<int, int> expected;
  };
  const Step steps[] = {
      {{4, 21}, 10, {4, 20}},   // held back
      {{4, 22}, 10, {4, 20}},   // still held
      {{4, 23}, kEditorCharacterCountMs, {4, 23}},  // the timer shows the newest
      {{5, 25}, 0, {5, 25}},    // a new word shows at once
      {{5, 26}, 0, {5, 25}},
      {{6, 28}, kEditorCharacterCountMs, {6, 28}},  // and drops what was held: nothing older comes after
  };
  for (const Step& step : steps) {
    bloc->add(ContentEditedEvent(step.counts));
    timers->advance(step.advanceMs);
    EXPECT_EQ(shown(), step.expected) << step.counts.characters;
  }
  EXPECT_EQ(states.size(), before + 3) << "one state per shown count";
  EXPECT_EQ(loaded().sessionWordCount, 6 - loaded().sessionStartWordCount);

  // Held counts of one document are not shown in the next.
  bloc->add(ContentEditedEvent(ContentCounts{6, 29}));
  bloc->add(LoadDocumentEvent("d2"));
  const std::pair<int, int> opened = shown();
  timers->advance(kEditorCharacterCountMs);
  EXPECT_EQ(loaded().document.id, "d2");
  EXPECT_EQ(shown(), opened);
}

TEST_F(EditorBlocTest, ContinuousTypingIsWrittenAtLeastEveryInterval) {
  open();
  for (int i = 0; i < 50; ++i) {
    bloc->add(UpdateContentEvent(paragraphs({std::string(i + 1, 'a').c_str()})));
    timers->advance(100);
  }
  ASSERT_GE(saveTimes.size(), 3u);
  qint64 previous = 0;
  for (qint64 at : saveTimes) {
    EXPECT_LE(at - previous, 1500);
    previous = at;
  }
}

TEST_F(EditorBlocTest, TitleSynopsisMetadataAndTargetAreStored) {
  open();
  bloc->add(UpdateTitleEvent("Renamed"));
  bloc->add(UpdateSynopsisEvent(""));
  EXPECT_EQ(loaded().document.title, "Renamed");
  EXPECT_EQ(row().title, "Ch 1");
  bloc->add(UpdateTargetWordCountEvent(2000));
  EXPECT_EQ(row().targetWordCount, 2000);
  bloc->add(UpdateTargetWordCountEvent(std::nullopt));
  EXPECT_FALSE(row().targetWordCount);
  EXPECT_FALSE(loaded().document.targetWordCount);
  bloc->add(UpdateMetadataEvent(Json{{"sectionType", "chapter"}}));
  EXPECT_EQ(row().metadata, R"({"sectionType":"chapter"})");
  bloc->add(UpdateMetadataEvent(Json::object()));
  EXPECT_FALSE(row().metadata);
  EXPECT_FALSE(loaded().document.metadata);
  bloc->add(UpdateContentEvent(paragraphs({"last words"})));
  timers->advance(1000);
  bloc->close();  // within 1500 ms of the rename and the last change
  EXPECT_EQ(row().title, "Renamed");
  EXPECT_EQ(row().synopsis, "");
  EXPECT_EQ(row().content, paragraphs({"last words"}));
}

TEST_F(EditorBlocTest, OpeningAnotherDocumentStoresTheUnsavedTextFirst) {
  open();
  bloc->add(UpdateContentEvent(paragraphs({"before switching"})));
  bloc->add(LoadDocumentEvent("d2"));
  EXPECT_EQ(row().content, paragraphs({"before switching"}));
  EXPECT_EQ(row().wordCount, 2);
  EXPECT_FALSE(pending->hasPending());
  EXPECT_EQ(loaded().document.id, "d2");
}

// The autosave hands its write to the writer's thread: the letters typed
// while it runs stay unsaved edits, with their own wait for the next save,
// also when that wait ends before the write does.
TEST_F(EditorBlocTest, TheAutosaveWritesOnItsOwnThreadAndKeepsTheLettersTypedMeanwhile) {
  useContentWriter();
  open();
  bloc->add(UpdateContentEvent(paragraphs({"first"})));
  timers->advance(1500);
  EXPECT_TRUE(loaded().isSaving);
  bloc->add(UpdateContentEvent(paragraphs({"first second"})));
  awaitWritten();
  EXPECT_EQ(row().content, paragraphs({"first"}));
  EXPECT_EQ(row().wordCount, 1);
  EXPECT_EQ(loaded().document.content, paragraphs({"first"}));
  EXPECT_TRUE(loaded().hasUnsavedChanges);
  EXPECT_FALSE(loaded().saveError);
  EXPECT_EQ(loaded().wordCount, 2);
  timers->advance(1500);
  awaitWritten();
  EXPECT_EQ(row().content, paragraphs({"first second"}));
  EXPECT_FALSE(loaded().hasUnsavedChanges);

  // The next wait ends while a write is still out: the save follows it at once.
  bloc->add(UpdateContentEvent(paragraphs({"third"})));
  timers->advance(1500);
  ASSERT_TRUE(loaded().isSaving);
  bloc->add(UpdateContentEvent(paragraphs({"third fourth"})));
  timers->advance(1500);
  awaitWritten();
  EXPECT_EQ(row().content, paragraphs({"third"}));
  timers->advance(0);
  awaitWritten();
  EXPECT_EQ(row().content, paragraphs({"third fourth"}));
  EXPECT_FALSE(loaded().hasUnsavedChanges);
  EXPECT_EQ(loaded().document.content, paragraphs({"third fourth"}));
}

// The autosave's write, heard back from the writer's connection, is the
// holder's own: the text typed meanwhile stays and is written next. A newer
// text stored over another connection after it is still a change made
// elsewhere: the unsaved edits go to a copy and the newer text shows.
TEST_F(EditorBlocTest, TheAutosavesOwnWriteIsNotAChangeMadeElsewhereAndANewerOneStillIs) {
  useContentWriter();
  connection().followOtherConnections(std::chrono::milliseconds(25));
  open();
  std::optional<std::string> live;
  bloc->setLiveContentSource([&]() -> std::optional<LiveContent> {
    if (!live) return std::nullopt;
    std::string content = *std::exchange(live, std::nullopt);
    const ContentCounts counts = calculateContentCounts(content, std::nullopt);
    return LiveContent{std::move(content), counts};
  });
  live = paragraphs({"taken", "at the save"});
  bloc->add(ContentEditedEvent(ContentCounts{4, 17}));
  timers->advance(1500);
  ASSERT_TRUE(loaded().isSaving);
  bloc->add(UpdateContentEvent(paragraphs({"typed", "while it was written"})));
  awaitWritten();
  settle();
  EXPECT_EQ(row().content, paragraphs({"taken", "at the save"}));
  EXPECT_EQ(loaded().document.content, row().content);
  EXPECT_EQ(loaded().currentContent, paragraphs({"typed", "while it was written"}));
  EXPECT_TRUE(loaded().hasUnsavedChanges);
  timers->advance(1500);
  awaitWritten();
  settle();
  EXPECT_EQ(row().content, paragraphs({"typed", "while it was written"}));
  EXPECT_FALSE(loaded().hasUnsavedChanges);
  EXPECT_TRUE(snapshotNames().empty());
  EXPECT_TRUE(conflicts.empty());

  bloc->add(UpdateContentEvent(paragraphs({"mine"})));
  {
    auto opened = sql::Database::open(path("tables.db"), key());
    ASSERT_TRUE(opened.ok());
    std::unique_ptr<sql::Database> other = std::move(opened).value();
    database::AppDatabase otherDb(*other);
    database::DocumentsTableCompanion c;
    c.content = paragraphs({"newer"});
    c.updatedAt = DateTime::nowUtc().addSeconds(3600);
    ASSERT_TRUE(database::DocumentOperations(otherDb).updateDocument("d1", c).ok());
  }
  settle();
  EXPECT_THAT(snapshotNames(), ElementsAre("Unsaved edits replaced by a newer version: " + paragraphs({"mine"})));
  EXPECT_THAT(conflicts, ElementsAre("documents/d1"));
  EXPECT_EQ(loaded().currentContent, paragraphs({"newer"}));
  EXPECT_FALSE(loaded().hasUnsavedChanges);
}

// A download lands in the row while the autosave's write waits for the file:
// the write still stores the writer's text (the local change wins, as when
// it is queued first), but the downloaded text the pane never showed is
// kept as the other device's version and the writer is told, never lost.
TEST_F(EditorBlocTest, TextDownloadedWhileTheAutosaveIsOutIsKeptBeforeTheAutosaveReplacesIt) {
  useContentWriter();
  connection().followOtherConnections(std::chrono::milliseconds(25));
  open();
  std::vector<sync::ReplacedVersion> told;
  Subscription telling = sync::replacedVersions().listen([&](const sync::ReplacedVersion& v) { told.push_back(v); });
  // The download holds the file; the autosave's write waits for it.
  ASSERT_TRUE(connection().execute("BEGIN IMMEDIATE").ok());
  bloc->add(UpdateContentEvent(paragraphs({"mine"})));
  timers->advance(1500);
  ASSERT_TRUE(loaded().isSaving);
  database::DocumentsTableCompanion downloaded;
  downloaded.content = paragraphs({"theirs"});
  downloaded.updatedAt = DateTime::nowUtc().addSeconds(3600);
  ASSERT_TRUE(ops().updateDocument("d1", downloaded).ok());
  ASSERT_TRUE(connection().execute("COMMIT").ok());
  awaitWritten();
  settle();

  EXPECT_EQ(row().content, paragraphs({"mine"}));
  EXPECT_EQ(loaded().currentContent, paragraphs({"mine"}));
  EXPECT_FALSE(loaded().hasUnsavedChanges);
  EXPECT_THAT(snapshotNames(), ElementsAre(std::string(sync::kReplacedVersionSnapshotName) + ": " + paragraphs({"theirs"})));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].documentId, "d1");
  EXPECT_FALSE(told[0].own);

  // The next autosave, over the text it wrote, keeps nothing more.
  bloc->add(UpdateContentEvent(paragraphs({"mine", "and more"})));
  timers->advance(1500);
  awaitWritten();
  settle();
  EXPECT_EQ(row().content, paragraphs({"mine", "and more"}));
  EXPECT_EQ(snapshotNames().size(), 1u);
  EXPECT_EQ(told.size(), 1u);
}

// The watch leaves out its read of the holder's own autosave, never one of
// a write made after it elsewhere: a text of the very same length stamped
// with the same time over another connection, the writer's own connection
// writing for a second pane on the same document, or the holder's own
// connection.
TEST_F(EditorBlocTest, AWriteAfterTheAutosaveIsSeenHoweverLikeTheAutosaveItLooks) {
  const std::string saved = paragraphs({"saved by the autosave"});
  const std::string alike = paragraphs({"SAVED BY THE AUTOSAVE"});
  ASSERT_EQ(saved.size(), alike.size());
  const auto otherConnection = [this](const std::string& content) {
    auto opened = sql::Database::open(path("tables.db"), key());
    ASSERT_TRUE(opened.ok());
    std::unique_ptr<sql::Database> other = std::move(opened).value();
    database::AppDatabase otherDb(*other);
    database::DocumentsTableCompanion c;
    c.content = content;
    c.wordCount = 4;
    c.updatedAt = row().updatedAt;
    ASSERT_TRUE(database::DocumentOperations(otherDb).updateDocument("d1", c).ok());
  };
  const struct {
    const char* name;
    std::function<void(const std::string&)> write;
  } cases[] = {
      {"another connection", otherConnection},
      {"the writer for another pane",
       [this](const std::string& content) {
         QFuture<ContentWriteOutcome> done =
             writer->write({.documentId = "d1", .content = std::make_shared<const std::string>(content), .wordCount = 4});
         done.waitForFinished();
         ASSERT_FALSE(done.result().has_value());
       }},
      {"the holder's own connection",
       [this](const std::string& content) {
         database::DocumentsTableCompanion c;
         c.content = content;
         c.updatedAt = row().updatedAt;
         ASSERT_TRUE(ops().updateDocument("d1", c).ok());
       }},
  };
  useContentWriter();
  connection().followOtherConnections(std::chrono::milliseconds(25));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    // Two autosaves: the second is heard back over a mark the first left.
    for (const std::string& text : {paragraphs({"a first autosave"}), saved}) {
      bloc->add(UpdateContentEvent(text));
      timers->advance(1500);
      ASSERT_TRUE(loaded().isSaving);
      awaitWritten();
      settle();
      ASSERT_EQ(row().content, text);
      EXPECT_FALSE(loaded().hasUnsavedChanges);
    }
    c.write(alike);
    QEventLoop loop;
    Subscription seen = bloc->stream().listen([&](const EditorState&) {
      if (bloc->loaded() && bloc->loaded()->currentContent == alike) loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);  // a bound for a fault, never reached otherwise
    if (loaded().currentContent != alike) loop.exec();
    EXPECT_EQ(loaded().currentContent, alike);
    EXPECT_FALSE(loaded().hasUnsavedChanges);
    EXPECT_TRUE(snapshotNames().empty());
    seen.cancel();
    bloc.reset();
    ASSERT_TRUE(ops().updateDocumentContent("d1", paragraphs({"one two three"}), 1, 3, 13).ok());
  }
}

// Whatever makes the holder let go of the text or ask for it stored waits
// for the write out, and then stores the letters typed after it.
TEST_F(EditorBlocTest, LeavingOrSavingWaitsForTheWriteInFlight) {
  const struct {
    const char* name;
    std::function<void(std::unique_ptr<EditorBloc>&)> act;
  } cases[] = {
      {"save", [](std::unique_ptr<EditorBloc>& b) { b->add(SaveDocumentEvent{}); }},
      {"another", [](std::unique_ptr<EditorBloc>& b) { b->add(LoadDocumentEvent("d2")); }},
      {"clear", [](std::unique_ptr<EditorBloc>& b) { b->add(ClearEditorEvent{}); }},
      {"close", [](std::unique_ptr<EditorBloc>& b) { b.reset(); }},
  };
  useContentWriter();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    bloc->add(UpdateContentEvent(paragraphs({"out", "now"})));
    timers->advance(1500);
    ASSERT_TRUE(loaded().isSaving);
    bloc->add(UpdateContentEvent(paragraphs({"out", "now", c.name})));
    c.act(bloc);
    EXPECT_EQ(row().content, paragraphs({"out", "now", c.name}));
    EXPECT_FALSE(pending->hasPending());
    settle();  // the write's own late word changes nothing
    if (!bloc) continue;
    if (const EditorLoaded* l = bloc->loaded()) {
      EXPECT_FALSE(l->hasUnsavedChanges);
      EXPECT_FALSE(l->isSaving);
      EXPECT_EQ(l->document.id, std::string(c.name) == "another" ? "d2" : "d1");
      EXPECT_EQ(l->document.content, row(l->document.id).content);
    }
  }
}

// A write that fails on the writer's thread shows the writer's error, keeps
// the text and is tried again; one whose connection never opened is stored
// over the holder's own when the holder lets go of the text.
TEST_F(EditorBlocTest, AFailedBackgroundWriteShowsTheErrorAndKeepsTheText) {
  useContentWriter();
  open();
  refuseDocumentWrites();
  bloc->add(UpdateContentEvent(paragraphs({"precious"})));
  timers->advance(1500);
  awaitWritten();
  EXPECT_TRUE(loaded().saveError);
  EXPECT_EQ(loaded().saveErrorMessage, "Failed to save");
  EXPECT_TRUE(loaded().hasUnsavedChanges);
  allowDocumentWrites();
  timers->advance(1500);
  awaitWritten();
  EXPECT_EQ(row().content, paragraphs({"precious"}));
  EXPECT_FALSE(loaded().saveError);
  EXPECT_FALSE(loaded().hasUnsavedChanges);

  bloc.reset();
  writer.reset();
  useContentWriter(false);
  open();
  bloc->add(UpdateContentEvent(paragraphs({"still", "precious"})));
  timers->advance(1500);
  awaitWritten();
  EXPECT_TRUE(loaded().saveError);
  EXPECT_EQ(row().content, paragraphs({"precious"}));
  bloc->add(LoadDocumentEvent("d2"));
  EXPECT_EQ(row("d1").content, paragraphs({"still", "precious"}));
  EXPECT_FALSE(pending->hasPending());
}

TEST_F(EditorBlocTest, SelectionCountsAndTheirDelayedReset) {
  open();
  bloc->add(UpdateSelectionEvent("two words"));
  EXPECT_EQ(loaded().selectionWordCount, 2);
  EXPECT_EQ(loaded().selectionCharacterCount, 9);
  bloc->add(UpdateSelectionEvent(""));
  timers->advance(100);
  bloc->add(UpdateSelectionEvent("three"));  // made again within 150 ms: no zero between
  bloc->add(UpdateSelectionEvent(""));
  timers->advance(150);
  EXPECT_EQ(loaded().selectionWordCount, 0);
  int zeros = 0;
  for (const auto& s : states) {
    if (const auto* l = std::get_if<EditorLoaded>(&s); l && l->selectionCharacterCount == 0) ++zeros;
  }
  EXPECT_EQ(zeros, 2);  // the load and the one reset
}

TEST_F(EditorBlocTest, ClearStoresWhatIsWaitingAndStartsOver) {
  open();
  bloc->add(UpdateContentEvent(paragraphs({"kept"})));
  bloc->add(UpdateTitleEvent("New title"));
  bloc->add(ClearEditorEvent{});
  EXPECT_TRUE(ClearEditorEvent{} == ClearEditorEvent{});
  EXPECT_EQ(bloc->state(), EditorState(EditorInitial{}));
  EXPECT_EQ(row().content, paragraphs({"kept"}));
  EXPECT_EQ(row().title, "New title");
  timers->advance(5000);
  writeElsewhere(paragraphs({"elsewhere"}), DateTime::nowUtc());
  EXPECT_EQ(bloc->state(), EditorState(EditorInitial{}));  // no longer watching
}

TEST_F(EditorBlocTest, ChangesMadeElsewhere) {
  open();
  // Without unsaved edits the document reloads.
  writeElsewhere(paragraphs({"from", "elsewhere"}), DateTime::nowUtc());
  EXPECT_EQ(loaded().currentContent, paragraphs({"from", "elsewhere"}));
  EXPECT_EQ(loaded().wordCount, 2);

  // With unsaved edits and an older stored time, the local edits stay.
  bloc->add(UpdateContentEvent(paragraphs({"mine"})));
  writeElsewhere(paragraphs({"older"}), DateTime::utc(2000));
  EXPECT_EQ(loaded().currentContent, paragraphs({"mine"}));
  EXPECT_TRUE(conflicts.empty());

  // With a newer stored time, the stored content replaces them, after a copy.
  std::vector<QString> messages;
  writeElsewhere(paragraphs({"newer"}), DateTime::nowUtc().addSeconds(3600));
  for (const auto& s : states) {
    if (const auto* l = std::get_if<EditorLoaded>(&s); l && l->syncConflictMessage) messages.push_back(*l->syncConflictMessage);
  }
  EXPECT_THAT(messages, ElementsAre("Newer changes from another device replaced your unsaved edits in \"Ch 1\"."));
  EXPECT_THAT(conflicts, ElementsAre("documents/d1"));
  EXPECT_THAT(snapshotNames(), ElementsAre("Unsaved edits replaced by a newer version: " + paragraphs({"mine"})));
  EXPECT_EQ(loaded().currentContent, paragraphs({"newer"}));
  EXPECT_FALSE(loaded().hasUnsavedChanges);
  EXPECT_FALSE(loaded().syncConflictMessage);

  // Without a copy the edits stay, and the next save writes them.
  snapshotsWork = false;
  bloc->add(UpdateContentEvent(paragraphs({"mine again"})));
  writeElsewhere(paragraphs({"newest"}), DateTime::nowUtc().addSeconds(7200));
  EXPECT_EQ(loaded().currentContent, paragraphs({"mine again"}));
  timers->advance(1500);
  EXPECT_EQ(row().content, paragraphs({"mine again"}));

  // A conflict already reported is not reported again.
  snapshotsWork = true;
  bloc->add(UpdateContentEvent(paragraphs({"third"})));
  writeElsewhere(paragraphs({"latest"}), DateTime::nowUtc().addSeconds(9000));
  EXPECT_EQ(loaded().currentContent, paragraphs({"latest"}));
  EXPECT_THAT(conflicts, ElementsAre("documents/d1"));
}

// A compendium entry saved in its profile rewrites the linked blocks of an
// open document: the editor reloads it, and keeps unsaved typing as a copy first.
TEST_F(EditorBlocTest, AnEntrysSaveReachesTheOpenDocument) {
  const std::string linked =
      R"({"version":1,"nodes":[{"type":"item","id":"i1","linkedCompendiumId":"e1","isCollapsed":false,"fields":{"name":"Old"}}]})";
  open();
  writeElsewhere(linked, DateTime::nowUtc());
  const ttrpg::CompendiumLinkService link(db());
  ASSERT_EQ(link.syncToInlineBlocks("e1", Json::parse(R"({"name":"Lamp"})"), "p1"), 1);
  settle();
  EXPECT_THAT(loaded().currentContent, ::testing::HasSubstr(R"("fields":{"name":"Lamp"})"));
  EXPECT_FALSE(loaded().hasUnsavedChanges);

  bloc->add(UpdateContentEvent(paragraphs({"typed"})));
  ASSERT_EQ(link.syncToInlineBlocks("e1", Json::parse(R"({"name":"Lantern"})"), "p1"), 1);
  settle();
  EXPECT_THAT(snapshotNames(), ElementsAre("Unsaved edits replaced by a newer version: " + paragraphs({"typed"})));
  EXPECT_THAT(loaded().currentContent, ::testing::HasSubstr(R"("fields":{"name":"Lantern"})"));
}

TEST(EditorOutsideChangeTest, ARowSeenWhileSavingIsIgnored) {
  EditorLoaded s;
  s.currentContent = "mine";
  s.hasUnsavedChanges = true;
  s.document.updatedAt = DateTime::utc(2024);
  const DateTime later = DateTime::utc(2025);
  EXPECT_EQ(outsideChangeAction(s, "theirs", later, std::nullopt), OutsideChangeAction::replaceUnsavedEdits);
  EXPECT_EQ(outsideChangeAction(s, "theirs", later, DateTime::utc(2026)), OutsideChangeAction::ignore);
  EXPECT_EQ(outsideChangeAction(s, "mine", later, std::nullopt), OutsideChangeAction::ignore);
  s.isSaving = true;
  EXPECT_EQ(outsideChangeAction(s, "theirs", later, std::nullopt), OutsideChangeAction::ignore);
}

TEST_F(EditorBlocTest, OwnFieldWritesAreNotTakenForNewerContent) {
  open();
  bloc->add(UpdateTitleEvent("Renamed"));
  timers->advance(1000);
  bloc->add(UpdateContentEvent(paragraphs({"typing"})));
  timers->advance(500);  // the title write fires; its row comes back
  settle();
  EXPECT_EQ(row().title, "Renamed");
  EXPECT_EQ(loaded().currentContent, paragraphs({"typing"}));
  EXPECT_TRUE(loaded().hasUnsavedChanges);
  timers->advance(1500);
  EXPECT_EQ(row().content, paragraphs({"typing"}));
  EXPECT_TRUE(snapshotNames().empty());

  // A font set elsewhere is followed, so a later whole-map write keeps it.
  ASSERT_TRUE(ops().updateDocumentMetadata("d1", Json{{"fontFamily", "Lora"}}).ok());
  settle();
  Json metadata = loaded().document.metadata.value_or(Json::object());
  metadata["sectionType"] = "prologue";
  bloc->add(UpdateMetadataEvent(metadata));
  EXPECT_EQ(parseJson(std::string_view(*row().metadata)).value(), (Json{{"fontFamily", "Lora"}, {"sectionType", "prologue"}}));
}

TEST_F(EditorBlocTest, ADeletedRowEndsThePane) {
  open();
  ASSERT_TRUE(connection().execute("DELETE FROM documents WHERE id = 'd1'").ok());
  settle();
  EXPECT_EQ(bloc->state(), EditorState(EditorError{"Document was deleted", QStringLiteral("Document no longer exists")}));
}

// Moved to the trash: the pane lets go of it, and what was typed goes with it, to come back on restore.
TEST_F(EditorBlocTest, ATrashedRowIsLetGoOfWithItsEdits) {
  open();
  bloc->add(UpdateContentEvent(paragraphs({"typed just before"})));
  ASSERT_TRUE(loaded().hasUnsavedChanges);
  ASSERT_TRUE(ops().softDeleteDocument("d1").ok());
  settle();
  EXPECT_EQ(bloc->state(), EditorState(EditorInitial{}));
  EXPECT_EQ(row().content, paragraphs({"typed just before"}));
  // Typing that still reaches the holder goes nowhere near the trashed row.
  bloc->add(UpdateContentEvent(paragraphs({"after"})));
  timers->advance(3000);
  EXPECT_EQ(row().content, paragraphs({"typed just before"}));
}

TEST_F(EditorBlocTest, AFailedSaveKeepsTheTextAndRetriesByItself) {
  open();
  refuseDocumentWrites();
  bloc->add(UpdateContentEvent(paragraphs({"precious"})));
  timers->advance(1500);
  EXPECT_TRUE(loaded().saveError);
  EXPECT_EQ(loaded().saveErrorMessage, "Failed to save");
  EXPECT_TRUE(loaded().hasUnsavedChanges);
  EXPECT_EQ(loaded().currentContent, paragraphs({"precious"}));
  timers->advance(1500 + 3000);
  EXPECT_THAT(saveTimes, ElementsAre(1500, 3000, 6000));
  allowDocumentWrites();
  timers->advance(6000);
  EXPECT_EQ(row().content, paragraphs({"precious"}));
  EXPECT_FALSE(loaded().hasUnsavedChanges);
  EXPECT_FALSE(loaded().saveError);

  // A row deleted meanwhile is a failed save, not a success.
  bloc->add(UpdateContentEvent(paragraphs({"orphan"})));
  ASSERT_TRUE(connection().execute("DELETE FROM documents WHERE id = 'd1'").ok());
  bloc->add(SaveDocumentEvent{});
  EXPECT_TRUE(loaded().saveError);
  EXPECT_TRUE(loaded().hasUnsavedChanges);
}

TEST_F(EditorBlocTest, TextThatCouldNotBeStoredFollowsTheDocument) {
  open();
  refuseDocumentWrites();
  bloc->add(UpdateContentEvent(paragraphs({"unstored words"})));
  bloc->add(LoadDocumentEvent("d2"));
  EXPECT_EQ(loaded().document.id, "d2");
  EXPECT_TRUE(pending->hasPending());
  bloc->add(LoadDocumentEvent("d1"));
  EXPECT_EQ(loaded().currentContent, paragraphs({"unstored words"}));
  EXPECT_TRUE(loaded().hasUnsavedChanges);
  EXPECT_EQ(loaded().wordCount, 2);
  EXPECT_FALSE(pending->hasPending());
  allowDocumentWrites();
  timers->advance(1500);
  EXPECT_EQ(row().content, paragraphs({"unstored words"}));
}

TEST_F(EditorBlocTest, ContentThatCouldNotBeReadIsCopiedBeforeItIsWrittenOver) {
  addDocument("broken", "Broken", R"({"version":1,"nodes":[)");
  open("broken");
  bloc->add(UpdateContentEvent(paragraphs({"fresh"})));
  bloc->add(SaveDocumentEvent{});
  EXPECT_EQ(row("broken").content, paragraphs({"fresh"}));
  bloc->add(UpdateContentEvent(paragraphs({"fresher"})));
  bloc->add(SaveDocumentEvent{});
  EXPECT_THAT(snapshotNames(), ElementsAre(R"(Original content (could not be read): {"version":1,"nodes":[)"));
}

TEST(EditorStateTest, CopyKeepsTheSessionBaseAndClearFlagsWin) {
  EditorLoaded s;
  s.sessionStartWordCount = 7;
  s.typewriterSoundProfile = TypewriterSoundProfile::soft;
  s.syncConflictMessage = QStringLiteral("notice");
  const EditorLoaded next = s.copyWith({.saveError = true,
                                        .saveErrorMessage = QStringLiteral("x"),
                                        .wordCount = 9,
                                        .clearSaveError = true,
                                        .clearSyncConflict = true,
                                        .clearTypewriterSound = true});
  EXPECT_EQ(next.sessionStartWordCount, 7);
  EXPECT_EQ(next.wordCount, 9);
  EXPECT_FALSE(next.saveError);
  EXPECT_FALSE(next.saveErrorMessage);
  EXPECT_FALSE(next.syncConflictMessage);
  EXPECT_FALSE(next.typewriterSoundProfile);
  EXPECT_EQ(s.copyWith({}), s);
}

}  // namespace
}  // namespace tellwick::editing
