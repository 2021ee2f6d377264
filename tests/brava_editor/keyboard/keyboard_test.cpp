/*
 * Drives the undo and redo key handlers over a small real editor, and round-trips text through the
 * Qt clipboard. A handler gets both a key event and a context, while the held modifiers come from
 * a replaceable global source, so the test sets the two together. The paragraph's text then shows
 * whether history moved, and the returned instruction whether the key chain stops.
 */
#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/default_editor/text_commands.h"
#include "brava_editor/keyboard/keyboard_actions.h"
#include "brava_editor/keyboard/qt_clipboard.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

struct KeysFixture {
  KeysFixture()
      : document(std::make_shared<MutableDocument>(std::vector<NodePtr>{ParagraphNode::make("p", SpannedText("ab"))})),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor({{"document", document}, {"composer", composer}}, defaultRequestHandlers(), {}, [this] { return now; }),
        ops(*document, editor, *composer, [] { return nullptr; }),
        context{editor, *document, [] { return nullptr; }, *composer, nullptr, ops} {
    // The editor reads its time from this member, so the insertion happens at 1500000, later than
    // the fixture's start at 1000000. It turns "ab" into "abc" and is the edit the test undoes.
    now += 500000;
    editor.execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p", 2), "c"));
  }
  // The source is global and would outlast the fixture, so it is cleared for the tests that
  // follow.
  ~KeysFixture() { setKeyboardModifiersSourceForTesting(nullptr); }
  QString text() const { return static_cast<const TextNode&>(*document->getNodeById("p")).text().textWithPlaceholders(); }
  void hold(Qt::KeyboardModifiers modifiers) {
    // Captured by value, because the lambda is called long after this parameter is gone.
    setKeyboardModifiersSourceForTesting([modifiers] { return modifiers; });
  }

  // Order matters here: the editor's clock reads `now`, the operations refer to the editor, and
  // the context refers to both, so each is declared after what it uses.
  qint64 now = 1000000;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  Editor editor;
  CommonEditorOperations ops;
  BravaEditorContext context;
};

QKeyEvent keyboardZ(QEvent::Type type, Qt::KeyboardModifiers modifiers, bool repeat = false) {
  return QKeyEvent(type, Qt::Key_Z, modifiers, QStringLiteral("z"), repeat);
}

TEST(KeyboardActions, UndoAndRedoKeys) {
  KeysFixture f;
  const auto halt = ExecutionInstruction::haltExecution;
  const auto go = ExecutionInstruction::continueExecution;
  // Shift held or a key-up: the chain goes on and nothing is undone.
  f.hold(Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(undoWhenCmdZOrCtrlZIsPressed(f.context, keyboardZ(QEvent::KeyPress, Qt::ControlModifier | Qt::ShiftModifier)), go);
  f.hold(Qt::ControlModifier);
  EXPECT_EQ(undoWhenCmdZOrCtrlZIsPressed(f.context, keyboardZ(QEvent::KeyRelease, Qt::ControlModifier)), go);
  f.hold(Qt::NoModifier);
  EXPECT_EQ(undoWhenCmdZOrCtrlZIsPressed(f.context, keyboardZ(QEvent::KeyPress, Qt::NoModifier)), go);
  EXPECT_EQ(f.text(), "abc");
  // Control held: undo on key-down (and on its repeats).
  f.hold(Qt::ControlModifier);
  EXPECT_TRUE(isPrimaryShortcutKeyPressed());
  // Sent as an auto-repeat, so this one call covers both the undo and the repeat.
  EXPECT_EQ(undoWhenCmdZOrCtrlZIsPressed(f.context, keyboardZ(QEvent::KeyPress, Qt::ControlModifier, true)), halt);
  EXPECT_EQ(f.text(), "ab");
  // Without Shift the same key is not a redo: the handler passes it on, and the undone "c" is left
  // for the next call to bring back.
  EXPECT_EQ(redoWhenCmdShiftZOrCtrlShiftZIsPressed(f.context, keyboardZ(QEvent::KeyPress, Qt::ControlModifier)), go);
  f.hold(Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(redoWhenCmdShiftZOrCtrlShiftZIsPressed(f.context, keyboardZ(QEvent::KeyPress, Qt::ControlModifier | Qt::ShiftModifier)),
            halt);
  EXPECT_EQ(f.text(), "abc");
  EXPECT_EQ(toString(halt), "ExecutionInstruction.haltExecution");
}

TEST(KeyboardActions, TheQtClipboardCarriesPlainText) {
  QtEditorClipboard clipboard;
  // The line break is part of the check: both lines have to come back as one string.
  clipboard.writePlainText(QStringLiteral("line one\nline two"));
  EXPECT_EQ(clipboard.readPlainText(), "line one\nline two");
}

}  // namespace
}  // namespace tellwick::editor
