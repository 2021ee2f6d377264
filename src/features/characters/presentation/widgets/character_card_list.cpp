/*
 * Paints a scrolling column of character cards and turns mouse, keyboard and screen reader input
 * on them into signals. The cards are not widgets: cardRect and deleteButtonRect work out their
 * places from an index and the scroll value, and painting, hit testing and accessibility share
 * those two methods, so they agree on where a card lies. The current, hovered and pressed cards
 * are kept as indexes into cards_, which is why setCards must reset them or find them again.
 * Clicks, keys and accessible actions end in open or requestDelete, which emit the character's id
 * and change nothing here.
 */
#include "features/characters/presentation/widgets/character_card_list.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

#include <map>

#include "features/characters/presentation/widgets/character_avatar.h"
#include "platform/fonts/icon_font.h"
#include "platform/image/image_cache.h"

namespace tellwick::characters {

namespace {

constexpr int kSidePadding = 16;
constexpr int kTopPadding = 8;
// In a card of 72 pixels this leaves 16 above and 16 below the button.
constexpr int kButtonSize = 40;

QColor cardWithAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

// A card or its delete button for screen readers: found again by the
// character's id, so an interface stays valid across new content while the
// character stays.
class CardPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  // The id is kept instead of an index, because an index may point at another character after
  // setCards.
  CardPartAccessible(CharacterCardList* list, std::string id, bool deleteButton)
      : list_(list), id_(std::move(id)), deleteButton_(deleteButton) {}

  // Turns false when the list is destroyed or the character leaves cards_, and true again if the
  // same id comes back.
  bool isValid() const override { return list_ && place() >= 0; }
  // A card has no QObject behind it, so Qt can't find this interface through an object;
  // CardListAccessible registers it and keeps its id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  // Screen readers expect global coordinates, while the list's rectangles are relative to the
  // viewport. A card scrolled out of view still gives its rectangle, which then lies outside the
  // viewport.
  QRect rect() const override {
    const int p = place();
    if (p < 0) return {};
    const QRect r = deleteButton_ ? list_->deleteButtonRect(p) : list_->cardRect(p);
    return QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override { return deleteButton_ ? 0 : 1; }
  // Comparing pointers works because part() hands out the same registered interface for the same
  // key.
  int indexOfChild(const QAccessibleInterface* c) const override { return c && c == child(0) ? 0 : -1; }
  // A delete button has no child, so child(0) is null and the answer is null too. On a card, null
  // means the point is on the card but not on its button.
  QAccessibleInterface* childAt(int x, int y) const override {
    QAccessibleInterface* button = child(0);
    return button && button->rect().contains(x, y) ? button : nullptr;
  }
  // An unnamed character still needs something to be read aloud, so the name falls back to a fixed
  // text. The button for "Ann" reads "Delete Ann", which tells the buttons of different cards
  // apart.
  QString text(QAccessible::Text t) const override {
    const int p = place();
    if (p < 0) return {};
    const CharacterCard& card = list_->cards()[static_cast<std::size_t>(p)];
    const QString name = card.name.isEmpty() ? QStringLiteral("Unnamed character") : card.name;
    if (t == QAccessible::Name) return deleteButton_ ? QStringLiteral("Delete ") + name : name;
    if (t == QAccessible::Description) return deleteButton_ ? QString() : card.subtitle;
    return {};
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State s;
    const int p = place();
    // A screen reader may still hold this interface after its character is gone, so it is told so
    // here.
    if (p < 0) {
      s.invalid = true;
      return s;
    }
    s.focusable = true;
    // Keyboard focus belongs to the list as a whole, so the focused card is the current one while
    // the list has focus. The delete button never reports focus.
    if (!deleteButton_) s.focused = list_->hasFocus() && list_->currentIndex() == p;
    return s;
  }
  // The cast matters: with two base classes, the action part lies at a different address from the
  // object's first base.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  // Takes the same way as a click: the list emits its signal and the receiver decides what
  // happens. An unknown action or a character that is gone does nothing.
  void doAction(const QString& name) override {
    const int p = place();
    if (name != pressAction() || p < 0) return;
    if (deleteButton_) {
      list_->requestDelete(p);
    } else {
      list_->open(p);
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Searches again on each call, so the answer follows the present order of the cards; -1 when the
  // list or the character is gone.
  int place() const { return list_ ? list_->indexOf(id_) : -1; }

  // Becomes null when the list is destroyed, which the methods check before they use it.
  QPointer<CharacterCardList> list_;
  std::string id_;
  bool deleteButton_;
};

// The list: "Characters", whose children are the cards.
class CardListAccessible : public QAccessibleWidget {
 public:
  explicit CardListAccessible(CharacterCardList* list) : QAccessibleWidget(list, QAccessible::List) {}
  // The parts are registered without a QObject, so nothing else removes them when the list goes;
  // they are deleted here by their ids.
  ~CardListAccessible() override {
    for (const auto& [key, interfaceId] : known_) QAccessible::deleteAccessibleInterface(interfaceId);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QStringLiteral("Characters");
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return static_cast<int>(list()->cards().size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return part(list()->cards()[static_cast<std::size_t>(index)].id, false);
  }
  // Goes through child(), so interfaces are made for the cards up to the match if they did not
  // exist yet.
  int indexOfChild(const QAccessibleInterface* c) const override {
    for (int i = 0; i < childCount(); ++i) {
      if (child(i) == c) return i;
    }
    return -1;
  }
  // The point comes in global coordinates. A hit gives the card, whose own childAt then finds the
  // delete button.
  QAccessibleInterface* childAt(int x, int y) const override {
    const int index = list()->cardAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index >= 0 ? child(index) : nullptr;
  }
  // Makes the interface for a card or its button on first request and returns the same one
  // afterwards. The prefix keeps the two apart: id "7" is stored as "c:7" for the card and "d:7"
  // for its button.
  QAccessibleInterface* part(const std::string& id, bool deleteButton) const {
    const std::string key = (deleteButton ? "d:" : "c:") + id;
    auto found = known_.find(key);
    if (found != known_.end()) {
      // The id may no longer lead to an interface; then a new one is made below and replaces the
      // entry.
      if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second)) return known;
    }
    auto* made = new CardPartAccessible(list(), id, deleteButton);
    // Registering hands the interface to Qt's accessibility cache, which owns it from here on;
    // this map holds just the id.
    known_[key] = QAccessible::registerAccessibleInterface(made);
    return made;
  }

 private:
  CharacterCardList* list() const { return static_cast<CharacterCardList*>(widget()); }
  // Mutable because Qt asks for children through const methods, and those fill the map on demand.
  mutable std::map<std::string, QAccessible::Id> known_;
};

// Defined after CardListAccessible because it calls part(). A button's parent is its card, and a
// card's parent is the list.
QAccessibleInterface* CardPartAccessible::parent() const {
  if (!list_) return nullptr;
  auto* listInterface = dynamic_cast<CardListAccessible*>(QAccessible::queryAccessibleInterface(list_));
  if (!listInterface) return nullptr;
  return deleteButton_ ? listInterface->part(id_, false) : listInterface;
}

// Only a card has a child, its delete button at index 0, and only while its character is in the
// list.
QAccessibleInterface* CardPartAccessible::child(int index) const {
  if (deleteButton_ || index != 0 || place() < 0) return nullptr;
  auto* listInterface = dynamic_cast<CardListAccessible*>(QAccessible::queryAccessibleInterface(list_));
  return listInterface ? listInterface->part(id_, true) : nullptr;
}

// Qt offers the factory class names for any object that needs an interface; null for other classes
// lets it try elsewhere. The name must match the full namespace and class name, or the list falls
// back to a plain widget interface.
QAccessibleInterface* cardListAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("tellwick::characters::CharacterCardList") && object && object->isWidgetType()) {
    return new CardListAccessible(static_cast<CharacterCardList*>(object));
  }
  return nullptr;
}

}  // namespace

// Flattens the record into ready strings, so painting needs no conversion from the stored text.
// With the role label "Mentor" and the occupation "Smith" the subtitle becomes "Mentor • Smith";
// without an occupation it is the label alone.
CharacterCard CharacterCard::of(const CharacterEntity& character) {
  CharacterCard card;
  card.id = character.id;
  QString name = QString::fromStdString(character.name);
  name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  card.name = name;
  // Taken from the name after its line breaks were replaced, the same text the card shows.
  card.initial = characterInitial(name);
  card.role = character.role;
  card.subtitle = QString::fromStdString(characterRoleLabel(character.role));
  if (character.occupation) card.subtitle += QStringLiteral(" • ") + QString::fromStdString(*character.occupation);
  card.subtitle.replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (character.avatarPath) card.avatarPath = QString::fromStdString(*character.avatarPath);
  return card;
}

CharacterCardList::CharacterCardList(const ThemeData& theme, std::shared_ptr<AvatarImages> images, QWidget* parent)
    : QAbstractScrollArea(parent), theme_(theme), images_(std::move(images)) {
  // The static runs its lambda at the first construction, so further lists do not install the
  // factory again.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(cardListAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  setObjectName(QStringLiteral("characterCardList"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events come only while a button is held down, and hovering would show
  // nothing.
  viewport()->setMouseTracking(true);
  // One scroll step is half a card, 36 pixels.
  verticalScrollBar()->setSingleStep(kCardHeight / 2);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Window, theme_.colorScheme.surface);
  viewport()->setPalette(pal);
  viewport()->setAutoFillBackground(true);
  // When a cached image changes, the circle made from it is dropped first; the repaint then asks
  // for it again and gets one from the new image.
  connect(&images_->cache(), &ImageCache::imageChanged, this, [this](const QString& url) {
    images_->forget(url);
    viewport()->update();
  });
}

CharacterCardList::~CharacterCardList() = default;

// The background comes from the viewport's palette and must be set again here; the card colors are
// read from theme_ at the next paint.
void CharacterCardList::setTheme(const ThemeData& theme) {
  theme_ = theme;
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Window, theme_.colorScheme.surface);
  viewport()->setPalette(pal);
  viewport()->update();
}

// Remembers the current card by id before the old cards are replaced, since its index may shift.
// If card 2 moves to place 5, current_ becomes 5; if it is gone, it becomes -1.
void CharacterCardList::setCards(std::vector<CharacterCard> cards) {
  const std::string current = current_ >= 0 && current_ < static_cast<int>(cards_.size())
                                  ? cards_[static_cast<std::size_t>(current_)].id
                                  : std::string();
  cards_ = std::move(cards);
  current_ = current.empty() ? -1 : indexOf(current);
  hover_ = -1;
  // A press begun on the old cards must not open whatever lies there now. With -1 the coming
  // release matches no card and does nothing.
  pressed_ = -1;
  updateScrollRange();
  viewport()->update();
}

int CharacterCardList::indexOf(const std::string& id) const {
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    if (cards_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// Distance from the top of the content, before scrolling: index 2 gives 8 + 2 * 80 = 168. Also
// valid one past the last card, which updateScrollRange uses.
int CharacterCardList::contentTop(int index) const { return kTopPadding + index * (kCardHeight + kCardGap); }

// Does not check the index. With a scroll value of 100, card 2 has its top at 168 - 100 = 68; a
// card above the view has a negative top.
QRect CharacterCardList::cardRect(int index) const {
  return QRect(kSidePadding, contentTop(index) - verticalScrollBar()->value(),
               qMax(0, viewport()->width() - 2 * kSidePadding), kCardHeight);
}

QRect CharacterCardList::deleteButtonRect(int index) const {
  const QRect card = cardRect(index);
  return QRect(card.right() - 8 - kButtonSize, card.top() + (kCardHeight - kButtonSize) / 2, kButtonSize,
               kButtonSize);
}

// The reverse of cardRect. With no scroll, a y of 90 becomes 82, which is card 1, 2 pixels below
// its top. A y of 82 becomes 74, past the 72 pixels of card 0 and so in the gap, which gives -1.
int CharacterCardList::cardAt(const QPoint& pos) const {
  const int y = pos.y() + verticalScrollBar()->value() - kTopPadding;
  if (y < 0 || pos.x() < kSidePadding || pos.x() > viewport()->width() - kSidePadding) return -1;
  const int index = y / (kCardHeight + kCardGap);
  if (index >= static_cast<int>(cards_.size()) || y % (kCardHeight + kCardGap) >= kCardHeight) return -1;
  return index;
}

// Asks for the circle with the same path, diameter and pixel ratio as paintEvent, so the answer
// fits what a paint would draw.
bool CharacterCardList::showsAvatarImage(int index) {
  if (index < 0 || index >= static_cast<int>(cards_.size())) return false;
  return !images_->circle(cards_[static_cast<std::size_t>(index)].avatarPath, kAvatarDiameter,
                          viewport()->devicePixelRatioF())
              .isNull();
}

// The range check lets callers pass current_ as it is, even when it is -1.
void CharacterCardList::open(int index) {
  if (index < 0 || index >= static_cast<int>(cards_.size())) return;
  emit openRequested(QString::fromStdString(cards_[static_cast<std::size_t>(index)].id));
}

void CharacterCardList::requestDelete(int index) {
  if (index < 0 || index >= static_cast<int>(cards_.size())) return;
  emit deleteRequested(QString::fromStdString(cards_[static_cast<std::size_t>(index)].id));
}

void CharacterCardList::updateScrollRange() {
  // Three cards give contentTop(3) = 248, and 248 - 8 + 8 + 72 = 320. In a viewport 300 pixels
  // high the list then scrolls by at most 20.
  const int total = cards_.empty() ? 0 : contentTop(static_cast<int>(cards_.size())) - kCardGap + kTopPadding + 72;
  verticalScrollBar()->setPageStep(viewport()->height());
  // The space below the last card keeps it clear of the floating button.
  verticalScrollBar()->setRange(0, qMax(0, total - viewport()->height()));
}

// Clamps the index, so Down on the last card and Up on the first stay where they are. It scrolls
// just far enough to show the card, and not at all when the card is in view.
void CharacterCardList::setCurrent(int index) {
  if (cards_.empty()) return;
  current_ = qBound(0, index, static_cast<int>(cards_.size()) - 1);
  const QRect r = cardRect(current_);
  if (r.top() < 0) {
    verticalScrollBar()->setValue(contentTop(current_) - kTopPadding);
  } else if (r.bottom() > viewport()->height()) {
    // Card 5 starts at 408; in a viewport of 300 the value becomes 408 + 72 - 300 + 8 = 188, which
    // leaves 8 pixels below the card.
    verticalScrollBar()->setValue(contentTop(current_) + kCardHeight - viewport()->height() + kTopPadding);
  }
  viewport()->update();
  // The list widget keeps the real focus while the current card changes, so screen readers must be
  // told. The child number is the card index, as in CardListAccessible::child.
  if (QAccessible::isActive()) {
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(current_);
    QAccessible::updateAccessibility(&focus);
  }
}

void CharacterCardList::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& s = theme_.colorScheme;
  const int count = static_cast<int>(cards_.size());
  const int scroll = verticalScrollBar()->value();
  const QRect exposed = event->rect();
  // The first card that can touch the exposed area: at scroll 200 with the top exposed, (200 - 8)
  // / 80 = 2. The loop stops at the first card below that area, so the cost does not grow with the
  // length of the list.
  const int first = qMax(0, (exposed.top() + scroll - kTopPadding) / (kCardHeight + kCardGap));
  const QFont titleFont = toFont(theme_.textTheme.titleMedium);
  const QFont subtitleFont = toFont(theme_.textTheme.bodyMedium);
  const QFontMetrics titleMetrics(titleFont);
  const QFontMetrics subtitleMetrics(subtitleFont);
  const qreal dpr = viewport()->devicePixelRatioF();
  int painted = 0;
  for (int i = first; i < count; ++i) {
    const QRect card = cardRect(i);
    if (card.top() > exposed.bottom()) break;
    ++painted;
    const CharacterCard& c = cards_[static_cast<std::size_t>(i)];
    QPainterPath shape;
    // The half pixel inset puts the one pixel outline on whole pixels; without it antialiasing
    // would blur it over two.
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.setPen(QPen(s.outlineVariant, 1));
    painter.setBrush(s.surfaceContainerLow);
    painter.drawPath(shape);
    // Over the delete button the card is not tinted, because the button gets its own circle below.
    if (i == hover_ && !hoverDelete_) painter.fillPath(shape, cardWithAlpha(s.onSurface, 0.06));
    if (i == current_ && hasFocus()) {
      painter.setPen(QPen(s.primary, 2));
      painter.setBrush(Qt::NoBrush);
      // One pixel inset keeps the two pixel ring inside the card's rectangle.
      painter.drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 12, 12);
    }

    const QRectF avatar(card.left() + 16, card.top() + (kCardHeight - kAvatarDiameter) / 2.0, kAvatarDiameter,
                        kAvatarDiameter);
    paintCharacterAvatar(painter, avatar, c.role, c.initial, images_->circle(c.avatarPath, kAvatarDiameter, dpr));

    const QRect button = deleteButtonRect(i);
    const int textLeft = static_cast<int>(avatar.right()) + 16;
    // In a narrow list the button may reach the text; the width then stops at 0 instead of turning
    // negative.
    const int textWidth = qMax(0, button.left() - 8 - textLeft);
    // Centers both lines as one block: with heights of 20 and 16 and the gap of 2, the title
    // starts (72 - 38) / 2 = 17 below the card's top.
    const int titleTop = card.top() + (kCardHeight - titleMetrics.height() - subtitleMetrics.height() - 2) / 2;
    painter.setFont(titleFont);
    painter.setPen(s.onSurface);
    painter.drawText(QRect(textLeft, titleTop, textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     titleMetrics.elidedText(c.name, Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont);
    painter.setPen(s.onSurfaceVariant);
    painter.drawText(QRect(textLeft, titleTop + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     subtitleMetrics.elidedText(c.subtitle, Qt::ElideRight, textWidth));

    if (i == hover_ && hoverDelete_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(cardWithAlpha(s.onSurface, 0.08));
      painter.drawEllipse(QRectF(button));
    }
    painter.setPen(s.onSurfaceVariant);
    fonts::paintIcon(painter, QRectF(button).adjusted(8, 8, -8, -8), QStringLiteral("delete"), true);
  }
  lastPainted_ = painted;
  // The local counter has the same name as the signal and hides it, so the signal is reached
  // through this.
  emit this->painted();
}

void CharacterCardList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollRange();
}

// Only notes the card and whether its button was hit; the release decides. The pressed card also
// becomes the current one, so the keys go on from there.
void CharacterCardList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  pressed_ = cardAt(pos);
  pressedDelete_ = pressed_ >= 0 && deleteButtonRect(pressed_).contains(pos);
  if (pressed_ >= 0) {
    current_ = pressed_;
    viewport()->update();
  }
}

void CharacterCardList::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  const QPoint pos = event->position().toPoint();
  const int index = cardAt(pos);
  const bool onDelete = index >= 0 && deleteButtonRect(index).contains(pos);
  // The press is cleared before any return, so it can't pair with a later release.
  const int pressed = std::exchange(pressed_, -1);
  // The release must land on the same card and the same part as the press. Sliding from the card
  // to its delete button, or off the card, cancels the click.
  if (index < 0 || index != pressed || onDelete != pressedDelete_) return;
  if (onDelete) {
    requestDelete(index);
  } else {
    open(index);
  }
}

void CharacterCardList::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int index = cardAt(pos);
  const bool onDelete = index >= 0 && deleteButtonRect(index).contains(pos);
  // Repaints only when the card or the part under the mouse changes, not on each move.
  if (index != hover_ || onDelete != hoverDelete_) {
    hover_ = index;
    hoverDelete_ = onDelete;
    viewport()->setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
  }
  QAbstractScrollArea::mouseMoveEvent(event);
}

void CharacterCardList::leaveEvent(QEvent* event) {
  // hoverDelete_ may keep its value, because painting reads it only for the hovered card.
  hover_ = -1;
  viewport()->update();
  QAbstractScrollArea::leaveEvent(event);
}

// With no current card, both Up and Down go to the first one. In an empty list End passes -1, and
// setCurrent returns before it uses the index.
void CharacterCardList::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down: setCurrent(current_ < 0 ? 0 : current_ + 1); return;
    case Qt::Key_Up: setCurrent(current_ < 0 ? 0 : current_ - 1); return;
    case Qt::Key_Home: setCurrent(0); return;
    case Qt::Key_End: setCurrent(static_cast<int>(cards_.size()) - 1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: open(current_); return;
    case Qt::Key_Delete: requestDelete(current_); return;
    default: QAbstractScrollArea::keyPressEvent(event);
  }
}

// The delete button is painted and has no widget to carry a tooltip, so it is shown from here.
// Passing the button's rectangle makes the tooltip go away once the mouse leaves it.
bool CharacterCardList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = cardAt(help->pos());
    if (index >= 0 && deleteButtonRect(index).contains(help->pos())) {
      QToolTip::showText(help->globalPos(), QStringLiteral("Delete"), viewport(), deleteButtonRect(index));
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace tellwick::characters
