#pragma once

// The findings of a consistency check, errors first: a summary chip per
// severity (or "No issues found"), then one expandable tile per finding (or
// a note that the document looks consistent), and "Close". The model's
// texts are shown as plain text.

#include <QWidget>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/ai/domain/usecases/consistency_check_use_case.h"

class QAbstractButton;

namespace tellwick {
class ModalLayer;
}

namespace tellwick::ai {

class FindingTile;

class ConsistencyResultsDialog : public QWidget {
  Q_OBJECT

 public:
  ConsistencyResultsDialog(std::vector<ConsistencyFinding> findings, const ThemeData& theme,
                           QWidget* parent = nullptr);

  // Sorted by severity, in the order of the reply within one severity.
  const std::vector<ConsistencyFinding>& findings() const { return findings_; }
  QStringList summaryLabels() const;
  std::vector<FindingTile*> tiles() const;
  QAbstractButton* closeButton() const { return close_; }

  // As tall as the window lets it be: the list fills what is left.
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return false; }

 signals:
  void closeRequested();

 private:
  std::vector<ConsistencyFinding> findings_;
  QAbstractButton* close_ = nullptr;
};

// One finding: the severity's icon and the description (at most three
// lines), expanding to its suggestion and source reference.
class FindingTile : public QWidget {
  Q_OBJECT

 public:
  FindingTile(const ConsistencyFinding& finding, const ThemeData& theme, QWidget* parent = nullptr);

  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  QAbstractButton* header() const { return header_; }
  // Holds the suggestion and reference parts that are not empty.
  QWidget* body() const { return body_; }

 private:
  QAbstractButton* header_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* arrow_ = nullptr;
  bool expanded_ = false;
};

// On the window's modal layer over `context`; a press beside it, Escape and
// "Close" close it.
ModalLayer* showConsistencyResultsDialog(QWidget* context, std::vector<ConsistencyFinding> findings,
                                         const ThemeData& theme);

}  // namespace tellwick::ai
