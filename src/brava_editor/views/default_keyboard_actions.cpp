/*
 * Decides what a key press does in the editor. A Qt event becomes an EditorKeyEvent, and
 * onKeyPressed offers it to a list of actions until one halts. An action checks key, modifiers and
 * selection, then either passes the key on or does its work through commonOps, the scroller or an
 * editor request. Several actions test only part of what they depend on and rely on an earlier one
 * having taken the special case, so the order within the two default tables is part of the
 * behaviour.
 */
#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/editor_loggers.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/task_node.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/list_item_commands.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "brava_editor/default_editor/task_commands.h"
#include "brava_editor/presentation/scrolling.h"
#include "brava_editor/views/hardware_key_handler.h"

#include <QKeyEvent>
#include <cmath>

namespace tellwick::editor {

namespace {

using Instruction = ExecutionInstruction;
constexpr Instruction kKeysGoOn = ExecutionInstruction::continueExecution;
constexpr Instruction kKeysStop = ExecutionInstruction::haltExecution;

const Logger& keysLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.keys"));
  return log;
}

// Modifiers are asked from the held state, not from the event's modifiers field. That field serves
// only the rebuilt QKeyEvent and toString().
bool keysHeld(Qt::KeyboardModifier modifier) { return heldKeyboardModifiers().testFlag(modifier); }
bool keysCtrl() { return keysHeld(Qt::ControlModifier); }
bool keysShift() { return keysHeld(Qt::ShiftModifier); }
bool keysAlt() { return keysHeld(Qt::AltModifier); }
bool keysMeta() { return keysHeld(Qt::MetaModifier); }

bool keysDown(const EditorKeyEvent& e, int key) { return e.isDown() && e.key == key; }

// Hands out a reference, not a copy, so read what you need from it before running a command that
// may change the selection.
const std::optional<DocumentSelection>& keysSelection(const BravaEditorContext& c) { return c.composer.selection(); }

bool keysSameNode(const DocumentSelection& s) { return s.base().nodeId() == s.extent().nodeId(); }

// The extent's text offset, none when it is no text position.
std::optional<int> keysExtentOffset(const DocumentSelection& s) {
  if (const auto* text = s.extent().nodePositionAs<TextNodePosition>()) return text->offset();
  return std::nullopt;
}
// An empty optional never equals 0, so a position outside text is not "at start" and the Backspace
// actions below leave it alone.
bool keysAtStart(const DocumentSelection& s) { return keysExtentOffset(s) == 0; }

template <class T>
std::shared_ptr<const T> keysExtentNodeAs(const BravaEditorContext& c, const DocumentSelection& s) {
  // Null both when the node is gone and when it is of another type; callers treat the two alike.
  return std::dynamic_pointer_cast<const T>(c.document.getNodeById(s.extent().nodeId()));
}

// One control code unit ("\t", "\r", "\b", Escape) is no character.
bool keysIsControlUnit(const QString& text) {
  // Only single units are tested, so an emoji, which takes two UTF-16 units, passes as a
  // character.
  if (text.size() != 1) return false;
  const ushort u = text.at(0).unicode();
  return u <= 0x1F || (u >= 0x7F && u <= 0x9F);
}
bool keysHasCharacter(const EditorKeyEvent& e) { return !e.text.isEmpty() && !keysIsControlUnit(e.text); }

// Control or Meta keep a key from typing, except AltGr (Control and Alt
// together) with a printable text, which Windows layouts use for "@", "€"...
bool keysControlBlocksTyping(const EditorKeyEvent& e) {
  if (keysCtrl() && keysAlt() && !keysMeta() && keysHasCharacter(e)) return false;
  return keysCtrl() || keysMeta();
}

// Halts whatever the request achieved. Actions that should let the key go on when nothing happened
// use keysHaltIf instead.
Instruction keysRun(const BravaEditorContext& c, EditRequestPtr request) {
  c.editor.execute(std::move(request));
  return kKeysStop;
}

Instruction keysHaltIf(bool acted) { return acted ? kKeysStop : kKeysGoOn; }

// Fills table slots for keys that are not handled here, which keeps the numbered positions in
// place.
Instruction keysNever(const BravaEditorContext&, const EditorKeyEvent&) { return kKeysGoOn; }

// Subsystem 6's undo and redo read a Qt key event. Both act only on a
// pressed Z: other keys, every letter typed among them, need no event made.
template <Instruction (*Action)(const BravaEditorContext&, const QKeyEvent&)>
Instruction keysThroughQt(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!e.isDown() || e.key != Qt::Key_Z) return kKeysGoOn;
  const QKeyEvent qt(e.isDown() ? QEvent::KeyPress : QEvent::KeyRelease, e.key, e.modifiers, e.text,
                     e.kind == KeyEventKind::repeat);
  return Action(c, qt);
}

// --- scrolling, clipboard, formatting ---

template <bool Down>
Instruction keysPage(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysDown(e, Down ? Qt::Key_PageDown : Qt::Key_PageUp)) return kKeysGoOn;
  // Without a scroller that has a position the key goes on to later actions.
  if (!c.scroller || !c.scroller->hasPosition()) return kKeysGoOn;
  const auto& s = *c.scroller;
  // The step is one viewport, held within the scroll range: at offset 900 with a viewport of 400
  // and a maximum of 1200, Page Down goes to 1200, not 1300.
  const double target = Down ? std::min(s.maxScrollExtent(), s.offset() + s.viewportDimension())
                             : std::max(s.minScrollExtent(), s.offset() - s.viewportDimension());
  c.scroller->animateTo(target);
  return kKeysStop;
}

// Ctrl+Home / Ctrl+End take the caret to the document's edge (Shift
// extends the selection) and show that edge: typing next lands there.
template <bool End>
Instruction keysScrollToEdge(const BravaEditorContext& c, const EditorKeyEvent& e) {
  // Has to stand before keysHome and keysEnd in a table: those do not look at Control and would
  // take the key as a move within the line.
  if (!keysDown(e, End ? Qt::Key_End : Qt::Key_Home) || !keysCtrl()) return kKeysGoOn;
  if (End) {
    c.commonOps.moveSelectionToEndOfDocument(keysShift());
  } else {
    c.commonOps.moveSelectionToBeginningOfDocument(keysShift());
  }
  // The caret command has already run by now, so the key is used up even when there is nothing to
  // scroll.
  if (!c.scroller || !c.scroller->hasPosition()) return kKeysStop;
  if (!End) {
    c.scroller->animateTo(c.scroller->minScrollExtent());
  } else if (std::isfinite(c.scroller->maxScrollExtent())) {
    // An infinite extent is no target to animate to; End then moves the caret and leaves the
    // scrolling out.
    c.scroller->animateTo(c.scroller->maxScrollExtent());
  }
  return kKeysStop;
}

bool keysPrimaryDown(const EditorKeyEvent& e, int key) { return keysDown(e, key) && isPrimaryShortcutKeyPressed(); }

Instruction keysPaste(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysPrimaryDown(e, Qt::Key_V) || !keysSelection(c)) return kKeysGoOn;
  c.commonOps.paste();
  return kKeysStop;
}

Instruction keysCopy(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysPrimaryDown(e, Qt::Key_C) || !keysSelection(c)) return kKeysGoOn;
  // With a bare caret nothing is copied, but the key still halts, so Ctrl+C does not wander on to
  // later actions. Cut does the same.
  if (!keysSelection(c)->isCollapsed()) c.commonOps.copy();
  return kKeysStop;
}

Instruction keysCut(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysPrimaryDown(e, Qt::Key_X) || !keysSelection(c)) return kKeysGoOn;
  if (!keysSelection(c)->isCollapsed()) c.commonOps.cut();
  return kKeysStop;
}

Instruction keysToggle(const BravaEditorContext& c, const EditorKeyEvent& e, int key, const QString& name) {
  if (!keysPrimaryDown(e, key) || !keysSelection(c)) return kKeysGoOn;
  const AttributionSet set{NamedTextAttribution::make(name)};
  // A caret covers no text to restyle, so the toggle goes to the composer's own attributions; an
  // expanded selection has its text changed.
  if (keysSelection(c)->isCollapsed()) {
    c.commonOps.toggleComposerAttributions(set);
  } else {
    c.commonOps.toggleAttributionsOnSelection(set);
  }
  return kKeysStop;
}
Instruction keysBold(const BravaEditorContext& c, const EditorKeyEvent& e) {
  return keysToggle(c, e, Qt::Key_B, QStringLiteral("bold"));
}
Instruction keysItalics(const BravaEditorContext& c, const EditorKeyEvent& e) {
  return keysToggle(c, e, Qt::Key_I, QStringLiteral("italics"));
}

// --- caret ---

Instruction keysEscape(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysDown(e, Qt::Key_Escape)) return kKeysGoOn;
  const auto& s = keysSelection(c);
  // With nothing to collapse Escape goes on. In the typing table blockControlKeys then stops it.
  if (!s || s->isCollapsed()) return kKeysGoOn;
  c.commonOps.collapseSelection();
  return kKeysStop;
}

Instruction keysSelectAll(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysPrimaryDown(e, Qt::Key_A)) return kKeysGoOn;
  return keysHaltIf(c.commonOps.selectAll());
}

// False also when there is no selection, no layout or no component for the node, so arrows then
// act as in left-to-right text.
bool keysExtentIsRightToLeft(const BravaEditorContext& c) {
  const std::optional<DocumentSelection>& selection = c.composer.selection();
  DocumentLayout* layout = c.documentLayout();
  const DocumentComponent* component = selection && layout ? layout->getComponentByNodeId(selection->extent().nodeId()) : nullptr;
  return component && component->isRightToLeft();
}

Instruction keysLeftRight(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!e.isDown() || (e.key != Qt::Key_Left && e.key != Qt::Key_Right) || keysAlt()) return kKeysGoOn;
  const auto modifier = keysCtrl() ? std::optional(MovementModifier::word()) : std::nullopt;
  // Left is left on screen: in a right-to-left paragraph it moves downstream.
  const bool downstream = (e.key == Qt::Key_Right) != keysExtentIsRightToLeft(c);
  // Right in left-to-right text gives true != false and Left in right-to-left text gives false !=
  // true, so both go downstream; the other two pairs go upstream. With Control held the step is a
  // word. A move that reports false leaves the key to later actions.
  return keysHaltIf(downstream ? c.commonOps.moveCaretDownstream(keysShift(), modifier)
                               : c.commonOps.moveCaretUpstream(keysShift(), modifier));
}

// Control is not looked at, so Ctrl+Up moves as Up does; with Alt the key is passed on.
Instruction keysUpDown(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!e.isDown() || (e.key != Qt::Key_Up && e.key != Qt::Key_Down) || keysAlt()) return kKeysGoOn;
  return keysHaltIf(e.key == Qt::Key_Up ? c.commonOps.moveCaretUp(keysShift()) : c.commonOps.moveCaretDown(keysShift()));
}

// Counts on keysScrollToEdge having taken Ctrl+Home already.
Instruction keysHome(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysDown(e, Qt::Key_Home)) return kKeysGoOn;
  return keysHaltIf(c.commonOps.moveCaretUpstream(keysShift(), MovementModifier::line()));
}

Instruction keysEnd(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysDown(e, Qt::Key_End)) return kKeysGoOn;
  return keysHaltIf(c.commonOps.moveCaretDownstream(keysShift(), MovementModifier::line()));
}

// Listed only in the typing table, after keysSelectAll, so the A branch is reached only when that
// action passed the key on.
Instruction keysCtrlAOrE(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!e.isDown() || !keysCtrl()) return kKeysGoOn;
  if (e.key == Qt::Key_A) return keysHaltIf(c.commonOps.moveCaretUpstream(keysShift(), MovementModifier::line()));
  if (e.key == Qt::Key_E) return keysHaltIf(c.commonOps.moveCaretDownstream(keysShift(), MovementModifier::line()));
  return kKeysGoOn;
}

// --- block structure ---

bool keysTab(const EditorKeyEvent& e, bool shift) { return keysDown(e, Qt::Key_Tab) && keysShift() == shift; }

// Does not check the node type itself: indentListItem() reports whether it acted, and a false lets
// Tab go on.
Instruction keysTabListItem(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysTab(e, false) || !keysSelection(c)) return kKeysGoOn;
  return keysHaltIf(c.commonOps.indentListItem());
}

// Shift+Tab arrives as Key_Tab because fromQt() folds Key_Backtab into it; the held Shift tells
// the two apart.
Instruction keysShiftTabListItem(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysTab(e, true) || !keysSelection(c)) return kKeysGoOn;
  return keysHaltIf(c.commonOps.unindentListItem());
}

Instruction keysBackspaceListItem(const BravaEditorContext& c, const EditorKeyEvent& e) {
  const auto& s = keysSelection(c);
  if (!keysDown(e, Qt::Key_Backspace) || !s || !s->isCollapsed()) return kKeysGoOn;
  // At offset 0 of a list item Backspace changes the level instead of deleting. With the caret at
  // offset 3 the key goes on to keysBackspace.
  if (!keysExtentNodeAs<ListItemNode>(c, *s) || !keysAtStart(*s)) return kKeysGoOn;
  return keysHaltIf(c.commonOps.unindentListItem());
}

// The task under a selection held in one node, none otherwise.
std::shared_ptr<const TaskNode> keysSameNodeTask(const BravaEditorContext& c) {
  const auto& s = keysSelection(c);
  // Base and extent must share a node, but the selection may be expanded, so Tab also works while
  // part of a task is selected.
  if (!s || !keysSameNode(*s)) return nullptr;
  return keysExtentNodeAs<TaskNode>(c, *s);
}
// The same rule as keysSameNodeTask, for paragraphs; a null result also covers the case of no
// selection.
std::shared_ptr<const ParagraphNode> keysSameNodeParagraph(const BravaEditorContext& c) {
  const auto& s = keysSelection(c);
  if (!s || !keysSameNode(*s)) return nullptr;
  return keysExtentNodeAs<ParagraphNode>(c, *s);
}

Instruction keysTabTask(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysTab(e, false)) return kKeysGoOn;
  const auto task = keysSameNodeTask(c);
  if (!task) return kKeysGoOn;
  const auto before = std::dynamic_pointer_cast<const TaskNode>(c.document.getNodeBefore(*task));
  // A task may be indented only if it is not already deeper than the task just before it. With
  // that one at indent 1, a task at 1 is indented and a task at 2 is not. The document's first
  // node, or a task after some other kind of node, is passed on too.
  if (!before || task->indent() > before->indent()) return kKeysGoOn;
  return keysRun(c, std::make_shared<IndentTaskRequest>(task->id()));
}

Instruction keysShiftTabTask(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysTab(e, true)) return kKeysGoOn;
  const auto task = keysSameNodeTask(c);
  // At indent 0 there is no level to give up, so no request is made and the key goes on.
  if (!task || task->indent() == 0) return kKeysGoOn;
  return keysRun(c, std::make_shared<UnIndentTaskRequest>(task->id()));
}

Instruction keysBackspaceTask(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysDown(e, Qt::Key_Backspace)) return kKeysGoOn;
  const auto task = keysSameNodeTask(c);
  // The order of the tests matters: a task was found only if there is a selection, so the
  // dereference after the null check is valid. A task at indent 0 is left to
  // keysBackspaceTaskToParagraph.
  if (!task || !keysAtStart(*keysSelection(c)) || task->indent() == 0) return kKeysGoOn;
  return keysRun(c, std::make_shared<UnIndentTaskRequest>(task->id()));
}

// Unlike tasks, paragraphs are not compared with the node before them; whether a limit applies is
// left to the request.
Instruction keysTabParagraph(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysTab(e, false)) return kKeysGoOn;
  const auto paragraph = keysSameNodeParagraph(c);
  if (!paragraph) return kKeysGoOn;
  return keysRun(c, std::make_shared<IndentParagraphRequest>(paragraph->id()));
}

Instruction keysShiftTabParagraph(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysTab(e, true)) return kKeysGoOn;
  const auto paragraph = keysSameNodeParagraph(c);
  if (!paragraph || paragraph->indent() == 0) return kKeysGoOn;
  return keysRun(c, std::make_shared<UnIndentParagraphRequest>(paragraph->id()));
}

Instruction keysBackspaceParagraph(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysDown(e, Qt::Key_Backspace)) return kKeysGoOn;
  const auto paragraph = keysSameNodeParagraph(c);
  // A paragraph with no indent left goes on to keysBackspaceBlockType and, if that does nothing,
  // to keysBackspace.
  if (!paragraph || !keysAtStart(*keysSelection(c)) || paragraph->indent() == 0) return kKeysGoOn;
  return keysRun(c, std::make_shared<UnIndentParagraphRequest>(paragraph->id()));
}

// Does not test the indent, so it must come after keysBackspaceTask. Put before it, an indented
// task would get this request instead of losing its indent first.
Instruction keysBackspaceTaskToParagraph(const BravaEditorContext& c, const EditorKeyEvent& e) {
  const auto& s = keysSelection(c);
  if (!keysDown(e, Qt::Key_Backspace) || !s || !s->isCollapsed()) return kKeysGoOn;
  const auto task = keysExtentNodeAs<TaskNode>(c, *s);
  if (!task || !keysAtStart(*s)) return kKeysGoOn;
  return keysRun(c, std::make_shared<DeleteUpstreamAtBeginningOfNodeRequest>(task));
}

Instruction keysBackspaceBlockType(const BravaEditorContext& c, const EditorKeyEvent& e) {
  const auto& s = keysSelection(c);
  if (!keysDown(e, Qt::Key_Backspace) || !s || !s->isCollapsed()) return kKeysGoOn;
  if (!keysExtentNodeAs<ParagraphNode>(c, *s) || !keysAtStart(*s)) return kKeysGoOn;
  // False from convertToParagraph() lets the same Backspace go on to the ordinary deletion.
  return keysHaltIf(c.commonOps.convertToParagraph());
}

// Must come before keysEnterTask and keysEnter, which do not check Shift and would insert a full
// newline instead of a soft one.
Instruction keysShiftEnter(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!e.isDown() || !isEnterKey(e) || !keysShift()) return kKeysGoOn;
  return keysRun(c, std::make_shared<InsertSoftNewlineAtCaretRequest>());
}

Instruction keysEnterTask(const BravaEditorContext& c, const EditorKeyEvent& e) {
  const auto& s = keysSelection(c);
  if (!e.isDown() || !isEnterKey(e) || !s || !s->isCollapsed() || !keysExtentNodeAs<TaskNode>(c, *s)) return kKeysGoOn;
  // The request is given a fresh node id from the caller, as in keysEnter.
  return keysRun(c, std::make_shared<InsertNewlineAtCaretRequest>(Editor::createNodeId()));
}

Instruction keysEnterUnIndent(const BravaEditorContext& c, const EditorKeyEvent& e) {
  const auto& s = keysSelection(c);
  if (!e.isDown() || !isEnterKey(e) || !s || !s->isCollapsed()) return kKeysGoOn;
  const auto paragraph = keysExtentNodeAs<ParagraphNode>(c, *s);
  // Enter in an empty, indented paragraph gives up indent rather than adding a line. Once the
  // indent is 0, or if there is text, the key goes on to keysEnter.
  if (!paragraph || paragraph->indent() == 0 || !paragraph->text().isEmpty()) return kKeysGoOn;
  return keysRun(c, std::make_shared<UnIndentParagraphRequest>(paragraph->id()));
}

// The last resort for Enter: it checks neither node type nor selection, and relies on the earlier
// entries, doNothingWhenThereIsNoSelection among them, to have caught the other cases.
Instruction keysEnter(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!e.isDown() || !isEnterKey(e)) return kKeysGoOn;
  return keysRun(c, std::make_shared<InsertNewlineAtCaretRequest>(Editor::createNodeId()));
}

// --- deletion ---

template <bool Downstream>
Instruction keysDeleteWord(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!e.isDown() || !keysCtrl() || e.key != (Downstream ? Qt::Key_Delete : Qt::Key_Backspace)) return kKeysGoOn;
  if (!keysSelection(c)) return kKeysGoOn;
  // Works in two steps: the selection is first extended by a word, then what it covers is deleted.
  const bool moved = Downstream ? c.commonOps.moveCaretDownstream(true, MovementModifier::word())
                                : c.commonOps.moveCaretUpstream(true, MovementModifier::word());
  // If the caret cannot move, the key goes on to keysBackspace or keysDelete, which ignore Control
  // and try an ordinary deletion. That is also why this action stands before them.
  if (!moved) return kKeysGoOn;
  return keysHaltIf(c.commonOps.deleteSelection(Downstream ? TextAffinity::downstream : TextAffinity::upstream));
}

Instruction keysBackspace(const BravaEditorContext& c, const EditorKeyEvent& e) {
  // Any Backspace with a meaning for lists, tasks, indents or block types has been taken by an
  // earlier entry; what arrives here is plain deletion.
  if (!keysDown(e, Qt::Key_Backspace)) return kKeysGoOn;
  return keysHaltIf(c.commonOps.deleteUpstream());
}

Instruction keysDelete(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysDown(e, Qt::Key_Delete)) return kKeysGoOn;
  return keysHaltIf(c.commonOps.deleteDownstream());
}

// --- text entry ---

Instruction keysInsert(const BravaEditorContext& c, const EditorKeyEvent& e) {
  // Empty text also covers key releases, since fromQt() clears their text. This matters to
  // anyCharacterToInsertInParagraph, which does not check for a press itself.
  if (e.text.isEmpty() || keysIsControlUnit(e.text) || isArrowKeyPressed(e)) return kKeysGoOn;
  // Only a text spelled out as the word "Tab" becomes a space; a real tab character was turned
  // away above as a control unit.
  return keysHaltIf(c.commonOps.insertCharacter(e.text == QLatin1String("Tab") ? QStringLiteral(" ") : e.text));
}

}  // namespace

namespace keyboard_actions {

// Ignores the event and looks at the held state, so presses and releases both bring the mode up to
// date. It stands first in both tables, as an earlier halt would hide a change from it, and it
// passes the key on so that shortcuts still work. The launch link handler listens to this mode.
ExecutionInstruction toggleInteractionModeWhenCmdOrCtrlPressed(const BravaEditorContext& c, const EditorKeyEvent&) {
  // On exactly while Control is held, so a held key's repeats keep it on.
  const bool wanted = isPrimaryShortcutKeyPressed();
  // A request is made only on a change, so typing does not execute one per key.
  if (c.composer.isInInteractionMode().value() != wanted) {
    keysLog().fine(wanted ? QStringLiteral("Activating editor interaction mode")
                          : QStringLiteral("De-activating editor interaction mode"));
    c.editor.execute(std::make_shared<ChangeInteractionModeRequest>(wanted));
  }
  return kKeysGoOn;
}

ExecutionInstruction doNothingWhenThereIsNoSelection(const BravaEditorContext& c, const EditorKeyEvent& e) {
  // Releases go on even without a selection; only presses are swallowed.
  return e.isDown() && !keysSelection(c) ? kKeysStop : kKeysGoOn;
}

// A backstop for keys that no earlier entry wanted, so they do not reach the typing entries. It
// checks only the key, so releases are stopped as well.
ExecutionInstruction blockControlKeys(const BravaEditorContext&, const EditorKeyEvent& e) {
  switch (e.key) {
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return kKeysStop;
    default:
      // Works as a range because Qt numbers its function keys without gaps.
      return e.key >= Qt::Key_F1 && e.key <= Qt::Key_F23 ? kKeysStop : kKeysGoOn;
  }
}

// Clears an expanded selection to make room for typing or as the whole effect of a deletion key.
// Backspace and Delete usually end sooner, in keysBackspace and keysDelete, and get here only when
// those report false.
ExecutionInstruction anyCharacterOrDestructiveKeyToDeleteSelection(const BravaEditorContext& c, const EditorKeyEvent& e) {
  const auto& s = keysSelection(c);
  if (!e.isDown() || !s || s->isCollapsed()) return kKeysGoOn;
  if (keysControlBlocksTyping(e) || e.key == Qt::Key_Escape || keysShift()) return kKeysGoOn;
  const bool destructive = e.key == Qt::Key_Backspace || e.key == Qt::Key_Delete;
  const bool character = keysHasCharacter(e);
  if (!destructive && !character) return kKeysGoOn;
  c.commonOps.deleteSelection(e.key == Qt::Key_Backspace ? TextAffinity::upstream : TextAffinity::downstream);
  // A character goes on so that the next entries insert it: typing "x" over "abc" deletes "abc"
  // here and adds "x" there. Backspace and Delete carry at most a control unit as text, so they
  // count as no character and stop here.
  return character ? kKeysGoOn : kKeysStop;
}

ExecutionInstruction anyCharacterToInsertInParagraph(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!keysSelection(c) || keysControlBlocksTyping(e)) return kKeysGoOn;
  return keysInsert(c, e);
}

ExecutionInstruction anyCharacterToInsertInTextContent(const BravaEditorContext& c, const EditorKeyEvent& e) {
  if (!e.isDown() || keysControlBlocksTyping(e)) return kKeysGoOn;
  const auto& s = keysSelection(c);
  // Narrower than the entry before it: it takes only a caret inside a TextNode, and only keys
  // which anyCharacterToInsertInParagraph passed on.
  if (!s || !s->isCollapsed() || !keysExtentNodeAs<TextNode>(c, *s)) return kKeysGoOn;
  return keysInsert(c, e);
}

}  // namespace keyboard_actions

const std::vector<KeyboardAction>& defaultKeyboardActions() {
  using namespace keyboard_actions;
  // Read from top to bottom, special cases come before general ones: list, task and paragraph
  // Backspace before keysBackspace, Shift+Enter before Enter, Ctrl+Home before Home, word deletion
  // before single deletion. When adding an entry, look for a later one that accepts the same key
  // with fewer checks. Having no selection stops presses at the second entry, so Select All does
  // not run then.
  static const std::vector<KeyboardAction> actions{
      toggleInteractionModeWhenCmdOrCtrlPressed,  // 1
      doNothingWhenThereIsNoSelection,
      keysPage<false>,
      keysPage<true>,
      keysScrollToEdge<false>,  // 5
      keysScrollToEdge<true>,
      keysPaste,
      keysCopy,
      keysCut,
      keysThroughQt<undoWhenCmdZOrCtrlZIsPressed>,  // 10
      keysThroughQt<redoWhenCmdShiftZOrCtrlShiftZIsPressed>,
      keysEscape,
      keysSelectAll,
      keysLeftRight,
      keysUpDown,  // 15
      keysHome,
      keysEnd,
      keysTabListItem,
      keysShiftTabListItem,
      keysBackspaceListItem,  // 20
      keysTabTask,
      keysShiftTabTask,
      keysBackspaceTask,
      keysTabParagraph,
      keysShiftTabParagraph,  // 25
      keysBackspaceParagraph,
      keysBackspaceTaskToParagraph,
      keysBackspaceBlockType,
      keysBold,
      keysItalics,  // 30
      keysShiftEnter,
      keysEnterTask,
      keysEnterUnIndent,
      keysEnter,
      keysCtrlAOrE,  // 35
      keysNever,     // delete to line start: macOS only
      keysNever,     // delete word with Alt: macOS only
      keysDeleteWord<false>,
      keysBackspace,
      keysNever,  // 40, delete to line end: macOS only
      keysNever,  // delete word forward with Alt: macOS only
      keysDeleteWord<true>,
      keysDelete,
      blockControlKeys,
      anyCharacterOrDestructiveKeyToDeleteSelection,  // 45
      anyCharacterToInsertInParagraph,
      anyCharacterToInsertInTextContent,
  };
  return actions;
}

// With an input method characters come as deltas: no typing entries, the
// clipboard, history and formatting keys first. The macOS and web entries
// only pass the key on here.
const std::vector<KeyboardAction>& defaultImeKeyboardActions() {
  using namespace keyboard_actions;
  // The no-selection entry stands far lower here, so Select All, undo and the jumps to the
  // document's edges are tried without a selection too. Escape has no action and blockControlKeys
  // is absent, so with a selection Escape leaves the chain unhandled.
  static const std::vector<KeyboardAction> actions{
      toggleInteractionModeWhenCmdOrCtrlPressed,  // 1
      keysPaste,
      keysCopy,
      keysCut,
      keysThroughQt<undoWhenCmdZOrCtrlZIsPressed>,  // 5
      keysThroughQt<redoWhenCmdShiftZOrCtrlShiftZIsPressed>,
      keysSelectAll,
      keysBold,
      keysItalics,
      keysBackspaceListItem,  // 10
      keysBackspaceParagraph,
      keysBackspaceTask,
      keysBackspaceTaskToParagraph,
      keysBackspaceBlockType,
      keysNever,  // 15, Backspace on the web
      keysNever,  // Control+Z on the web
      keysTabTask,
      keysShiftTabTask,
      keysTabParagraph,
      keysShiftTabParagraph,  // 20
      keysEnterUnIndent,
      keysNever,  // Control+Delete on macOS
      keysScrollToEdge<false>,
      keysScrollToEdge<true>,
      keysShiftEnter,  // 25
      keysNever,       // Command+Delete on macOS
      keysNever,       // keys macOS handles itself
      doNothingWhenThereIsNoSelection,
      keysPage<false>,
      keysPage<true>,  // 30
      keysUpDown,
      keysNever,  // line ends by arrows on the web
      keysNever,  // left and right mid-text on the web
      keysLeftRight,
      keysHome,  // 35
      keysEnd,
      keysNever,  // Enter on the web
      keysEnterTask,
      keysEnter,
      keysTabListItem,  // 40
      keysShiftTabListItem,
      keysNever,  // Command+Backspace on macOS
      keysNever,  // Alt+Backspace on macOS
      keysDeleteWord<false>,
      keysBackspace,  // 45
      keysNever,      // Alt+Delete on macOS
      keysDeleteWord<true>,
      keysNever,  // Delete on the web
      keysDelete,
  };
  return actions;
}

// --- the key event and the chain ---

EditorKeyEvent EditorKeyEvent::fromQt(const QKeyEvent& event) {
  EditorKeyEvent out;
  // Release is tested first because Qt can also mark the releases of a held key as auto-repeat;
  // the other way round they would pass for repeats.
  out.kind = event.type() == QEvent::KeyRelease ? KeyEventKind::up
             : event.isAutoRepeat()              ? KeyEventKind::repeat
                                                 : KeyEventKind::down;
  // Qt reports Shift+Tab as a key of its own. Folding it into Tab lets keysTab tell the two by
  // Shift alone.
  out.key = event.key() == Qt::Key_Backtab ? Qt::Key_Tab : event.key();
  out.text = out.kind == KeyEventKind::up ? QString() : event.text();
  out.modifiers = event.modifiers();
  return out;
}

QString EditorKeyEvent::toString() const {
  // Indexed by the enum's value, so the order of the names must match KeyEventKind. Ctrl+A pressed
  // reads "KeyDownEvent#key=0x41, modifiers=0x4000000".
  static const char* const kinds[] = {"KeyDownEvent", "KeyRepeatEvent", "KeyUpEvent"};
  return QStringLiteral("%1#key=0x%2, modifiers=0x%3")
      .arg(QLatin1String(kinds[static_cast<int>(kind)]))
      .arg(key, 0, 16)
      .arg(static_cast<int>(modifiers.toInt()), 0, 16);
}

bool isArrowKeyPressed(const EditorKeyEvent& event) {
  return event.key == Qt::Key_Up || event.key == Qt::Key_Down || event.key == Qt::Key_Left || event.key == Qt::Key_Right;
}

// Qt has two codes: Key_Return for the main key and Key_Enter for the one on the keypad.
bool isEnterKey(const EditorKeyEvent& event) { return event.key == Qt::Key_Return || event.key == Qt::Key_Enter; }

KeyEventResult BravaEditorHardwareKeyHandler::onKeyPressed(bool hasPrimaryFocus, const EditorKeyEvent& event) {
  // Without focus or an edit context no action runs, so the actions can take the context by
  // reference without a null check.
  if (!hasPrimaryFocus || !editContext_) return KeyEventResult::ignored;
  // The level is checked first so that the text is not built for a key press when nobody logs it.
  if (keysLog().isLoggable(Level::INFO)) keysLog().info(QStringLiteral("Handling key press: ") + event.toString());
  auto result = ExecutionInstruction::continueExecution;
  // The first halt ends the loop. Ctrl+C with a selection, for instance, stops at keysCopy in
  // either default table, and the entries after it never see the key.
  for (std::size_t i = 0; result == ExecutionInstruction::continueExecution && i < actions_.size(); ++i) {
    result = actions_[i](*editContext_, event);
  }
  // If the list runs out, or is empty, the result is ignored, which tells the caller that no
  // action claimed the key.
  return result == ExecutionInstruction::haltExecution ? KeyEventResult::handled : KeyEventResult::ignored;
}

}  // namespace tellwick::editor
