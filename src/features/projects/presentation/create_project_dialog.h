#pragma once

// The dialog in which the user names a new project, picks its format,
// decides on starter content and, by format, a story structure or a game
// system and module type. It creates nothing itself: on confirmation it
// hands one CreateProjectEvent to its sink and closes at once; success and
// failure come back through the projects state holder.

#include <QAbstractButton>
#include <functional>
#include <optional>
#include <string>

#include "features/projects/bloc/projects_event.h"
#include "features/documents/domain/project_type.h"
#include "core/widgets/home_dialog.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QScrollArea;
class QVariantAnimation;

namespace tellwick::projects {

class DoneTextEdit;
struct DocumentFormatTemplate;

// The icon of a format template's icon key: outlined variants, plain for
// "short_text" and "rss_feed", the generic document icon for unknown keys.
struct TemplateIcon {
  QString name;
  bool outlined = true;
  friend bool operator==(const TemplateIcon&, const TemplateIcon&) = default;
};
TemplateIcon templateIconFor(const std::string& key);

// One format card of the dialog's grid.
class TemplateCard : public QAbstractButton {
  Q_OBJECT

 public:
  TemplateCard(const DocumentFormatTemplate& format, int width, const ThemeData& theme, QWidget* parent = nullptr);

  const std::string& templateId() const { return id_; }
  QString name() const { return text(); }
  void setSelected(bool selected);
  bool isSelected() const { return isChecked(); }
  void setCardWidth(int width);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string id_;
  QString description_;
  TemplateIcon icon_;
  ThemeData theme_;
  int width_;
  double selectedness_ = 0;  // 0..1, animated
  QVariantAnimation* animation_ = nullptr;
};

// What the dialog sends, from its choices (the rules of the create event).
struct CreateProjectChoices {
  QString title;
  QString description;
  std::string formatId = "blank";
  ProjectType projectType = ProjectType::general;
  std::optional<std::string> storyTemplateId;
  bool starterContent = true;
  quick_insert::StatBlockSystem gameSystem = quick_insert::StatBlockSystem::qob;
  int moduleTypeIndex = 0;
  std::optional<std::string> seriesId;
};
// None when the trimmed title is empty.
std::optional<CreateProjectEvent> createEventFor(const CreateProjectChoices& choices);

class CreateProjectDialog : public HomeDialog {
  Q_OBJECT

 public:
  using Sink = std::function<void(const CreateProjectEvent&)>;

  CreateProjectDialog(Sink sink, const ThemeData& theme, std::optional<std::string> seriesId = std::nullopt,
                      QWidget* parent = nullptr);
  ~CreateProjectDialog() override;

  // Sends the event and closes; with an empty title shows the error instead.
  void createProject();
  void selectFormat(const std::string& templateId);
  void setStarterContent(bool on);
  const CreateProjectChoices& choices() const { return choices_; }
  bool showsStoryStructure() const;

  QLineEdit* titleField() const { return title_; }
  QLabel* titleHelper() const { return helper_; }
  DoneTextEdit* descriptionField() const { return description_; }
  QAbstractButton* starterSwitch() const { return starter_; }
  QList<TemplateCard*> templateCards() const { return cards_; }
  QComboBox* gameSystemBox() const { return gameSystem_; }
  QComboBox* moduleTypeBox() const { return moduleType_; }
  QComboBox* storyStructureBox() const { return story_; }
  QWidget* gameSystemSection() const { return gameSection_; }
  QWidget* moduleTypeSection() const { return moduleSection_; }
  QWidget* storySection() const { return storySection_; }
  QPushButton* createButton() const { return create_; }
  QPushButton* cancelButton() const { return cancel_; }
  QScrollArea* scrollArea() const { return scroll_; }
  bool isBottomFadeShown() const { return fadeShown_; }

  // As wide as the dialog may be and as high as its whole content; the
  // window's layer keeps it within 80 % of the window height.
  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refreshSections();
  void showTitleError(const std::optional<QString>& error);
  void scrollToBottomAfterLayout();
  void updateFade();
  void layoutCards();

  Sink sink_;
  CreateProjectChoices choices_;
  std::optional<QString> titleError_;
  bool fadeShown_ = false;

  QScrollArea* scroll_ = nullptr;
  QWidget* fade_ = nullptr;
  QLineEdit* title_ = nullptr;
  QLabel* helper_ = nullptr;
  DoneTextEdit* description_ = nullptr;
  QAbstractButton* starter_ = nullptr;
  QWidget* cardGrid_ = nullptr;
  QList<TemplateCard*> cards_;
  QWidget* gameSection_ = nullptr;
  QComboBox* gameSystem_ = nullptr;
  QWidget* moduleSection_ = nullptr;
  QComboBox* moduleType_ = nullptr;
  QLabel* moduleDescription_ = nullptr;
  QWidget* storySection_ = nullptr;
  QComboBox* story_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* create_ = nullptr;
  QPropertyAnimation* scrollAnimation_ = nullptr;
};

// Opens the dialog over the window holding `context`, within the responsive
// dialog widths and at most 80 % of the window's height.
CreateProjectDialog* showCreateProjectDialog(QWidget* context, const ThemeData& theme, CreateProjectDialog::Sink sink,
                                             std::optional<std::string> seriesId = std::nullopt);

}  // namespace tellwick::projects
