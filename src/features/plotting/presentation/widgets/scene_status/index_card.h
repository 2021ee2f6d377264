#pragma once

// One index card of the scene status board: what it shows of a binder
// document (`IndexCardData`), its status badge and colour label, and the
// card view, which paints itself and reports taps, double taps, label taps,
// drags to other columns and drags of its handle, and their keys.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/theme/theme_data.h"
#include "features/documents/domain/document_entity.h"

class QAbstractButton;

namespace tellwick::plotting {

enum class CardStatus { draft, revised, final };
CardStatus cardStatusOf(binder::DocumentStatus status);
QString cardStatusText(CardStatus status);
QColor cardStatusColor(CardStatus status);

enum class CardLabel { none, red, orange, yellow, green, blue, purple };
inline constexpr CardLabel kAllCardLabels[] = {CardLabel::none,  CardLabel::red,  CardLabel::orange, CardLabel::yellow,
                                               CardLabel::green, CardLabel::blue, CardLabel::purple};
// None for `none`, else the value's name.
std::optional<std::string> storageString(CardLabel label);
// "None", "Red" ...
QString cardLabelPickerText(CardLabel label);
// Invalid for `none` (the card then draws the muted outline colour).
QColor cardLabelColor(CardLabel label);
// A stored colour label, compared lower-cased with the six names; anything
// else is `none`.
CardLabel cardLabelFromStored(const std::optional<std::string>& colorLabel);

struct IndexCardData {
  std::string id;
  QString title;
  QString synopsis;  // empty when the document has none
  std::int64_t wordCount = 0;
  CardStatus status = CardStatus::draft;
  CardLabel label = CardLabel::none;
  QString icon;  // an icon name of the icon font

  static IndexCardData fromDocument(const binder::DocumentEntity& document);
  friend bool operator==(const IndexCardData&, const IndexCardData&) = default;
};

// The icon of a document type: a page, a film, a flag ...
QString indexCardIcon(binder::DocumentType type);

class IndexCard : public QWidget {
  Q_OBJECT

 public:
  // `index` is the card's place in its column; without one the handle is a
  // plain icon that starts nothing.
  IndexCard(IndexCardData data, const ThemeData& theme, bool showsHandle, std::optional<int> index,
            QWidget* parent = nullptr);

  const IndexCardData& data() const { return data_; }
  void setData(const IndexCardData& data);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  void setIndex(std::optional<int> index) { index_ = index; }
  std::optional<int> index() const { return index_; }
  // Drawn raised while its handle lifts it.
  void setLifted(bool lifted);
  // Drawn at 30 % while it is dragged to another column.
  void setDragSource(bool source);
  bool isDragSource() const { return dragSource_; }

  QAbstractButton* labelIndicator() const { return labelDot_; }
  QWidget* dragHandle() const { return handle_; }
  // The copy the pointer carries to another column: 180 by 120, without a
  // handle, never selected, 90 % opaque.
  QPixmap dragPixmap() const;

  // What the card paints, for tests and assistive technology.
  QString footerText() const;
  QRect labelStripRect() const;  // empty without a label

  std::function<void()> onTap;
  std::function<void()> onDoubleTap;
  std::function<void()> onLabelTap;
  // A press on the body moved far enough: the column starts the drag.
  std::function<void()> onDragStart;
  // The handle was pressed and moved, moved further, and released.
  std::function<void(const QPoint& globalPos)> onReorderStart;
  std::function<void(const QPoint& globalPos)> onReorderMove;
  std::function<void(const QPoint& globalPos)> onReorderEnd;
  // The keys of a focused card: the arrows step the focus to a neighbour
  // card, Ctrl with Left or Right moves the card to the next column, Ctrl
  // with Up or Down moves it within its column.
  std::function<void(int rowStep, int columnStep)> onFocusStep;
  std::function<void(int columnStep)> onMoveToColumn;
  std::function<void(int rowStep)> onMoveInColumn;
  // Focus came by the keys, not by a click: the card wants to be in view.
  std::function<void()> onKeyFocus;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  class Handle;
  class LabelDot;
  void placeChildren();
  void updateAccessibleName();

  IndexCardData data_;
  ThemeData theme_;
  bool showsHandle_;
  std::optional<int> index_;
  bool selected_ = false;
  bool lifted_ = false;
  bool dragSource_ = false;
  std::optional<QPoint> pressAt_;
  QWidget* handle_ = nullptr;       // a Handle
  QAbstractButton* labelDot_ = nullptr;  // a LabelDot
};

}  // namespace tellwick::plotting
