// The editor's document panels over the shared manuscript as one editor
// document (its Markdown read the way a stored Markdown document is, with its
// chapter and scene headings) carrying 300 annotation groups: one refresh of
// the annotations panel, of the scene navigator, and of the dialogue
// statistics in the screenplay layout. Each refresh follows one typed
// character, as after a keystroke, deleted again outside the timing. The
// peer: Qt's text document reading the same Markdown, walking its blocks for
// the headings and the character formats of every fragment.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

#include "brava_editor/default_editor/attribution_commands.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "features/annotations/domain/annotation_attribution.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/side_panels/annotations_panel.h"
#include "features/editor/presentation/side_panels/dialogue_stats_panel.h"
#include "features/editor/presentation/side_panels/scene_navigator_panel.h"
#include "platform/log/logger.h"

namespace {

using namespace tellwick::editor;

const QString& novelMarkdown() {
  static const QString text = [] {
    QFile file(qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  return text;
}

// The manuscript in an editor view, 300 of its paragraphs annotated in the palette's colours.
struct PanelsNovel {
  EditorController controller;
  std::unique_ptr<BravaEditorWidget> view;
  std::vector<QString> paragraphs;

  PanelsNovel() {
    BravaEditorWidgetInputs inputs;
    inputs.content = novelMarkdown().toStdString();
    view = std::make_unique<BravaEditorWidget>(inputs);
    controller.attach(view.get());
    for (const NodePtr& node : view->document().nodes()) {
      const auto text = std::dynamic_pointer_cast<const TextNode>(node);
      if (text && text->text().length() > 40) paragraphs.push_back(text->id());
    }
    const auto& colors = tellwick::annotations::annotationColors();
    const std::size_t step = std::max<std::size_t>(1, paragraphs.size() / 300);
    for (int i = 0; i < 300 && static_cast<std::size_t>(i) * step < paragraphs.size(); ++i) {
      const QString& id = paragraphs[static_cast<std::size_t>(i) * step];
      view->editor().execute(std::make_shared<AddTextAttributionsRequest>(
          DocumentRange(DocumentPosition::text(id, 5), DocumentPosition::text(id, 30)),
          tellwick::AttributionSet{tellwick::annotations::AnnotationAttribution::make(
              colors[static_cast<std::size_t>(i) % colors.size()].key, QStringLiteral("group-%1").arg(i))}));
    }
  }
  void typeOne() {
    const QString& id = paragraphs[paragraphs.size() / 2];
    view->editor().execute(std::make_shared<InsertTextRequest>(DocumentPosition::text(id, 0), QStringLiteral("a")));
  }
  // The typed letter goes again, so that every case refreshes over the same
  // manuscript: kept, a case's thousands of letters made one paragraph of the
  // next case's manuscript tens of thousands of characters long.
  void deleteTyped() {
    const QString& id = paragraphs[paragraphs.size() / 2];
    view->editor().execute(
        std::make_shared<DeleteContentRequest>(DocumentRange(DocumentPosition::text(id, 0), DocumentPosition::text(id, 1))));
  }
};

PanelsNovel& panelsNovel() {
  static PanelsNovel novel;
  return novel;
}

template <class Panel>
void runPanelRefresh(benchmark::State& state, Panel& panel) {
  PanelsNovel& novel = panelsNovel();
  for (auto _ : state) {
    state.PauseTiming();
    novel.typeOne();
    state.ResumeTiming();
    panel.refresh();
    state.PauseTiming();
    novel.deleteTyped();
    state.ResumeTiming();
  }
}

void BM_AnnotationsPanelRefresh(benchmark::State& state) {
  AnnotationsPanel panel(&panelsNovel().controller, {});
  if (panel.state().entries.size() != 300) state.SkipWithError("the manuscript did not take 300 groups");
  runPanelRefresh(state, panel);
}
BENCHMARK(BM_AnnotationsPanelRefresh)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SceneNavigatorRefresh(benchmark::State& state) {
  SceneNavigatorPanel panel(&panelsNovel().controller, false, {});
  if (panel.entries().empty()) state.SkipWithError("the manuscript has no headings");
  runPanelRefresh(state, panel);
}
BENCHMARK(BM_SceneNavigatorRefresh)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DialogueStatsRefreshScreenplay(benchmark::State& state) {
  DialogueStatsPanel panel(&panelsNovel().controller, tellwick::exporting::WritingLayoutType::screenplay, {});
  runPanelRefresh(state, panel);
}
BENCHMARK(BM_DialogueStatsRefreshScreenplay)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The peer: a text document of the same Markdown, one walk over its blocks
// for the headings and over every fragment's character format.
void BM_PeerQTextDocumentHeadingsAndFormats(benchmark::State& state) {
  QTextDocument document;
  document.setMarkdown(novelMarkdown());
  for (auto _ : state) {
    int headings = 0;
    int formatted = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      if (block.blockFormat().headingLevel() > 0) ++headings;
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush)) ++formatted;
      }
    }
    benchmark::DoNotOptimize(headings + formatted);
  }
}
BENCHMARK(BM_PeerQTextDocumentHeadingsAndFormats)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  QApplication app(argc, argv);
  tellwick::enableHierarchicalLogging(true);
  for (const char* name : {"editor", "infrastructure", "document", "reader"}) {
    tellwick::Logger::get(QString::fromLatin1(name)).setLevel(tellwick::Level::WARNING);
  }
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
