// The screen's memory of where the writer left off, without the screen: which
// last document is offered back, and when a kept caret is put back or kept.

#include <gtest/gtest.h>

#include <map>

#include "features/editor/presentation/screens/controllers/document_memory_controller.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

using Caret = DocumentMemoryController::Caret;

class DocumentMemoryControllerTest : public ::testing::Test {
 protected:
  // The functions read the fixture's members at the moment of the call. A test can therefore
  // change loaded, caret or readFails after the controller is built and play a switch or a failure
  // in the middle of its life.
  DocumentMemoryController::Inputs inputs() {
    return {
        .projectId = QStringLiteral("p1"),
        .preferences = preferences,
        .readDocument = [this](const std::string& id) -> EditorDocumentRead {
          // The failure flag does not depend on whether the id is found. A read can thus report
          // failure and still carry a document, which the test of the last document uses.
          const auto found = documents.find(id);
          if (found == documents.end()) return {.failed = readFails, .document = std::nullopt};
          return {.failed = readFails, .document = found->second};
        },
        .loadedDocumentId = [this] { return loaded; },
        .caret = [this] { return caret; },
        .afterFrame = [this](std::function<void()> action) { frames.push_back(std::move(action)); },
        .placeCaret = [this](const Caret& c) { placed.push_back(c); },
        .log = [this](const QString& message) { logged.push_back(message); },
    };
  }
  void runFrames() {
    // The list is moved out before it is run, so an action that asks for another frame adds to the
    // fresh list. Adding to the list being walked could invalidate the loop's iterators.
    auto pending = std::move(frames);
    frames.clear();
    for (auto& action : pending) action();
  }
  static binder::DocumentEntity document(std::string id, std::string project, bool folder = false) {
    binder::DocumentEntity d;
    d.id = std::move(id);
    d.projectId = std::move(project);
    d.isFolder = folder;
    return d;
  }

  // The store is shared by the controllers a test makes one after the other, so a second
  // controller finds what the first one kept, like a screen opened again.
  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  std::map<std::string, binder::DocumentEntity> documents;
  bool readFails = false;
  std::optional<std::string> loaded;
  std::optional<Caret> caret;
  std::vector<std::function<void()>> frames;
  std::vector<Caret> placed;
  std::vector<QString> logged;
};

TEST_F(DocumentMemoryControllerTest, TheLastDocumentIsOfferedOnlyWhileItIsATextOfThisProject) {
  documents.emplace("mine", document("mine", "p1"));
  documents.emplace("folder", document("folder", "p1", true));
  documents.emplace("theirs", document("theirs", "p2"));
  struct Case {
    const char* remembered;
    bool readFails;
    std::optional<QString> offered;
  };
  // The fifth row has "mine" in the project but marks the read as failed: the failure alone is
  // enough to offer nothing. The id "gone" is not in the map, so that read succeeds without a
  // document.
  const std::vector<Case> cases = {
      {"mine", false, QStringLiteral("mine")},
      {"folder", false, std::nullopt},
      {"theirs", false, std::nullopt},
      {"gone", false, std::nullopt},
      {"mine", true, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remembered);
    readFails = c.readFails;
    DocumentMemoryController memory(inputs());
    memory.rememberDocument(QString::fromUtf8(c.remembered));
    EXPECT_EQ(memory.rememberedDocumentId(), c.offered);
  }
  // Kept per project: another project's screen does not see it.
  readFails = false;
  DocumentMemoryController mine(inputs());
  mine.rememberDocument(QStringLiteral("mine"));
  auto other = inputs();
  other.projectId = QStringLiteral("p2");
  EXPECT_EQ(DocumentMemoryController(other).rememberedDocumentId(), std::nullopt);
  // Asking for project p2 must also leave the entry of p1 alone, so the first controller is asked
  // once more.
  EXPECT_EQ(mine.rememberedDocumentId(), QStringLiteral("mine"));
}

TEST_F(DocumentMemoryControllerTest, WithoutPreferencesNothingIsKeptOrOffered) {
  documents.emplace("mine", document("mine", "p1"));
  auto in = inputs();
  in.preferences = nullptr;
  DocumentMemoryController memory(in);
  memory.rememberDocument(QStringLiteral("mine"));
  EXPECT_EQ(memory.rememberedDocumentId(), std::nullopt);
  // A document is loaded and shown and there is a caret, the state in which a caret would normally
  // be kept. Only the missing store makes the difference.
  loaded = "mine";
  caret = Caret{QStringLiteral("n1"), 3};
  memory.documentShown("mine");
  memory.rememberCaret();
  runFrames();
  EXPECT_TRUE(placed.empty());
  EXPECT_TRUE(preferences->keys().empty());
}

TEST_F(DocumentMemoryControllerTest, AKeptCaretComesBackAfterAFrameOncePerShowing) {
  {
    // The first controller is destroyed at the end of this block. Its memory of the caret can
    // reach the second one only through the preferences.
    DocumentMemoryController memory(inputs());
    loaded = "a";
    memory.documentShown("a");
    caret = Caret{QStringLiteral("para 2"), 7};
    memory.rememberCaret();
  }
  DocumentMemoryController memory(inputs());
  memory.documentShown("a");
  EXPECT_TRUE(placed.empty());  // not before the view has laid the text out
  runFrames();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0], (Caret{QStringLiteral("para 2"), 7}));
  // The same document again (a state change of the holder) leaves the caret where the writer put it.
  memory.documentShown("a");
  runFrames();
  EXPECT_EQ(placed.size(), 1u);
  // A switch before the frame: the first document's caret is not put into the second.
  memory.documentShown("b");
  memory.documentShown("a");
  memory.documentShown("b");
  runFrames();
  EXPECT_EQ(placed.size(), 1u);
}

TEST_F(DocumentMemoryControllerTest, TheCaretIsKeptOnlyForTheDocumentTheViewShows) {
  DocumentMemoryController memory(inputs());
  // A caret is kept only when three things hold: a document has been shown, the holder has loaded
  // that same document, and the caret is in text. The calls below break one condition after the
  // other, and the last one meets them all.
  caret = Caret{QStringLiteral("n1"), 4};
  memory.rememberCaret();  // nothing shown yet
  loaded = "b";
  memory.documentShown("a");
  runFrames();
  memory.rememberCaret();  // the holder has loaded another: a switch in flight
  caret = std::nullopt;
  loaded = "a";
  memory.rememberCaret();  // no caret in text
  EXPECT_FALSE(preferences->value(DocumentMemoryController::caretKey(QStringLiteral("a"))));
  EXPECT_FALSE(preferences->value(DocumentMemoryController::caretKey(QStringLiteral("b"))));
  caret = Caret{QStringLiteral("n1"), 4};
  memory.rememberCaret();
  EXPECT_TRUE(preferences->value(DocumentMemoryController::caretKey(QStringLiteral("a"))));
}

TEST_F(DocumentMemoryControllerTest, AMalformedKeptCaretIsIgnored) {
  // A kept caret is the node id, a space and the offset. These lack the space ("" and "n1"), the
  // node id (" 4") or a proper offset: "x" is no number, -2 is negative and "4x" has something
  // after the digits.
  for (const char* stored : {"", "n1", " 4", "n1 x", "n1 -2", "n1 4x"}) {
    SCOPED_TRACE(stored);
    ASSERT_TRUE(preferences->setString(DocumentMemoryController::caretKey(QStringLiteral("a")), stored).ok());
    // Each value gets a new controller, because one that has already shown a would treat a second
    // showing as a repeat and not read the store again.
    DocumentMemoryController memory(inputs());
    memory.documentShown("a");
    runFrames();
    EXPECT_TRUE(placed.empty());
  }
  // A node id with spaces keeps them: the offset is after the last one.
  ASSERT_TRUE(preferences->setString(DocumentMemoryController::caretKey(QStringLiteral("a")), "n 1 9").ok());
  DocumentMemoryController memory(inputs());
  memory.documentShown("a");
  runFrames();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0], (Caret{QStringLiteral("n 1"), 9}));
}

TEST_F(DocumentMemoryControllerTest, AFailedWriteIsLoggedAndNothingElseHappens) {
  // From here on writes to the store fail. The two log lines come from remembering the document
  // and from remembering the caret, one for each failed write.
  preferences->failWrites(PreferenceError{});
  DocumentMemoryController memory(inputs());
  memory.rememberDocument(QStringLiteral("a"));
  loaded = "a";
  memory.documentShown("a");
  caret = Caret{QStringLiteral("n1"), 1};
  memory.rememberCaret();
  EXPECT_EQ(logged.size(), 2u);
}

}  // namespace
}  // namespace tellwick::editor
