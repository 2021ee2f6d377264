/*
 * Fetches a style report in two asynchronous steps, first whether the service is configured and
 * then the analysis, and shows the outcome as a status in the state. Each answer starts from a
 * fresh copy of the state, and a report loaded earlier stays in it during loading and after an
 * error.
 */
#include "features/writing_aids/bloc/style_analysis_cubit.h"

#include "features/writing_aids/data/pro_writing_aid_service.h"
#include "platform/state/continue_in.h"

namespace tellwick::writing_aids {

StyleAnalysisCubit::StyleAnalysisCubit(std::shared_ptr<ProWritingAidService> service)
    : Cubit(StyleAnalysisState{}), service_(std::move(service)) {}

void StyleAnalysisCubit::analyze(const QString& text) {
  if (text.trimmed().isEmpty() || !service_ || isClosed()) return;
  StyleAnalysisState loading = state();
  loading.status = StyleAnalysisStatus::loading;
  loading.errorMessage.reset();
  emitState(std::move(loading));
  // The text is captured by value, since the caller's reference may be gone when the answer comes.
  continueIn(context(), service_->isConfigured(), [this, text](bool configured) {
    if (isClosed()) return;
    if (!configured) {
      StyleAnalysisState next = state();
      next.status = StyleAnalysisStatus::notConfigured;
      next.errorMessage = QString::fromLatin1(kStyleNotConfiguredMessage);
      emitState(std::move(next));
      return;
    }
    continueIn(context(), service_->analyze(text), [this](const StyleAnalysisResult& result) {
      if (isClosed()) return;
      StyleAnalysisState next = state();
      if (result.ok()) {
        next.status = StyleAnalysisStatus::loaded;
        next.report = result.value();
        next.errorMessage.reset();
      } else {
        next.status = StyleAnalysisStatus::error;
        // A message worded by the service is shown as it is; other failures get the prefix.
        next.errorMessage = result.error().serviceMessage ? result.error().message
                                                          : QString::fromLatin1(kStyleFailedPrefix) + result.error().message;
      }
      emitState(std::move(next));
    });
  });
}

}  // namespace tellwick::writing_aids
