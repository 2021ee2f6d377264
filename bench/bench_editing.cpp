// Editing the large shared manuscript with the editor the app builds: the
// default handler table and the ten default reactions. A keystroke goes the
// way of a typed key (CommonEditorOperations::insertCharacter in the middle of
// the middle paragraph, with one document and one selection listener standing
// in for the layout); then the undo of the newest of 1,000 keystroke entries,
// the paste of chapter 22 (about 2,400 words in some 40 lines) through
// CommonEditorOperations::paste from a clipboard holding it, and the undo of
// that paste. QTextDocument does the same as the peer.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/common_editor_operations.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/default_editor/editor_clipboard.h"
#include "brava_editor/default_editor/paste_command.h"
#include "brava_editor/default_editor/text_commands.h"
#include "platform/log/logger.h"
#include "novel_document.h"

namespace {

using namespace tellwick;
using namespace tellwick::editor;

using tellwick::bench::novelLines;
using tellwick::bench::readNovel;

// The lines of chapter 22, joined as the clipboard would hold them.
QString chapter22(const QStringList& lines) {
  // A line starting with "# " switches collecting on or off and is not copied itself, while blank
  // lines in the chapter are dropped. A "## " line does not match that prefix, so inside the
  // chapter it is kept as text. Without the heading the result is an empty string, which the
  // editor's paste benchmarks test for before they run.
  QStringList chapter;
  bool inside = false;
  for (const QString& line : lines) {
    if (line.startsWith(QLatin1String("# "))) inside = line.trimmed() == QLatin1String("# Chapter 22");
    else if (inside && !line.trimmed().isEmpty()) chapter << line;
  }
  return chapter.join(QLatin1Char('\n'));
}

// One editor with the manuscript loaded and the caret in the middle of its middle node. The clock
// and both listeners capture this, so a session has to stay where it was built. Members are
// destroyed in reverse order: ops goes first, then the editor, then the clipboard, composer and
// document they were built from.
struct EditingSession {
  EditingSession() : document(std::make_shared<MutableDocument>(readNovel(novelLines()))),
                     composer(std::make_shared<MutableDocumentComposer>()) {
    // The editor reads its time from now, so the benchmark and not the wall clock decides how far
    // apart two edits are.
    editor = std::make_unique<Editor>(
        std::vector<EditContext::Entry>{{QStringLiteral("document"), document}, {QStringLiteral("composer"), composer}},
        defaultRequestHandlers(), defaultEditorReactions(), [this] { return now; });
    ops = std::make_unique<CommonEditorOperations>(*document, *editor, *composer, [] { return nullptr; }, clipboard);
    // The document listener adds the number of changes in each log, the selection listener adds
    // one per call.
    document->addListener([this](const DocumentChangeLog& log) { heard += static_cast<int>(log.changes.size()); });
    composer->selectionNotifier().addListener([this] { ++heard; });
    middle = document->getNodeAt(document->nodeCount() / 2)->id();
    // The cast is unchecked, so the middle node must be a text node. With 301 characters the
    // offset is 150.
    offset = static_cast<const TextNode&>(*document->getNodeById(middle)).text().length() / 2;
    // Neither keystroke() nor paste() passes a position, so the caret has to be placed here first.
    editor->execute(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition::text(middle, offset)), SelectionChangeType::placeCaret,
        QStringLiteral("userInteraction")));
  }
  // 200 ms per keystroke: each one is a history entry of its own.
  void keystroke() {
    now += 200000;
    ops->insertCharacter(QStringLiteral("x"));
  }

  void paste(const QString& text) {
    // The clock moves on before the edit, as in keystroke(), and the clipboard must be filled
    // before ops reads it.
    now += 200000;
    clipboard->text = text;
    ops->paste();
  }

  // In microseconds: the first edit steps it from 1,000,000 to 1,200,000.
  qint64 now = 1000000;
  int heard = 0;
  QString middle;
  int offset = 0;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::shared_ptr<MemoryClipboard> clipboard = std::make_shared<MemoryClipboard>();
  std::unique_ptr<Editor> editor;
  std::unique_ptr<CommonEditorOperations> ops;
};

void BM_Keystroke(benchmark::State& state) {
  EditingSession session;
  if (session.document->nodeCount() == 0) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  // The same session serves the whole loop, so the paragraph gains one character with each
  // iteration.
  for (auto _ : state) session.keystroke();
  state.counters["nodes"] = session.document->nodeCount();
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_UndoNewestOf1000(benchmark::State& state) {
  EditingSession session;
  if (session.document->nodeCount() == 0) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  // The history is built outside the timed loop.
  for (int i = 0; i < 1000; ++i) session.keystroke();
  for (auto _ : state) {
    session.editor->undo();
    state.PauseTiming();
    // The untimed redo puts the entry back, so each iteration undoes the same newest one. Without
    // it the loop would work its way down the history and run out after 1,000 iterations.
    session.editor->redo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UndoNewestOf1000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PasteChapter(benchmark::State& state) {
  EditingSession session;
  const QString chapter = chapter22(novelLines());
  if (chapter.isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  for (auto _ : state) {
    session.paste(chapter);
    state.PauseTiming();
    // Taking the paste back untimed keeps the document from growing by a chapter with each
    // iteration.
    session.editor->undo();
    state.ResumeTiming();
  }
  // Only spaces split the text, so words on either side of a line break count as one: "a b\nc d"
  // gives 3.
  state.counters["words"] = static_cast<double>(chapter.split(QLatin1Char(' ')).size());
}
BENCHMARK(BM_PasteChapter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_UndoPasteChapter(benchmark::State& state) {
  EditingSession session;
  const QString chapter = chapter22(novelLines());
  if (chapter.isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  // A single paste is enough, since the loop undoes it timed and redoes it untimed.
  session.paste(chapter);
  for (auto _ : state) {
    session.editor->undo();
    state.PauseTiming();
    session.editor->redo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UndoPasteChapter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The peer: QTextDocument with the same paragraphs, a character typed in
// the middle one, and its undo.
struct PeerSession {
  PeerSession() {
    QTextCursor cursor(&document);
    bool first = true;
    for (const QString& line : novelLines()) {
      if (line.trimmed().isEmpty()) continue;
      // A new QTextDocument already holds one empty block, so the first line fills that and only
      // later lines open another: three lines give three blocks.
      if (!first) cursor.insertBlock();
      cursor.insertText(line);
      first = false;
    }
    // Filling the document was recorded as undoable too; clearing it leaves only the benchmark's
    // own edits to undo.
    document.clearUndoRedoStacks();
    const QTextBlock block = document.findBlockByNumber(document.blockCount() / 2);
    caret = QTextCursor(&document);
    // A block's length counts its separator: a paragraph of 10 characters has length 11, which
    // puts the caret at 5.
    caret.setPosition(block.position() + block.length() / 2);
  }
  QTextDocument document;
  QTextCursor caret;
};

void BM_PeerQTextDocumentKeystroke(benchmark::State& state) {
  PeerSession peer;
  for (auto _ : state) peer.caret.insertText(QStringLiteral("x"));
}
BENCHMARK(BM_PeerQTextDocumentKeystroke)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerQTextDocumentUndoNewestOf1000(benchmark::State& state) {
  PeerSession peer;
  for (int i = 0; i < 1000; ++i) {
    // Qt may merge neighbouring single-character insertions into one undo step. An edit block
    // around each character keeps them as 1,000 steps, so one undo takes back one character.
    peer.caret.beginEditBlock();
    peer.caret.insertText(QStringLiteral("x"));
    peer.caret.endEditBlock();
  }
  for (auto _ : state) {
    peer.document.undo();
    state.PauseTiming();
    peer.document.redo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PeerQTextDocumentUndoNewestOf1000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerQTextDocumentPasteChapter(benchmark::State& state) {
  PeerSession peer;
  const QString chapter = chapter22(novelLines());
  for (auto _ : state) {
    // insertText turns each line feed into a new block, so the chapter arrives as separate
    // paragraphs.
    peer.caret.insertText(chapter);
    state.PauseTiming();
    peer.document.undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PeerQTextDocumentPasteChapter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerQTextDocumentUndoPasteChapter(benchmark::State& state) {
  PeerSession peer;
  peer.caret.insertText(chapter22(novelLines()));
  for (auto _ : state) {
    peer.document.undo();
    state.PauseTiming();
    peer.document.redo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PeerQTextDocumentUndoPasteChapter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // QTextDocument needs the application object for its fonts. Qt also removes the arguments it
  // recognises from argc and argv before the benchmark library parses the rest.
  QGuiApplication app(argc, argv);
  // As the shell runs it.
  tellwick::enableHierarchicalLogging(true);
  tellwick::Logger::get(QStringLiteral("editor")).setLevel(tellwick::Level::WARNING);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
