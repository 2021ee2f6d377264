/*
 * Sends hand-made key events to an EditorKeyboardHandler and checks what it reports and what it
 * sets off. The fixture gives the handler a real editor widget holding one paragraph, while the
 * screen's operations are callbacks that add a name to a string list. A test changes the shared
 * state, sends an event, then compares the lists, the paragraph's metadata or the formatting. The
 * callbacks read the state when they are called, so one handler serves many situations within a
 * test.
 */
#include "features/editor/presentation/controllers/editor_keyboard_handler.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "platform/json/json.h"

namespace tellwick::editor {
namespace {

using exporting::WritingLayoutType;

// Keeps the open and replace flags that the handler asks for and logs the calls that change them,
// in order, so a test can tell a second open from no call. Closing also clears replace mode, so a
// reopened bar starts without the replace row.
class KeysFakeFindBar : public EditorFindBar {
 public:
  bool isOpen() const override { return open_; }
  bool isReplaceMode() const override { return replace_; }
  void open(MutableDocument&, Editor&, MutableDocumentComposer&) override {
    open_ = true;
    calls << "open";
  }
  void toggleReplaceMode() override {
    replace_ = !replace_;
    calls << "toggleReplace";
  }
  void close() override {
    open_ = false;
    replace_ = false;
    calls << "close";
  }
  // Public so that a test can put the bar into a state directly, without leaving a call in the
  // log.
  bool open_ = false;
  bool replace_ = false;
  QStringList calls;
};

// What the screen reports to the handler. The default is prose with nothing open, so a table row
// names just the flags it needs. The handler does not read find from here: the table test copies
// it into the fake bar.
struct KeysState {
  bool switcher = false, quickInsert = false, track = false, find = false, focus = false;
  WritingLayoutType layout = WritingLayoutType::prose;
};

// A document of one paragraph in an editor view, and a handler whose screen operations are recorded.
class EditorKeyboardHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BravaEditorWidgetInputs in;
    // The paragraph gets the fixed id p0, so tests can address it without asking the document for
    // a generated one.
    in.content = dumpJson(Json{{"version", 1},
                               {"nodes", Json::array({Json{{"type", "paragraph"},
                                                           {"id", "p0"},
                                                           {"customBlockType", "paragraph"},
                                                           {"text", Json{{"text", "Hello"}, {"spans", Json::array()}}}}})}});
    view = std::make_unique<BravaEditorWidget>(in);
    controller.attach(view.get());
    // Offset 5 is the end of "Hello". The script keys change the paragraph that holds the caret,
    // so there must be a selection before a key is sent.
    view->composer().setSelectionWithReason(
        DocumentSelection::collapsed(DocumentPosition::text("p0", 5)), QStringLiteral("test"));
    handler = std::make_unique<EditorKeyboardHandler>(inputs());
  }

  // The lambdas capture this and look at view, state and active when called, so a test may change
  // those after the handler is built.
  EditorKeyboardInputs inputs() {
    EditorKeyboardInputs in;
    in.controller = &controller;
    in.getActiveController = [this] { return active; };
    in.findBar = [this] { return &findBar; };
    in.formattingState = [this] { return view->getFormattingState(); };
    in.getWritingLayoutType = [this] { return state.layout; };
    // Makes a callback that appends its name to calls. Only the pointer is captured, which is
    // enough because the names passed here are string literals.
    const auto record = [this](const char* name) { return [this, name] { calls << name; }; };
    in.isQuickSwitcherShown = [this] { return state.switcher; };
    in.onDismissQuickSwitcher = record("dismissSwitcher");
    in.onQuickSwitcher = record("switcher");
    in.isQuickInsertOpen = [this] { return state.quickInsert; };
    in.onOpenQuickInsert = record("quickInsert");
    in.onCloseQuickInsert = record("closeQuickInsert");
    in.isTrackChangeActionsShown = [this] { return state.track; };
    in.onDismissTrackChangeActions = record("dismissTrack");
    in.isFocusMode = [this] { return state.focus; };
    in.onToggleFocusMode = record("focus");
    in.onSave = record("save");
    in.onProjectSearch = record("search");
    in.onInsertLink = record("link");
    in.onAddComment = record("comment");
    return in;
  }

  static EditorKeyEvent key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier, KeyEventKind kind = KeyEventKind::down) {
    EditorKeyEvent e;
    e.key = code;
    e.modifiers = mods;
    e.kind = kind;
    return e;
  }

  // Gives nothing when p0 is gone, is not a paragraph or carries no string under the key, so an
  // untyped paragraph compares unequal to any type name.
  std::optional<QString> caretType() const {
    const auto* paragraph = dynamic_cast<const ParagraphNode*>(view->document().getNodeById("p0").get());
    const QString* type = paragraph ? paragraph->getMetadataValue(QStringLiteral("exportBlockType")).asString() : nullptr;
    return type ? std::optional(*type) : std::nullopt;
  }
  QString text() const { return view->getPlainText(); }

  // Members are destroyed in reverse order: the handler goes first, while what its callbacks use
  // still exists, and the view goes last, after the controller attached to it. Keep that order
  // when adding members.
  std::unique_ptr<BravaEditorWidget> view;
  EditorController controller;
  // Null by default; the handler then works on the main controller, as the script key test shows.
  EditorController* active = nullptr;
  KeysFakeFindBar findBar;
  KeysState state;
  QStringList calls;
  std::unique_ptr<EditorKeyboardHandler> handler;
};

TEST_F(EditorKeyboardHandlerTest, KeysReachTheirScreenOperations) {
  const auto ctrl = Qt::ControlModifier;
  const auto shift = Qt::ShiftModifier;
  struct Case {
    const char* name;
    EditorKeyEvent event;
    KeysState state;
    bool handled;
    QStringList calls;
  };
  const KeysState script{.layout = WritingLayoutType::screenplay};
  const std::vector<Case> cases = {
      {"a repeat is never handled", key(Qt::Key_F11, {}, KeyEventKind::repeat), {}, false, {}},
      {"a release is never handled", key(Qt::Key_Escape, {}, KeyEventKind::up), {.focus = true}, false, {}},
      {"F11 with any modifiers", key(Qt::Key_F11, shift), {}, true, {"focus"}},
      {"Escape closes the switcher before the find bar", key(Qt::Key_Escape),
       {.switcher = true, .find = true}, true, {"dismissSwitcher"}},
      {"Escape closes quick insert before track changes", key(Qt::Key_Escape),
       {.quickInsert = true, .track = true}, true, {"closeQuickInsert"}},
      {"Escape closes the tracked-change pop-up", key(Qt::Key_Escape), {.track = true, .focus = true}, true,
       {"dismissTrack"}},
      {"Escape leaves focus mode", key(Qt::Key_Escape), {.focus = true}, true, {"focus"}},
      {"Escape with nothing open", key(Qt::Key_Escape), {}, false, {}},
      {"Ctrl+Alt+M adds a comment", key(Qt::Key_M, ctrl | Qt::AltModifier), {}, true, {"comment"}},
      {"Ctrl+M alone is nothing", key(Qt::Key_M, ctrl), {}, false, {}},
      {"Ctrl+Shift+F searches the project", key(Qt::Key_F, ctrl | shift), {}, true, {"search"}},
      {"Ctrl+Shift+K is the link too", key(Qt::Key_K, ctrl | shift), {}, true, {"link"}},
      {"Meta+S saves", key(Qt::Key_S, Qt::MetaModifier), {}, true, {"save"}},
      {"Ctrl+/ opens quick insert", key(Qt::Key_Slash, ctrl), {}, true, {"quickInsert"}},
      {"Ctrl+O opens the quick switcher", key(Qt::Key_O, ctrl), {}, true, {"switcher"}},
      {"Ctrl+P is not ours", key(Qt::Key_P, ctrl), {}, false, {}},
      {"Ctrl+3 in prose", key(Qt::Key_3, ctrl), {}, false, {}},
      {"keypad 3 in a script", key(Qt::Key_3, ctrl | Qt::KeypadModifier), script, false, {}},
      {"Tab in prose", key(Qt::Key_Tab), {}, false, {}},
      {"S without Control", key(Qt::Key_S), {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state = c.state;
    // The handler learns about the find bar from the bar itself, so the row's flag has to be
    // carried over.
    findBar.open_ = c.state.find;
    calls.clear();
    // The question comes before the key is handled and must leave the log empty: wouldHandle may
    // predict an action but not perform it.
    EXPECT_EQ(handler->wouldHandle(c.event), c.handled);
    EXPECT_TRUE(calls.isEmpty()) << "asking acted";
    EXPECT_EQ(handler->handleKeyEvent(c.event) == KeyEventResult::handled, c.handled);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(EditorKeyboardHandlerTest, FindKeysOpenTheBarAndEscapeClosesIt) {
  handler->handleKeyEvent(key(Qt::Key_F, Qt::ControlModifier));
  EXPECT_EQ(findBar.calls, QStringList({"open"}));
  // Ctrl+H always ends with the replace row shown and never hides it.
  handler->handleKeyEvent(key(Qt::Key_H, Qt::ControlModifier));
  // The first Ctrl+H logs open and toggleReplace because the replace row was hidden. This second
  // one finds it shown and logs just open; another toggle would hide it.
  handler->handleKeyEvent(key(Qt::Key_H, Qt::ControlModifier));
  EXPECT_EQ(findBar.calls, QStringList({"open", "open", "toggleReplace", "open"}));
  EXPECT_TRUE(findBar.replace_);
  EXPECT_EQ(handler->handleKeyEvent(key(Qt::Key_Escape)), KeyEventResult::handled);
  EXPECT_FALSE(findBar.open_);
  // With the bar closed by the first Escape there is nothing left to close, so the second is left
  // for others.
  EXPECT_EQ(handler->handleKeyEvent(key(Qt::Key_Escape)), KeyEventResult::ignored);
}

TEST_F(EditorKeyboardHandlerTest, ScriptKeysSetTheCaretParagraphsType) {
  state.layout = WritingLayoutType::screenplay;
  EXPECT_EQ(handler->handleKeyEvent(key(Qt::Key_3, Qt::ControlModifier)), KeyEventResult::handled);
  EXPECT_EQ(caretType(), "characterName");
  // Shift gives the number keys a second set of types, so this must not land on one of the plain
  // Ctrl+number types.
  EXPECT_EQ(handler->handleKeyEvent(key(Qt::Key_8, Qt::ControlModifier | Qt::ShiftModifier)), KeyEventResult::handled);
  EXPECT_EQ(caretType(), "centered");

  // A stage play's cycle starts from action, which its list does not hold.
  controller.setExportBlockType(std::nullopt);
  state.layout = WritingLayoutType::stagePlay;
  EXPECT_EQ(handler->handleKeyEvent(key(Qt::Key_Tab)), KeyEventResult::handled);
  EXPECT_EQ(caretType(), "sceneHeading");
  // Clears the type so that the backward step starts from the same point as the forward one, not
  // from sceneHeading.
  controller.setExportBlockType(std::nullopt);
  EXPECT_EQ(handler->handleKeyEvent(key(Qt::Key_Tab, Qt::ShiftModifier)), KeyEventResult::handled);
  EXPECT_EQ(caretType(), "atRise");
}

TEST_F(EditorKeyboardHandlerTest, EveryRedoKeyRedoes) {
  // The second entry is wrapped because both list elements need one type: the combined modifiers
  // are already a KeyboardModifiers, a lone enumerator is not.
  for (const auto mods : {Qt::ControlModifier | Qt::ShiftModifier, Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    for (const int code : {int(Qt::Key_Z), int(Qt::Key_Y)}) {
      if (code == Qt::Key_Z && mods == Qt::ControlModifier) continue;  // that one undoes
      SCOPED_TRACE(QStringLiteral("key %1 mods %2").arg(code).arg(mods.toInt()).toStdString());
      // Each round ends with its edit redone, so the text grows from "xHello" to "xxHello" and
      // "xxxHello". Comparing with the text just typed keeps the rounds independent.
      view->editor().execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p0", 0), QStringLiteral("x")));
      const QString typed = text();
      handler->handleKeyEvent(key(Qt::Key_Z, Qt::ControlModifier));
      // Proves that the undo took place; without it a redo key that does nothing would pass the
      // next check.
      EXPECT_NE(text(), typed);
      handler->handleKeyEvent(key(code, mods));
      EXPECT_EQ(text(), typed);
    }
  }
}

TEST_F(EditorKeyboardHandlerTest, FormattingGoesToTheActivePane) {
  BravaEditorWidgetInputs in;
  in.content = "Second";
  BravaEditorWidget second(in);
  EditorController secondary;
  secondary.attach(&second);
  // Bold needs a range to show in the formatting state; 0 to 6 covers "Second". The node's id is
  // not fixed here, so it is read from the document.
  second.composer().setSelectionWithReason(
      DocumentSelection(DocumentPosition::text(second.document().getNodeAt(0)->id(), 0),
                        DocumentPosition::text(second.document().getNodeAt(0)->id(), 6)),
      QStringLiteral("test"));
  active = &secondary;
  handler->handleKeyEvent(key(Qt::Key_B, Qt::ControlModifier));
  EXPECT_TRUE(second.getFormattingState().isBold);
  EXPECT_FALSE(view->getFormattingState().isBold);
}

TEST_F(EditorKeyboardHandlerTest, TextFieldsOutsideTheEditorKeepTheirKeys) {
  QWidget window;
  auto* outside = new QLineEdit(&window);
  view->setParent(&window);
  auto* inside = new QLineEdit(view.get());
  window.show();
  // A widget gets the application's focus only inside the active window, and the handler's answer
  // here depends on the focus widget.
  QApplication::setActiveWindow(&window);
  outside->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), outside);
  EXPECT_FALSE(handler->wouldHandle(key(Qt::Key_B, Qt::ControlModifier)));
  // F11 is taken even from an outside field, unlike the formatting and script keys.
  EXPECT_TRUE(handler->wouldHandle(key(Qt::Key_F11)));
  state.layout = WritingLayoutType::screenplay;
  // Tab would change the paragraph's type in a screenplay, but in an outside field it stays with
  // the field.
  EXPECT_FALSE(handler->wouldHandle(key(Qt::Key_Tab)));
  inside->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), inside);
  EXPECT_TRUE(handler->wouldHandle(key(Qt::Key_B, Qt::ControlModifier)));
  // The window deletes its children when it goes out of scope. The view belongs to the fixture's
  // unique_ptr, so it must leave the window first or it would be deleted twice.
  view->setParent(nullptr);
}

}  // namespace
}  // namespace tellwick::editor
