// The compile studio on a project of 2,000 documents (the shared manuscript's
// text spread over them), offscreen: one keystroke in the Preview step's
// Title field, from the key event to the updated summary, health card and
// output box with their layouts. Beside it, the same keystroke into a bare
// QLineEdit whose text two labels mirror: Qt's own floor for such an edit.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

#include "features/export/presentation/compile_screen.h"
#include "novel_document.h"

namespace {

using namespace tellwick;

constexpr int kStudioDocuments = 2000;

std::vector<binder::DocumentEntity> studioDocuments() {
  QStringList lines = bench::novelLines();
  lines.removeAll(QString());
  std::vector<binder::DocumentEntity> docs;
  const qsizetype perDocument = std::max<qsizetype>(1, lines.size() / kStudioDocuments);
  for (int i = 0; i < kStudioDocuments; ++i) {
    binder::DocumentEntity d;
    d.id = "doc-" + std::to_string(i);
    d.projectId = "p";
    d.title = i % 10 == 0 ? "Chapter " + std::to_string(i / 10 + 1) : "Scene " + std::to_string(i);
    d.documentType = i % 10 == 0 ? binder::DocumentType::chapter : binder::DocumentType::scene;
    d.sortOrder = i;
    const QString text = lines.mid(i * perDocument, perDocument).join(QLatin1Char('\n'));
    d.content = text.toStdString();
    d.wordCount = text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    docs.push_back(std::move(d));
  }
  return docs;
}

// A letter, then Backspace: the title stays the same size across iterations.
void typeInto(QWidget* field, int i) {
  const bool letter = i % 2 == 0;
  QKeyEvent press(QEvent::KeyPress, letter ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                  letter ? QStringLiteral("a") : QString());
  QApplication::sendEvent(field, &press);
  QKeyEvent release(QEvent::KeyRelease, letter ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                    letter ? QStringLiteral("a") : QString());
  QApplication::sendEvent(field, &release);
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void BM_StudioTitleKeystroke(benchmark::State& state) {
  auto docs = studioDocuments();
  if (docs.empty()) {
    state.SkipWithError("no manuscript (TELLWICK_BENCH_NOVEL)");
    return;
  }
  exporting::CompileScreenArgs args;
  args.projectId = "p";
  args.projectTitle = "Night Train";
  args.projectType = "novel";
  args.documents = std::move(docs);
  args.onCompile = [](const exporting::CompileSettings&) {};
  exporting::CompileScreen screen(std::move(args));
  screen.resize(1000, 900);
  screen.show();
  screen.openStep(3);
  screen.titleField()->setFocus();
  QApplication::processEvents();
  int i = 0;
  for (auto _ : state) typeInto(screen.titleField(), i++);
  state.counters["documents"] = kStudioDocuments;
}
BENCHMARK(BM_StudioTitleKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerLineEditKeystroke(benchmark::State& state) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* field = new QLineEdit(QStringLiteral("Night Train"), &window);
  auto* summary = new QLabel(&window);
  auto* output = new QLabel(&window);
  column->addWidget(field);
  column->addWidget(summary);
  column->addWidget(output);
  QObject::connect(field, &QLineEdit::textEdited, &window, [=](const QString& text) {
    summary->setText(text);
    output->setText(text + QStringLiteral(".pdf"));
  });
  window.resize(1000, 900);
  window.show();
  field->setFocus();
  QApplication::processEvents();
  int i = 0;
  for (auto _ : state) typeInto(field, i++);
}
BENCHMARK(BM_PeerLineEditKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
