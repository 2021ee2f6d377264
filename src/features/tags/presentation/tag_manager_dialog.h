#pragma once

// "Manage Tags": the project's tags, one row each with its colour and a menu
// to rename, recolour or delete it, and the way to create one. The list
// follows the tags state holder while the dialog is open.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/tags/bloc/tags_state.h"
#include "features/tags/presentation/tag_dialogs.h"
#include "platform/stream/stream.h"

class QMenu;
class QStackedWidget;
class QVBoxLayout;

namespace tellwick {
class IconButton;
}

namespace tellwick::tags {

class TagsBloc;

// One tag: its colour circle (the neutral one with a label mark when it has
// none), its name on one line, and the menu button.
class TagListTile : public QWidget {
  Q_OBJECT

 public:
  TagListTile(const TagEntity& tag, const ThemeData& theme, QWidget* parent = nullptr);
  const TagEntity& tag() const { return tag_; }
  IconButton* menuButton() const { return menu_; }
  // "Rename", "Change Color", then "Delete" after a divider.
  QMenu* showMenu();

 signals:
  void renameRequested();
  void recolorRequested();
  void deleteRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TagEntity tag_;
  ThemeData theme_;
  IconButton* menu_ = nullptr;
};

class TagManagerDialog : public TagDialog {
  Q_OBJECT

 public:
  TagManagerDialog(std::shared_ptr<TagsBloc> bloc, const ThemeData& theme, QWidget* parent = nullptr);

  // Opens the manager over `context`'s window; it lives until closed.
  static TagManagerDialog* show(QWidget* context, std::shared_ptr<TagsBloc> bloc, const ThemeData& theme);

  bool showsEmptyState() const;
  const std::vector<TagListTile*>& tiles() const { return tiles_; }
  IconButton* createButton() const { return create_; }
  QWidget* emptyCreateButton() const { return emptyCreate_; }

  void openCreateDialog();

 private:
  void render(const TagsState& state);

  std::shared_ptr<TagsBloc> bloc_;
  IconButton* create_ = nullptr;
  QWidget* emptyCreate_ = nullptr;
  QStackedWidget* area_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* listPage_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  std::vector<TagListTile*> tiles_;
  Subscription subscription_;
};

}  // namespace tellwick::tags
