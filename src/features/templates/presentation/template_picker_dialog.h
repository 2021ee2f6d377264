#pragma once

// "Choose Template": "Blank Document" and every template the writer saved,
// grouped by document type with the chosen type first, newest first, each
// with its delete button. Every opening reads the templates afresh.

#include <QAbstractButton>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/widgets/home_dialog.h"
#include "core/widgets/home_form_dialogs.h"
#include "features/templates/domain/template_entity.h"

class QLabel;
class QStackedLayout;
class QScrollArea;
class QVBoxLayout;

namespace tellwick {
class IconButton;
}


namespace tellwick::templates {

class TemplateRepository;

// "Scene Templates": the heading of one type's saved templates in the picker.
QString templateGroupHeading(const std::string& blockType);

// One entry of the list: a title, a one-line subtitle and, for a template,
// its delete button.
class TemplatePickerEntry : public QAbstractButton {
  Q_OBJECT

 public:
  TemplatePickerEntry(const QString& title, const QString& subtitle, bool deletable, const ThemeData& theme,
                      QWidget* parent = nullptr);
  IconButton* deleteButton() const { return delete_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elideTexts();
  ThemeData theme_;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QString fullSubtitle_;
  IconButton* delete_ = nullptr;
};

class TemplatePickerDialog : public projects::HomeDialog {
  Q_OBJECT

 public:
  enum class Phase { loading, failed, list };

  TemplatePickerDialog(std::shared_ptr<TemplateRepository> repository, std::string blockType, const ThemeData& theme,
                       QWidget* parent = nullptr);

  Phase phase() const { return phase_; }
  const std::vector<TemplateEntity>& templates() const { return templates_; }
  // The entries shown: "Blank Document" first, then each template's.
  std::vector<TemplatePickerEntry*> entries() const { return entries_; }
  QLabel* messageLabel() const { return message_; }
  QPushButton* cancelButton() const { return cancel_; }
  // What the picker closed with: none after "Cancel" or a dismissal.
  std::optional<TemplatePickerResult> result() const { return result_; }
  // The delete question open now, if any.
  projects::ConfirmDialog* deleteQuestion() const { return question_; }

  // Reads the templates; the list shown stays until the new one replaces it.
  void load();
  void chooseBlank();
  void choose(std::size_t index);
  void askToDelete(std::size_t index);

 private:
  void showPhase(Phase phase);
  void rebuildList();
  void deleteTemplate(const TemplateEntity& entry);

  std::shared_ptr<TemplateRepository> repository_;
  std::string blockType_;
  Phase phase_ = Phase::loading;
  std::vector<TemplateEntity> templates_;
  std::vector<TemplatePickerEntry*> entries_;
  QStackedLayout* pages_ = nullptr;
  QScrollArea* listScroll_ = nullptr;
  QWidget* listPage_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPointer<projects::ConfirmDialog> question_;
  std::optional<TemplatePickerResult> result_;
};

// Shows the picker over the window of `context`; `done` gets the result, or
// none after "Cancel" or a dismissal.
QPointer<TemplatePickerDialog> showTemplatePickerDialog(
    QWidget* context, std::shared_ptr<TemplateRepository> repository, const std::string& blockType,
    const ThemeData& theme, std::function<void(std::optional<TemplatePickerResult>)> done);

}  // namespace tellwick::templates
