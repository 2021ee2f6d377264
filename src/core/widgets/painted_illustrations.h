#pragma once

// The hand-drawn illustrations of the projects home and the first-run
// screens: a quill pen, a manuscript with a quill, a stack of books, and a
// ringed icon. Each is drawn from one colour on a size by size square;
// screen readers skip them.

#include <QColor>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

namespace tellwick::projects {

// Every coordinate is a fraction of the canvas, so the drawings scale.
void paintQuillPen(QPainter& painter, const QSizeF& size, const QColor& color);
void paintManuscript(QPainter& painter, const QSizeF& size, const QColor& color);
void paintBookStack(QPainter& painter, const QSizeF& size, const QColor& color);
// A plus sign of two strokes reaching `size` to either side of `centre`.
void paintSparkle(QPainter& painter, const QPointF& centre, const QColor& color, double size);

// The base of the three drawings: a fixed square that repaints when its
// colour changes.
class PaintedIllustration : public QWidget {
  Q_OBJECT

 public:
  using Painter = void (*)(QPainter&, const QSizeF&, const QColor&);

  PaintedIllustration(Painter painter, int size, const QColor& color, QWidget* parent = nullptr);

  void setColor(const QColor& color);
  QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Painter painter_;
  QColor color_;
};

class QuillPenIllustration : public PaintedIllustration {
  Q_OBJECT
 public:
  QuillPenIllustration(int size, const QColor& color, QWidget* parent = nullptr)
      : PaintedIllustration(&paintQuillPen, size, color, parent) {}
};

class ManuscriptIllustration : public PaintedIllustration {
  Q_OBJECT
 public:
  ManuscriptIllustration(int size, const QColor& color, QWidget* parent = nullptr)
      : PaintedIllustration(&paintManuscript, size, color, parent) {}
};

class BookStackIllustration : public PaintedIllustration {
  Q_OBJECT
 public:
  BookStackIllustration(int size, const QColor& color, QWidget* parent = nullptr)
      : PaintedIllustration(&paintBookStack, size, color, parent) {}
};

// An icon inside two rings of its colour, with two small dots; laid out for
// size 100 and scaled to any other size.
class StyledIconComposition : public QWidget {
  Q_OBJECT

 public:
  StyledIconComposition(const QString& iconName, int size, const QColor& color, QWidget* parent = nullptr);

  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString iconName_;
  QColor color_;
};

}  // namespace tellwick::projects
