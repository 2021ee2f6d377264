#pragma once

// The Preview step's card of export health warnings: informational only,
// with a way back to the Documents step. Rows are made again only when the
// warnings change.

#include <QFrame>
#include <QStringList>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tellwick::exporting {

class ExportHealthCard : public QFrame {
  Q_OBJECT

 public:
  explicit ExportHealthCard(QWidget* parent = nullptr);

  void setWarnings(const QStringList& warnings);
  const QStringList& warnings() const { return warnings_; }
  QLabel* title() const { return title_; }
  QPushButton* reviewButton() const { return review_; }

 signals:
  void reviewRequested();

 private:
  QStringList warnings_;
  bool first_ = true;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* review_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
};

}  // namespace tellwick::exporting
