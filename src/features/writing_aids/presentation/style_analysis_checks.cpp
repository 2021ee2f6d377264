/*
 * Joins one style analysis cubit to an editor screen. The screen's analyse hook turns the open
 * document into text and hands it to the cubit, while an adapter over the same cubit gives the
 * screen its status, error message and report widgets. The document getter and the change callback
 * come from the grammar attachment, so a shared link object carries them to the other lambdas.
 * Until that attachment runs, an analysis request does nothing and state changes are not passed
 * on.
 */
#include "features/writing_aids/presentation/style_analysis_checks.h"

#include "features/editor/presentation/panels/editor_neighbours.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "features/writing_aids/domain/document_text_map.h"
#include "features/writing_aids/presentation/style_report_panel.h"
#include "features/writing_aids/bloc/style_analysis_cubit.h"
#include "platform/stream/stream.h"

namespace tellwick::writing_aids {

namespace {

editor::StyleAnalysisStatus frameStatus(StyleAnalysisStatus status) {
  switch (status) {
    case StyleAnalysisStatus::initial: return editor::StyleAnalysisStatus::initial;
    case StyleAnalysisStatus::loading: return editor::StyleAnalysisStatus::loading;
    case StyleAnalysisStatus::loaded: return editor::StyleAnalysisStatus::loaded;
    case StyleAnalysisStatus::error: return editor::StyleAnalysisStatus::error;
    case StyleAnalysisStatus::notConfigured: return editor::StyleAnalysisStatus::notConfigured;
  }
  return editor::StyleAnalysisStatus::initial;
}

class StyleCubitSource final : public editor::StyleAnalysisSource {
 public:
  explicit StyleCubitSource(std::shared_ptr<StyleAnalysisCubit> cubit) : cubit_(std::move(cubit)) {}
  editor::StyleAnalysisStatus status() const override { return frameStatus(cubit_->state().status); }
  std::optional<QString> errorMessage() const override { return cubit_->state().errorMessage; }
  // Gives null while the state has no report. The panel gets its own copy of the report, so later
  // cubit states do not alter an open panel.
  QWidget* createReportPanel(QWidget* parent, std::function<void()> onClose) override {
    const StyleAnalysisState& state = cubit_->state();
    if (!state.report) return nullptr;
    return new StyleReportPanel(*state.report, std::move(onClose), parent);
  }
  // Unlike the panel, the sheet keeps the cubit itself and redraws on each state. It is made
  // without a parent, so the caller must place it.
  QWidget* createSheetContent(std::function<void()> onClose) override {
    return new StyleReportSheetContent(cubit_, std::move(onClose));
  }

 private:
  std::shared_ptr<StyleAnalysisCubit> cubit_;
};

struct StyleScreenLink {
  std::function<const editor::MutableDocument*()> document;
  std::function<void()> changed;
  Subscription subscription;
};

}  // namespace

void wireStyleAnalysis(editor::EditorWritingChecks& checks, editor::EditorNeighbours& neighbours,
                       std::shared_ptr<StyleAnalysisCubit> cubit) {
  if (!cubit) return;
  auto link = std::make_shared<StyleScreenLink>();
  // The link holds this subscription, so the listener takes a raw pointer; a shared one could let
  // the link keep itself alive.
  link->subscription = cubit->stream().listen([raw = link.get()](const StyleAnalysisState&) {
    if (raw->changed) raw->changed();
  });
  auto previous = checks.attachGrammar;
  checks.attachGrammar = [previous, link](editor::EditorWritingChecks::GrammarAttachment attachment) {
    // Both callbacks are copied out before the attachment is moved into the earlier hook below.
    link->document = attachment.document;
    link->changed = attachment.changed;
    if (previous) previous(std::move(attachment));
  };
  checks.analyzeStyle = [cubit, link](const std::string&) {
    const editor::MutableDocument* document = link->document ? link->document() : nullptr;
    if (document) cubit->analyze(DocumentTextMap::build(*document).text());
  };
  // The move comes last because the lambda above still needs its own copy of the cubit.
  neighbours.styleAnalysis = std::make_shared<StyleCubitSource>(std::move(cubit));
}

}  // namespace tellwick::writing_aids
