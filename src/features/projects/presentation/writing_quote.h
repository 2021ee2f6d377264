#pragma once

// A short quote about writing, one of five, chosen by the local date so that
// it changes once a day and is the same for everybody on that date. Screen
// readers skip it.

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>
#include <QWidget>

namespace tellwick::projects {

struct WritingQuoteText {
  QString quote;   // with its quotation marks
  QString author;
};

// Whole days (toward zero) from 1 January 2025, 00:00 local, to `now`,
// modulo 5 and never negative.
int writingQuoteIndex(const QDateTime& now);
const WritingQuoteText& writingQuoteAt(int index);

class WritingQuote : public QWidget {
  Q_OBJECT

 public:
  explicit WritingQuote(QWidget* parent = nullptr, const QDateTime& now = QDateTime::currentDateTime());

  void setStyle(const QFont& quoteFont, const QFont& authorFont, const QColor& onSurface);
  QString quoteText() const { return text_.quote; }
  // "-- <author>".
  QString authorLine() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Lays the quote out at `width`; the lines' height when `painter` is null.
  double layoutQuote(double width, class QPainter* painter, double top) const;

  WritingQuoteText text_;
  QFont quoteFont_;
  QFont authorFont_;
  QColor onSurface_;
};

}  // namespace tellwick::projects
