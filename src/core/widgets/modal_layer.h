#pragma once

// The window's one modal layer: a dimmed backdrop over the whole window and
// one rounded card on it (a centred dialog, a sheet at the bottom, or a
// drawer at the start edge). A press on the backdrop or Escape dismisses
// it, focus stays inside while it is up (Tab cycles the card's controls)
// and returns after to the control that opened it, with its ring when a key
// closed it.
// Living inside the window, it can be dismissed by a press outside its card,
// which a modal top-level dialog cannot offer (the window under it gets no
// input), and it never becomes a window of its own.

#include <QPointer>
#include <QWidget>

#include <functional>

#include "core/theme/theme_data.h"

class QLineEdit;
class QPushButton;

namespace tellwick {

class ModalLayer : public QWidget {
  Q_OBJECT

 public:
  // `anchored`: a card at a rectangle the caller gives (setAnchoredRect).
  enum class Placement { center, bottom, start, anchored };

  // Shows `content` over the window holding `context`, on a card in the
  // theme's container colour. Deletes itself once finished. Without content
  // the layer waits for setContent and open (for layers that build their
  // card themselves).
  ModalLayer(QWidget* context, QWidget* content, Placement placement, const ThemeData& theme);
  ~ModalLayer() override;

  void setContent(QWidget* content);
  void open();

  QWidget* content() const { return content_; }
  // The card the content lies on.
  QWidget* panel() const;
  Placement placement() const { return placement_; }
  QRect panelGeometry() const;

  // A centred card sized by the content's own minimum and maximum sizes
  // (dialogs) instead of the window's width class.
  void setSizedByContent(bool byContent);
  // Whether the layer paints the card; off for content that paints its own.
  void setPanelPainted(bool painted);
  // Sheets: at most this wide (0: by the window's width class); exactly
  // `fraction` of the window's height when above 0, else the content's
  // height up to `maxFraction` of the window (0: up to 480).
  void setSheetSize(int maxWidth, double fraction, double maxFraction = 0);
  // The card's place in the window's coordinates, for an anchored layer.
  void setAnchoredRect(const QRect& rect);
  // Off: the backdrop is transparent (pop-ups that still close on a press outside).
  void setBackdropDimmed(bool dimmed);
  // Asked before a press on the backdrop dismisses the layer: a layer whose
  // content would lose typed text stays.
  void setDismissGuard(std::function<bool()> mayDismiss);

  // Hides the layer, emits finished once and deletes it later.
  void finish();
  bool isFinished() const { return finished_; }

  // The layer open over `widget`'s window, if any.
  static ModalLayer* openOver(const QWidget* widget);

 signals:
  // A press on the backdrop or Escape; finish follows.
  void dismissed();
  void finished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Keeps the card's place when the window resizes.
  void place();
  void dismiss();

 private:
  class Panel;
  void focusFirst();
  bool isInLayerAbove(const QWidget* widget) const;
  // Tab on the card's last control goes to its first, Shift+Tab on the
  // first to the last: the keys cycle the card and never leave it.
  bool wrapTab(QWidget* focused, bool forward);
  // The button Enter in `field` presses: the content's default (or only
  // filled) button when `field` is the content's one text field.
  QPushButton* enterButton(const QLineEdit* field) const;

  Placement placement_;
  ThemeData theme_;
  QPointer<QWidget> window_;
  Panel* panel_ = nullptr;
  QPointer<QWidget> content_;  // a dialog may delete its own content before the layer goes
  QPointer<QWidget> previousFocus_;
  std::function<bool()> mayDismiss_;
  bool sizedByContent_ = false;
  bool panelPainted_ = true;
  QRect anchoredRect_;
  bool backdropDimmed_ = true;
  int sheetMaxWidth_ = 0;
  double sheetFraction_ = 0;
  double sheetMaxFraction_ = 0;
  bool opened_ = false;
  bool finished_ = false;
};

}  // namespace tellwick
