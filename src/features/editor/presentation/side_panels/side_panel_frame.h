#pragma once

// The look the editor's document panels share: a fixed width on the surface
// colour with a divider along the left edge, a 48-pixel header (an icon in
// the primary colour, a bold title, a close button "Close"), a divider, then
// the content; an empty panel shows a faint icon over a centred message.

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "core/theme/theme_data.h"

namespace tellwick::editor {

// One icon of the icon font, drawn in a colour. A meta-object of its own, so
// findChild<IconGlyph*> finds glyphs and not the first widget of any kind.
class IconGlyph : public QWidget {
  Q_OBJECT

 public:
  IconGlyph(QString name, QColor color, int size, QWidget* parent = nullptr);
  const QString& name() const { return name_; }
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  QColor color_;
};

class SidePanelFrame : public QWidget {
 public:
  SidePanelFrame(int width, const QString& icon, std::function<void()> onClose, QWidget* parent = nullptr);

  const ThemeData& theme() const { return theme_; }
  QLabel* title() const { return title_; }
  QToolButton* closeButton() const { return close_; }
  // Below the header's divider.
  QVBoxLayout* content() const { return content_; }
  // Another header control, before the close button (a panel's Help).
  void addHeaderWidget(QWidget* widget);

  // A centred faint icon over a centred message of two lines.
  QWidget* makeEmptyState(const QString& icon, const QString& message);
  // A thin horizontal line in the divider colour.
  QWidget* makeDivider(int indent = 0);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeData theme_;
  QLabel* title_ = nullptr;
  QToolButton* close_ = nullptr;
  QVBoxLayout* content_ = nullptr;
};

// Removes and deletes every item of a layout.
void clearSidePanelLayout(QLayout* layout);

// A frameless vertical scroll area added to `column`, holding a list whose
// column (no spacing, `verticalMargin` above and below) is returned; the
// list's rows take its parent widget.
QVBoxLayout* addSidePanelScrollingList(QVBoxLayout* column, QWidget* body, int verticalMargin = 0);

}  // namespace tellwick::editor
