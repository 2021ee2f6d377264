#pragma once

// The "Add Page" dialog of the layout editor: a blank page, the built-in
// page templates and the project's own templates as cards. A custom card's
// menu (right click) exports the template to a file or deletes it.

#include <QAbstractButton>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/page_layout/domain/entities/layout_template.h"

namespace tellwick::page_layout {

// The elements of the chosen template (empty: a blank page) and the page
// size they were laid out on.
struct TemplatePickerResult {
  std::vector<TemplateElementDef> elements;
  double templateWidth = 612;
  double templateHeight = 792;
};

struct TemplatePickerServices {
  // Asks where to save: the dialog's title, the suggested file name, the
  // filter ("json", also the default suffix); the chosen path, or none when
  // cancelled. The dialog asks itself before replacing a file.
  std::function<std::optional<QString>(QWidget* context, const QString& title, const QString& suggestedName,
                                       const QString& extension)>
      chooseSavePath;
  // Deletes a custom template; done hears whether the delete was written.
  std::function<void(const QString& templateId, std::function<void(bool ok)> done)> deleteTemplate;
  std::function<ThemeData()> theme;  // null: the look on screen
};

// "<name>.tellwick-layout-template.json" with the characters no file system
// takes removed and white space runs as one underscore, cut at a whole
// character so that the file name fits 255 bytes; "template" when nothing
// is left.
QString suggestedTemplateFileName(const QString& templateName);

// Writes the template's file to exactly `path` in one step; false when it
// could not be written (nothing is left half-written then).
bool writeTemplateFile(const LayoutTemplate& layoutTemplate, const QString& path);

// The custom template's elements, or none when they cannot be read.
std::optional<std::vector<TemplateElementDef>> parseCustomTemplateElements(const QString& elementsJson);

class TemplatePickerDialog final : public QDialog {
  Q_OBJECT

 public:
  TemplatePickerDialog(std::vector<LayoutTemplate> customTemplates, TemplatePickerServices services,
                       QWidget* parent = nullptr);

  const std::optional<TemplatePickerResult>& result() const { return result_; }
  // The card titles in order, and a card by title.
  QStringList cardTitles() const;
  QAbstractButton* card(const QString& title) const;
  QStringList headings() const;
  // The custom template's menu (what a right click opens) and its actions.
  void showCustomTemplateMenu(const LayoutTemplate& layoutTemplate);
  void exportTemplate(const LayoutTemplate& layoutTemplate);
  void confirmDelete(const LayoutTemplate& layoutTemplate);

 private:
  void choose(TemplatePickerResult result);
  QAbstractButton* addCard(QWidget* parent, const QString& icon, const QString& title, const QString& description);

  std::vector<LayoutTemplate> custom_;
  TemplatePickerServices services_;
  ThemeData look_;
  std::optional<TemplatePickerResult> result_;
  std::vector<QAbstractButton*> cards_;
  QStringList headings_;
};

// Opens the picker over the window of `context`; `done` hears the choice, or
// none when it was closed without one (Cancel, dismissal, after a delete).
TemplatePickerDialog* showTemplatePickerDialog(QWidget* context, std::vector<LayoutTemplate> customTemplates,
                                               TemplatePickerServices services,
                                               std::function<void(std::optional<TemplatePickerResult>)> done);

// The built-in template's icon by its icon name.
QString templateIconFor(const QString& iconName);

}  // namespace tellwick::page_layout
