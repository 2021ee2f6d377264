/*
 * Titles, builds and offers the special pages of a book. The picker emits the type of the row that
 * was clicked, and showSpecialPagePicker closes its layer and hands that type to the caller's
 * function. specialPageEvent turns a type into the event that creates the page, taking its title
 * from specialPageTitle. Existing pages are found by comparing their section type with
 * sectionTypeName, the same string the event puts into its metadata, so that string must stay the
 * same on both sides.
 */
#include "features/binder/presentation/binder_book_pages.h"

#include <QLabel>
#include <QVBoxLayout>

#include <set>

#include "core/widgets/modal_layer.h"
#include "features/export/domain/entities/section_type_templates.h"
#include "features/binder/presentation/section_type_picker.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"
#include "platform/text/roman_numerals.h"

namespace tellwick::binder {

// Types not listed, such as part, appendix or glossary, fall to the default and may repeat, so a
// newly added type counts as repeatable until it is listed here.
bool isSingleInstancePage(SectionType type) {
  switch (type) {
    case SectionType::halfTitle:
    case SectionType::titlePage:
    case SectionType::copyrightPage:
    case SectionType::dedication:
    case SectionType::epigraph:
    case SectionType::foreword:
    case SectionType::acknowledgments:
    case SectionType::aboutAuthor:
    case SectionType::colophon:
      return true;
    default:
      return false;
  }
}

bool hasSectionType(const DocumentList& documents, SectionType type) {
  const std::string name = sectionTypeName(type);
  for (const DocumentEntity& d : documents) {
    // An item without a section type holds an empty optional, which never equals a string, so it
    // is passed over.
    if (d.sectionType() == name) return true;
  }
  return false;
}

// The number starts one past the count of items of the type and climbs until the title is free.
// With parts titled "Part I" and "Part III" the count is 2, so "Part III" is tried first, found
// taken, and "Part IV" is returned; the gap is not filled.
std::string specialPageTitle(SectionType type, const DocumentList& documents) {
  const std::string name = sectionTypeName(type);
  std::set<std::string> taken;
  int n = 0;
  for (const DocumentEntity& d : documents) {
    if (d.sectionType() != name) continue;
    ++n;
    taken.insert(d.title);
  }
  const std::string label = sectionTypeLabel(type);
  // The first page of a type gets the bare label, while a first part still enters the loop and
  // becomes "Part I". With one page present the count is 1, so the next is tried with the number
  // 2.
  if (type != SectionType::part && n == 0) return label;
  // No upper bound is needed: the taken titles are finite, so some number is free.
  for (int k = n + 1;; ++k) {
    const std::string candidate =
        type == SectionType::part ? "Part " + toRoman(k).toStdString() : label + " " + std::to_string(k);
    if (!taken.contains(candidate)) return candidate;
  }
}

CreateDocumentEvent specialPageEvent(const std::string& projectId, SectionType type, const DocumentList& documents) {
  CreateDocumentEvent event;
  event.projectId = projectId;
  event.title = specialPageTitle(type, documents);
  if (type == SectionType::part) {
    event.documentType = DocumentType::folder;
    event.isFolder = true;
  } else {
    event.documentType = DocumentType::chapter;
    event.content = exporting::getSectionTypeTemplate(type);
  }
  Json metadata = Json::object();
  metadata["sectionType"] = sectionTypeName(type);
  event.metadata = std::move(metadata);
  return event;
}

SpecialPagePicker::SpecialPagePicker(const ThemeData& theme, QWidget* parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("Add Special Page"));
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(QStringLiteral("Add Special Page"), theme, this));
  auto* list = new QWidget;
  auto* lines = new QVBoxLayout(list);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(0);
  const auto group = [&](const char* header, std::initializer_list<SectionType> types) {
    // rows_ is still empty for the first group, so the rule is drawn between groups and not above
    // the first.
    if (!rows_.empty()) {
      auto* rule = new QFrame(list);
      rule->setFrameShape(QFrame::HLine);
      rule->setFixedHeight(1);
      rule->setStyleSheet(
          QStringLiteral("background: %1; border: none;").arg(projects::schemeOf(theme).outlineVariant.name()));
      lines->addWidget(rule);
    }
    lines->addWidget(sectionTypeGroupHeader(QString::fromLatin1(header), theme, list));
    for (SectionType type : types) {
      auto* row = new SectionTypeChoice(QString::fromStdString(sectionTypeLabel(type)), sectionTypeDescription(type),
                                        false, false, theme, list);
      rows_.emplace_back(row, type);
      lines->addWidget(row);
      // The type is captured by value because the click comes after the loop variable is gone.
      connect(row, &QAbstractButton::clicked, this, [this, type] { emit picked(type); });
    }
  };
  group("FRONT MATTER", {SectionType::halfTitle, SectionType::titlePage, SectionType::copyrightPage,
                         SectionType::dedication, SectionType::epigraph, SectionType::foreword});
  group("BODY", {SectionType::part, SectionType::prologue, SectionType::epilogue, SectionType::interlude});
  group("BACK MATTER", {SectionType::appendix, SectionType::acknowledgments, SectionType::aboutAuthor,
                        SectionType::alsoBy, SectionType::glossary, SectionType::colophon});
  column->addWidget(projects::dialogScrollBody(list, 360, this), 1);
}

QPointer<ModalLayer> showSpecialPagePicker(QWidget* context, const ThemeData& theme,
                                           std::function<void(SectionType)> answer) {
  auto* picker = new SpecialPagePicker(theme);
  auto* layer = new ModalLayer(context, picker, ModalLayer::Placement::center, theme);
  // The layer is the connection's context, so the handler, which holds a plain pointer to it, is
  // disconnected when the layer is destroyed.
  QObject::connect(picker, &SpecialPagePicker::picked, layer, [layer, answer](SectionType type) {
    // A further click on a layer that is already finished must not answer a second time.
    if (layer->isFinished()) return;
    layer->finish();
    if (answer) answer(type);
  });
  return layer;
}

}  // namespace tellwick::binder
