#pragma once

// The tutorial view: the icon at 40 in the primary colour, the title, the
// paragraphs in a scrolling column 12 apart, and one filled "Got it" button
// that closes it. Colours come from the application palette, so the dialog
// follows whatever theme is applied.

#include <QDialog>

class QLabel;
class QPushButton;

namespace tellwick::tutorials {

struct TutorialData;

class TutorialDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TutorialDialog(const TutorialData& data, QWidget* parent = nullptr);

  QString title() const;
  QStringList paragraphs() const;
  QPushButton* gotItButton() const { return gotIt_; }

 private:
  QLabel* title_ = nullptr;
  QList<QLabel*> paragraphs_;
  QPushButton* gotIt_ = nullptr;
};

}  // namespace tellwick::tutorials
