#pragma once

// The hub's cast as one painted list: a card per character (avatar, name,
// role and occupation, a delete button), only the cards in view painted.
// Each card is an element for screen readers with its delete button as a
// child. Up and Down move between cards, Enter opens, Delete asks to delete.

#include <QAbstractScrollArea>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/characters/domain/entities/character_entity.h"

namespace tellwick::characters {

class AvatarImages;

// What one card shows, made once per load.
struct CharacterCard {
  std::string id;
  QString name;      // one line: line breaks become spaces
  QString subtitle;  // the role label, or "<role> • <occupation>"
  QString initial;
  QString avatarPath;
  CharacterRole role = CharacterRole::supporting;

  static CharacterCard of(const CharacterEntity& character);
};

class CharacterCardList : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kCardHeight = 72;
  static constexpr int kCardGap = 8;
  static constexpr int kAvatarDiameter = 40;

  CharacterCardList(const ThemeData& theme, std::shared_ptr<AvatarImages> images, QWidget* parent = nullptr);
  ~CharacterCardList() override;

  // Keeps the scroll position and the current card when it stays.
  void setCards(std::vector<CharacterCard> cards);
  const std::vector<CharacterCard>& cards() const { return cards_; }
  int indexOf(const std::string& id) const;
  QRect cardRect(int index) const;          // in viewport coordinates
  QRect deleteButtonRect(int index) const;  // in viewport coordinates
  int cardAt(const QPoint& viewportPos) const;
  int currentIndex() const { return current_; }
  // The avatar of the card shows its image (not the initial).
  bool showsAvatarImage(int index);
  // Cards painted by the last paint (for the benchmark and tests).
  int lastPaintedCards() const { return lastPainted_; }

  // A switched look; the cards and the scroll stay.
  void setTheme(const ThemeData& theme);

  void open(int index);
  void requestDelete(int index);

 signals:
  void openRequested(const QString& characterId);
  void deleteRequested(const QString& characterId);
  void painted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void updateScrollRange();
  void setCurrent(int index);
  int contentTop(int index) const;

  ThemeData theme_;
  std::shared_ptr<AvatarImages> images_;
  std::vector<CharacterCard> cards_;
  int current_ = -1;
  int hover_ = -1;
  bool hoverDelete_ = false;
  int pressed_ = -1;
  bool pressedDelete_ = false;
  int lastPainted_ = 0;
};

}  // namespace tellwick::characters
