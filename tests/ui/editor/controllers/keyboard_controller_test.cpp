// The screen's keys without the screen: Ctrl+Tab's next text in manuscript
// order, and a key asked about (the shortcut override) before it acts.

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "features/binder/bloc/binder_state.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/screens/controllers/keyboard_controller.h"

namespace tellwick::editor {
namespace {

binder::DocumentEntity keyDoc(const char* id, std::optional<std::string> parent, std::int64_t order,
                           binder::DocumentType type = binder::DocumentType::chapter, bool folder = false) {
  binder::DocumentEntity d;
  d.id = id;
  d.parentId = std::move(parent);
  d.sortOrder = order;
  d.documentType = type;
  d.isFolder = folder;
  return d;
}

binder::BinderLoaded keysBinderOf(binder::DocumentList documents) {
  binder::BinderLoaded loaded;
  loaded.documentList = std::make_shared<const binder::DocumentList>(std::move(documents));
  loaded.tree = binder::buildDocumentTree(loaded.documentList);
  return loaded;
}

TEST(KeyboardControllerTest, TheNextTextInManuscriptOrderRoundToTheFirst) {
  using T = binder::DocumentType;
  // part (a folder) holds one and two; a character, a location, an organization and research stand between.
  const binder::BinderLoaded binder = keysBinderOf({
      keyDoc("part", std::nullopt, 0, T::folder, true), keyDoc("one", "part", 0), keyDoc("two", "part", 1, T::scene),
      keyDoc("alice", std::nullopt, 1, T::character), keyDoc("kitchen", std::nullopt, 2, T::location),
      keyDoc("guild", std::nullopt, 3, T::organization), keyDoc("notes", std::nullopt, 4, T::research),
      keyDoc("three", std::nullopt, 5, T::note)});
  struct Case {
    const char* open;
    std::optional<std::string> next;
  };
  const Case cases[] = {
      {"one", "two"}, {"two", "three"}, {"three", "one"}, {"", "one"}, {"alice", "one"}, {"gone", "one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    EXPECT_EQ(KeyboardController::nextDocument(binder, c.open), c.next);
  }
  // Ctrl+Shift+Tab: the text before, round to the last.
  const Case backwards[] = {{"two", "one"}, {"one", "three"}, {"three", "two"}, {"", "three"}, {"kitchen", "three"}};
  for (const Case& c : backwards) {
    SCOPED_TRACE(std::string("back from ") + c.open);
    EXPECT_EQ(KeyboardController::nextDocument(binder, c.open, true), c.next);
  }
  // The only text is the open one: nothing to open.
  EXPECT_EQ(KeyboardController::nextDocument(keysBinderOf({keyDoc("solo", std::nullopt, 0)}), "solo"), std::nullopt);
  EXPECT_EQ(KeyboardController::nextDocument(keysBinderOf({keyDoc("alice", std::nullopt, 0, T::character)}), ""),
            std::nullopt);
}

TEST(KeyboardControllerTest, CtrlTabIsClaimedFirstThenOpensTheNextDocument) {
  const binder::BinderLoaded binder = keysBinderOf({keyDoc("one", std::nullopt, 0), keyDoc("two", std::nullopt, 1)});
  EditorController controller;
  std::optional<QString> open = QStringLiteral("one");
  std::vector<std::string> opened;
  bool binderLoaded = true;
  EditorKeyboardInputs keys;
  keys.controller = &controller;
  KeyboardController keyboard(KeyboardController::Inputs{
      .keys = keys,
      .binder = [&]() -> const binder::BinderLoaded* { return binderLoaded ? &binder : nullptr; },
      .documentId = [&] { return open; },
      .openDocument = [&](const std::string& id) { opened.push_back(id); },
  });
  QKeyEvent ctrlTab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_TRUE(keyboard.handle(&ctrlTab, true));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(keyboard.handle(&ctrlTab, false));
  EXPECT_EQ(opened, std::vector<std::string>{"two"});
  // Without a loaded binder the key opens nothing.
  binderLoaded = false;
  keyboard.openNextDocument();
  EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace tellwick::editor
