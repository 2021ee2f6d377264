#pragma once

// Book pages: the front matter, body divisions and back matter of a book,
// added from the binder's add menu as items marked with their section type,
// numbered when the same kind exists, and started with the type's template.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/binder/bloc/binder_event.h"
#include "features/binder/domain/document_tree_node.h"
#include "features/documents/domain/section_type.h"

namespace tellwick {
class ModalLayer;
}

namespace tellwick::binder {

class SectionTypeChoice;

// Pages a book has once; adding a second one asks first.
bool isSingleInstancePage(SectionType type);
// Whether some item already carries the type.
bool hasSectionType(const DocumentList& documents, SectionType type);
// "Part " and the first Roman number whose title is not taken; for other
// types the label, then the label and a number counted on from the items of
// that type.
std::string specialPageTitle(SectionType type, const DocumentList& documents);
// The item to create: parts as empty folders, every other page as a chapter
// with the type's starter content; no parent, so the binder places it.
CreateDocumentEvent specialPageEvent(const std::string& projectId, SectionType type, const DocumentList& documents);

class SpecialPagePicker : public QWidget {
  Q_OBJECT

 public:
  explicit SpecialPagePicker(const ThemeData& theme, QWidget* parent = nullptr);
  // The rows in the order shown, with the type each answers.
  const std::vector<std::pair<SectionTypeChoice*, SectionType>>& rows() const { return rows_; }

 signals:
  void picked(tellwick::binder::SectionType type);

 private:
  std::vector<std::pair<SectionTypeChoice*, SectionType>> rows_;
};

// Answers the chosen type; a dismissal answers nothing.
QPointer<ModalLayer> showSpecialPagePicker(QWidget* context, const ThemeData& theme,
                                           std::function<void(SectionType)> answer);

}  // namespace tellwick::binder
