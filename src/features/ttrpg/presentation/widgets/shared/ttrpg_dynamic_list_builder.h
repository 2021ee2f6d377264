#pragma once

// A vertical list of structured rows, each edited by a view its owner
// builds, with an optional number badge, a remove button per row and an add
// button under the rows. It keeps no list: every change is reported as a
// whole new list, and the owner hands the stored list back.

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/json/json.h"

class QAbstractButton;
class QPushButton;
class QVBoxLayout;

namespace tellwick::ttrpg {

class TtrpgDynamicListBuilder : public QWidget {
  Q_OBJECT

 public:
  using RowChanged = std::function<void(const Json& row)>;
  using ItemBuilder = std::function<QWidget*(const Json& row, int index, RowChanged onRowChanged, QWidget* parent)>;

  struct Options {
    ItemBuilder itemBuilder;
    std::function<Json()> createItem;
    std::function<void(const std::vector<Json>&)> onChanged;
    int minItems = 0;
    QString addLabel;
    bool showNumbers = false;
  };
  TtrpgDynamicListBuilder(std::vector<Json> items, Options options, QWidget* parent = nullptr);

  // Draws the rows anew unless they are the rows already shown, so a row's
  // editor keeps its focus while the writer types in it.
  void setItems(const std::vector<Json>& items);
  QPushButton* addButton() const { return add_; }
  QList<QAbstractButton*> removeButtons() const;
  QStringList badgeTexts() const;
  int rowCount() const { return static_cast<int>(shown_.size()); }

 private:
  void rebuild();

  std::vector<Json> shown_;
  Options options_;
  QWidget* rows_;
  QVBoxLayout* rowsLayout_;
  QPushButton* add_;
};

}  // namespace tellwick::ttrpg
