#pragma once

// The views of one style analysis: the report panel beside the page (header,
// counts, readability and pacing cards, one collapsed section per kind of
// issue) and the sheet's content, which follows the analysis holder and shows
// its progress, its failure or the panel. Every text of the reply is shown as
// plain text.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/writing_aids/bloc/style_analysis_cubit.h"
#include "features/writing_aids/domain/style_report.h"
#include "platform/stream/stream.h"

class QLabel;

namespace tellwick {
class AutoScrollExpansionTile;
}

namespace tellwick::writing_aids {

// "Grade 5 (Easy)" … "College+", by the Flesch-Kincaid grade.
QString readabilityGradeText(double fleschKincaid);
// A score with one decimal, halves rounded up ("8.05" → "8.1").
QString oneDecimal(double value);
// Each segment's share of the pacing bar: its part of the whole in percent,
// rounded and held to 1..100; every weight 1 when the whole is below 1.
std::vector<int> pacingWeights(const std::vector<PacingSegment>& segments);

// One painted bar, a block per segment: blue for slow, red for fast, green otherwise.
class PacingBar final : public QWidget {
  Q_OBJECT

 public:
  explicit PacingBar(std::vector<PacingSegment> segments, QWidget* parent = nullptr);
  // The blocks as painted at the bar's width, in segment order.
  std::vector<QRectF> blockRects() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<PacingSegment> segments_;
  std::vector<int> weights_;
};

class StyleReportPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 360;

  StyleReportPanel(StyleReport report, std::function<void()> onClose, QWidget* parent = nullptr);

  // The sections in table order (only kinds with issues), collapsed at first.
  const std::vector<AutoScrollExpansionTile*>& sections() const { return sections_; }
  // The issue rows made so far: a section makes its rows when first opened.
  int rowsMade() const { return rowsMade_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* buildHeader();
  QWidget* buildSummaryRow(QWidget* parent);
  QWidget* buildReadabilityCard(const ReadabilityScores& scores, QWidget* parent);
  QWidget* buildPacingCard(const PacingAnalysis& pacing, QWidget* parent);
  void addSection(QWidget* parent, const QString& title, const QString& icon, const QColor& colour, int count,
                  std::function<void(QWidget* body)> fill);
  QWidget* grammarIssueTile(const GrammarIssue& issue, QWidget* parent);
  QWidget* styleItemTile(const StyleItem& item, QWidget* parent);

  std::shared_ptr<const StyleReport> report_;
  std::function<void()> onClose_;
  ThemeData theme_;
  std::vector<AutoScrollExpansionTile*> sections_;
  int rowsMade_ = 0;
};

// The sheet on narrow windows: rebuilt on each state of the holder.
class StyleReportSheetContent final : public QWidget {
  Q_OBJECT

 public:
  StyleReportSheetContent(std::shared_ptr<StyleAnalysisCubit> cubit, std::function<void()> onClose,
                          QWidget* parent = nullptr);

  // The panel while a report is shown, else null.
  StyleReportPanel* panel() const { return panel_; }
  // Shows one state: the holder's each time it changes.
  void showState(const StyleAnalysisState& state);

 private:

  std::shared_ptr<StyleAnalysisCubit> cubit_;
  std::function<void()> onClose_;
  ThemeData theme_;
  QWidget* shown_ = nullptr;
  StyleReportPanel* panel_ = nullptr;
  Subscription subscription_;
};

}  // namespace tellwick::writing_aids
