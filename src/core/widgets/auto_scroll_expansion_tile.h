#pragma once

// An expandable list entry that scrolls itself into view in the nearest
// scroll area when it is opened, so that an answer opened near the bottom of
// a list is not left below the fold. The first change after the tile is made
// never scrolls (an entry opened at start-up stays where the list put it).

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QPropertyAnimation;

namespace tellwick {

struct ExpansionTileOptions {
  QString subtitle{};             // empty: none
  QString leadingIcon{};          // icon-font name; empty: none
  QWidget* trailing = nullptr;    // replaces the expand arrow; the tile takes it
  bool initiallyExpanded = false;
  std::optional<QMargins> childPadding{};  // around the child; none: no padding
};

class AutoScrollExpansionTile : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `child`.
  AutoScrollExpansionTile(const QString& title, QWidget* child, ExpansionTileOptions options = {},
                          QWidget* parent = nullptr);

  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);

  // The pressable row with the title; the child sits below it.
  QWidget* header() const;
  // Its labels are named "title" and "subtitle", its icon "leadingIcon".
  QWidget* child() const { return child_; }

 signals:
  void expansionChanged(bool expanded);

 private:
  class Header;
  void scrollIntoView();

  bool expanded_;
  bool firstChange_ = true;
  Header* header_ = nullptr;
  QWidget* body_ = nullptr;
  QPointer<QWidget> child_;
  QPointer<QPropertyAnimation> scroll_;
};

}  // namespace tellwick
