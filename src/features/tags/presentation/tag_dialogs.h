#pragma once

// The small tag dialogs, each a layer in the window's modal layer over the
// manager: create, rename, choose a colour, confirm a delete. They change
// nothing themselves: each sends its one event to the tags state holder and
// closes. An empty name is refused silently; names are sent exactly as typed.

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/tags/domain/tag_entity.h"

class QLineEdit;
class QPushButton;

namespace tellwick::tags {

class TagColorCircle;
class TagsBloc;

// Paints the layer's rounded card and keeps its buttons from taking Enter.
class TagDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TagDialog(const ThemeData& theme, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  ThemeData theme_;
};

// Eleven circles: no colour first, then the palette.
std::vector<TagColorCircle*> addTagColorCircles(QWidget* parent, QLayout* into, const ThemeData& theme);

class CreateTagDialog : public TagDialog {
  Q_OBJECT

 public:
  CreateTagDialog(std::shared_ptr<TagsBloc> bloc, const ThemeData& theme, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_; }
  const std::vector<TagColorCircle*>& circles() const { return circles_; }
  QPushButton* createButton() const { return create_; }
  void submit();

 private:
  void choose(TagColorCircle* circle);
  std::shared_ptr<TagsBloc> bloc_;
  QLineEdit* name_ = nullptr;
  QPushButton* create_ = nullptr;
  std::vector<TagColorCircle*> circles_;
  std::optional<std::string> chosen_;
};

class RenameTagDialog : public TagDialog {
  Q_OBJECT

 public:
  RenameTagDialog(std::shared_ptr<TagsBloc> bloc, const TagEntity& tag, const ThemeData& theme, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_; }
  QPushButton* renameButton() const { return rename_; }
  void submit();

 private:
  std::shared_ptr<TagsBloc> bloc_;
  std::string tagId_;
  QLineEdit* name_ = nullptr;
  QPushButton* rename_ = nullptr;
};

class ChooseTagColorDialog : public TagDialog {
  Q_OBJECT

 public:
  ChooseTagColorDialog(std::shared_ptr<TagsBloc> bloc, const TagEntity& tag, const ThemeData& theme,
                       QWidget* parent = nullptr);
  const std::vector<TagColorCircle*>& circles() const { return circles_; }

 private:
  std::vector<TagColorCircle*> circles_;
};

class DeleteTagDialog : public TagDialog {
  Q_OBJECT

 public:
  DeleteTagDialog(std::shared_ptr<TagsBloc> bloc, const TagEntity& tag, const ThemeData& theme, QWidget* parent = nullptr);
  QString text() const { return text_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* deleteButton() const { return delete_; }

 private:
  QString text_;
  QPushButton* cancel_ = nullptr;
  QPushButton* delete_ = nullptr;
};

// "Delete "<name>"? It will be removed from all documents."
QString deleteTagQuestion(const QString& name);

// Each shows its dialog over `context`'s window and returns it.
CreateTagDialog* showCreateTagDialog(QWidget* context, std::shared_ptr<TagsBloc> bloc, const ThemeData& theme);
RenameTagDialog* showRenameTagDialog(QWidget* context, std::shared_ptr<TagsBloc> bloc, const TagEntity& tag,
                                     const ThemeData& theme);
ChooseTagColorDialog* showChooseTagColorDialog(QWidget* context, std::shared_ptr<TagsBloc> bloc, const TagEntity& tag,
                                               const ThemeData& theme);
DeleteTagDialog* showDeleteTagDialog(QWidget* context, std::shared_ptr<TagsBloc> bloc, const TagEntity& tag,
                                     const ThemeData& theme);

}  // namespace tellwick::tags
