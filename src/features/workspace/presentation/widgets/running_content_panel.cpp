/*
 * Offers drop-downs for the left header, the right header and the footer, plus a switch for
 * chapter openings. A user's choice goes out through change() with just the one field that was
 * touched, and apply() sets the widgets from a DesignTheme. The panel's own members are widgets
 * only, so the settings live in the theme and not here.
 */
#include "features/workspace/presentation/widgets/running_content_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"

namespace tellwick::workspace {

namespace {

// Both headers share this list. Each item carries its enumerator as an int, which the chosen
// handlers cast back and apply() passes to setCurrentValue().
std::vector<DropDownField::Item> runningItems() {
  return {{QStringLiteral("Book Title"), static_cast<int>(RunningContentType::bookTitle)},
          {QStringLiteral("Chapter Title"), static_cast<int>(RunningContentType::chapterTitle)},
          {QStringLiteral("Author Name"), static_cast<int>(RunningContentType::authorName)},
          {QStringLiteral("None"), static_cast<int>(RunningContentType::none)}};
}

}  // namespace

RunningContentPanel::RunningContentPanel(DesignThemeCubit& cubit, QWidget* parent) : ThemePanelBase(cubit, parent) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  QLabel* title = styledLabel(QStringLiteral("Running Content"), theme.textTheme.titleMedium, this);
  title->setTextFormat(Qt::PlainText);
  column->addWidget(title);

  headerLeft_ = new DropDownField(QStringLiteral("Header Left"), {}, runningItems(), this);
  headerRight_ = new DropDownField(QStringLiteral("Header Right"), {}, runningItems(), this);
  footer_ = new DropDownField(QStringLiteral("Footer"), {},
                              {{QStringLiteral("Page Number"), static_cast<int>(FooterContentType::pageNumber)},
                               {QStringLiteral("None"), static_cast<int>(FooterContentType::none)}},
                              this);
  column->addWidget(headerLeft_);
  column->addWidget(headerRight_);
  column->addWidget(footer_);
  // An invalid value is dropped: toInt() would turn it into 0, and the cast would make that a
  // choice nobody made. The two handlers below keep the same guard.
  connect(headerLeft_, &DropDownField::chosen, this, [this](const QVariant& value) {
    if (value.isValid()) change({.headerLeft = static_cast<RunningContentType>(value.toInt())});
  });
  connect(headerRight_, &DropDownField::chosen, this, [this](const QVariant& value) {
    if (value.isValid()) change({.headerRight = static_cast<RunningContentType>(value.toInt())});
  });
  connect(footer_, &DropDownField::chosen, this, [this](const QVariant& value) {
    if (value.isValid()) change({.footer = static_cast<FooterContentType>(value.toInt())});
  });

  note_ = styledLabel(
      QStringLiteral("Front matter page numbers will use roman numerals (i, ii, iii) when front matter is added."),
      theme.textTheme.bodySmall, this);
  note_->setTextFormat(Qt::PlainText);
  note_->setWordWrap(true);
  QPalette palette = note_->palette();
  palette.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
  note_->setPalette(palette);
  column->addWidget(note_);

  suppress_ = new SwitchRow(QStringLiteral("Suppress on chapter opening"),
                            QStringLiteral("Hide headers and footers on the first page of each chapter"), {}, true, this);
  column->addWidget(suppress_);
  connect(suppress_, &SwitchRow::toggled, this,
          [this](bool checked) { change({.suppressHeaderOnChapterOpening = checked}); });
  // Comes last because apply() uses all five widgets without a null check, so they must exist
  // before the panel starts to take themes.
  follow();
}

void RunningContentPanel::apply(const DesignTheme& theme) {
  headerLeft_->setCurrentValue(static_cast<int>(theme.headerLeft));
  headerRight_->setCurrentValue(static_cast<int>(theme.headerRight));
  footer_->setCurrentValue(static_cast<int>(theme.footer));
  // The note speaks of page numbers, so it is hidden when the footer is set to None.
  note_->setVisible(theme.footer == FooterContentType::pageNumber);
  suppress_->setChecked(theme.suppressHeaderOnChapterOpening);
}

}  // namespace tellwick::workspace
