#pragma once

// One style analysis of the editor's style panel: loading, the report, the
// need for a key, or the failure in the writer's words. The last report stays
// through loading and failures; only a new report replaces it.

#include <QString>
#include <memory>
#include <optional>

#include "features/writing_aids/domain/style_report.h"
#include "platform/state/cubit.h"

namespace tellwick::writing_aids {

class ProWritingAidService;

enum class StyleAnalysisStatus { initial, loading, loaded, error, notConfigured };

inline constexpr char kStyleNotConfiguredMessage[] =
    "No ProWritingAid API key configured. Add your key in Settings > Grammar & Style.";

struct StyleAnalysisState {
  StyleAnalysisStatus status = StyleAnalysisStatus::initial;
  std::optional<StyleReport> report;
  std::optional<QString> errorMessage;
  friend bool operator==(const StyleAnalysisState&, const StyleAnalysisState&) = default;
};

class StyleAnalysisCubit final : public Cubit<StyleAnalysisState> {
 public:
  explicit StyleAnalysisCubit(std::shared_ptr<ProWritingAidService> service);
  void analyze(const QString& text);

 private:
  std::shared_ptr<ProWritingAidService> service_;
};

}  // namespace tellwick::writing_aids
