#pragma once

// Story Structures: the built-in story structures by category, each one's
// beats by act, and applying one to the project or removing it. Wide
// windows show a list beside the preview of the chosen structure; narrower
// ones a grid of cards whose preview opens in a sheet from the bottom.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "core/widgets/modal_layer.h"
#include "platform/stream/stream.h"

class QAbstractButton;
class QLabel;
class QStackedLayout;

namespace tellwick {
class ChoiceChip;
class IconButton;
}  // namespace tellwick

namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::plotting {

struct StoryTemplate;
class BeatPreview;
class PlanningErrorView;
class TemplateBloc;
class TemplateCard;

// The templates a category shows: all for "All", else that category's.
std::vector<const StoryTemplate*> templatesInCategory(const QString& category);
// "All" and the catalogue's categories in order.
QStringList templateCategories();

// The bottom sheet of one structure: a grab bar that drags it between 50 %
// and 95 % of the window's height, the name and the apply or remove button,
// and the beats.
class TemplateDetailSheet : public QWidget {
  Q_OBJECT

 public:
  TemplateDetailSheet(const StoryTemplate& storyTemplate, bool isCurrent, const ThemeData& theme,
                      QWidget* parent = nullptr);

  void attach(ModalLayer* layer) { layer_ = layer; }
  double fraction() const { return fraction_; }
  // Sets the sheet's height as a fraction of the window's, kept within 50 % to 95 %.
  void setFraction(double fraction);
  QWidget* grabBar() const { return grab_; }
  QAbstractButton* actionButton() const { return action_; }
  BeatPreview* preview() const { return preview_; }

  static constexpr double kOpenFraction = 0.9;
  static constexpr double kMinFraction = 0.5;
  static constexpr double kMaxFraction = 0.95;
  static constexpr int kMaxWidth = 640;

 signals:
  void actionChosen();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<ModalLayer> layer_;
  QWidget* grab_ = nullptr;
  QAbstractButton* action_ = nullptr;
  BeatPreview* preview_ = nullptr;
  double fraction_ = kOpenFraction;
  std::optional<double> dragFrom_;
  double dragStartFraction_ = kOpenFraction;
};

struct TemplateSelectorServices {
  std::function<std::shared_ptr<TemplateBloc>()> createTemplateBloc;
  std::function<ThemeData()> theme;
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
};

class TemplateSelectorScreen : public QWidget {
  Q_OBJECT

 public:
  TemplateSelectorScreen(QString projectId, TemplateSelectorServices services, QWidget* parent = nullptr);
  ~TemplateSelectorScreen() override;

  TemplateBloc& bloc() const { return *bloc_; }
  const QString& selectedCategory() const { return category_; }
  const StoryTemplate* selectedTemplate() const { return selected_; }
  bool isWideLayout() const { return wide_; }
  // The cards on show, in order.
  const std::vector<TemplateCard*>& cards() const { return cards_; }
  ChoiceChip* categoryChip(const QString& category) const;
  // The wide layout's preview panel and its button; null otherwise.
  BeatPreview* preview() const { return preview_; }
  QAbstractButton* previewButton() const { return previewButton_; }
  QString previewTitle() const;
  TemplateDetailSheet* openSheet() const { return sheet_; }
  // The middle of the error view, or empty.
  QString errorText() const;

  void chooseCategory(const QString& category);
  void openDetailSheet(const StoryTemplate& storyTemplate);
  // Opens the apply or the remove question for the template.
  void selectTemplate(const StoryTemplate& storyTemplate);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void onState();
  void rebuildBrowser();
  std::optional<std::string> currentTemplateId() const;

  QString projectId_;
  TemplateSelectorServices services_;
  ThemeData theme_;
  std::shared_ptr<TemplateBloc> bloc_;
  Subscription watch_;
  QString category_ = QStringLiteral("All");
  const StoryTemplate* selected_ = nullptr;
  bool wide_ = false;
  bool builtOnce_ = false;
  std::optional<std::string> shownTemplateId_;
  QStackedLayout* stack_ = nullptr;
  QWidget* browserHost_ = nullptr;
  QWidget* browser_ = nullptr;
  QWidget* loading_ = nullptr;
  PlanningErrorView* error_ = nullptr;
  std::vector<std::pair<QString, ChoiceChip*>> chips_;
  std::vector<TemplateCard*> cards_;
  BeatPreview* preview_ = nullptr;
  QAbstractButton* previewButton_ = nullptr;
  QLabel* previewTitle_ = nullptr;
  QPointer<TemplateDetailSheet> sheet_;
  bool shownOnce_ = false;
};

}  // namespace tellwick::plotting
