#pragma once

// Suggestions for a text field, listed in the form below it rather than in a
// popup window: a popup takes the next click anywhere to close itself, so a
// press on Save while it showed did nothing. Down in the field walks into the
// list; Return or a click takes a suggestion; Escape in the list goes back to
// the field. Hidden while there is nothing to offer.

#include <QListWidget>
#include <QPointer>
#include <QStringList>

class QLineEdit;

namespace tellwick {

class SuggestionList : public QListWidget {
  Q_OBJECT

 public:
  // Rows shown before the list scrolls.
  static constexpr int kVisibleRows = 5;

  SuggestionList(QLineEdit* field, QWidget* parent = nullptr);

  // What to offer now; a list holding only the field's own text hides.
  void setSuggestions(const QStringList& suggestions);
  QStringList suggestions() const;
  QLineEdit* field() const { return field_; }

  QSize sizeHint() const override;

 signals:
  // A suggestion was taken; the field already shows it.
  void chosen(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void take(QListWidgetItem* item);

  QPointer<QLineEdit> field_;
};

}  // namespace tellwick
