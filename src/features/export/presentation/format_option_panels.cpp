/*
 * Builds the option panels of the export page: format chips, layout cards, the formatting,
 * content, Markdown and screenplay settings, and the card of a saved preset. The settings panels
 * share one cycle. A control's change makes a copy of settings_ with one field replaced and hands
 * it to onChanged_, without storing it. The owner must answer with setSettings, which replaces
 * settings_ and brings the controls in line; without that, the next edit would start from the old
 * values and lose the previous one. The two selectors work alike through onSelected and setFormat
 * or setPresetId.
 */
#include "features/export/presentation/format_option_panels.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

#include "core/theme/current_theme.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/synced_line_edit.h"
#include "features/export/domain/usecases/compile/compile_run.h"

namespace tellwick::exporting {

namespace {

// The order matters twice: setFormat pairs this table with chips_ by index, and chip() uses the
// enum value itself as the index. A new format therefore has to be added at the position of its
// enum value, with no gaps.
constexpr ExportFormat kPanelFormats[] = {ExportFormat::pdf,       ExportFormat::epub,     ExportFormat::docx,
                                          ExportFormat::markdown,  ExportFormat::plainText, ExportFormat::fountain,
                                          ExportFormat::fdx,       ExportFormat::rtf};

// Spacing is zero so that the addSpacing calls of the panels give the exact gaps, and the top
// alignment keeps rows from spreading over a taller panel. An empty heading adds neither label nor
// gap, which lets LayoutPresetSelector place its own heading with a subtitle closer below.
QVBoxLayout* panelColumn(QWidget* panel, const QString& heading) {
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->setAlignment(Qt::AlignTop);
  if (!heading.isEmpty()) {
    column->addWidget(panelHeading(heading, panel));
    column->addSpacing(12);
  }
  return column;
}

// Inches with at least one decimal: 8.5, 11.0, 8.27.
QString panelInches(double value) {
  // Starts from two decimals and drops zeros until one decimal is left: 8.5 gives "8.50", then
  // "8.5"; 11 gives "11.00", then "11.0", where the ".0" test stops the loop. QString::number
  // writes a point in any locale, which that test relies on.
  QString text = QString::number(value, 'f', 2);
  while (text.endsWith('0') && !text.endsWith(".0")) text.chop(1);
  return text;
}

// Takes over the child, which may come without a parent, and returns the box around it. Callers
// show and hide the box, so that the indent goes away together with the child.
QWidget* panelIndented(QWidget* child, int left, int right, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(left, 0, right, 0);
  row->setSpacing(8);
  child->setParent(box);
  row->addWidget(child);
  return box;
}

}  // namespace

QString exportFormatIcon(ExportFormat format) {
  switch (format) {
    case ExportFormat::pdf: return "picture_as_pdf";
    case ExportFormat::epub: return "book";
    case ExportFormat::docx: return "description";
    case ExportFormat::markdown: return "code";
    case ExportFormat::plainText: return "text_snippet";
    case ExportFormat::fountain: return "movie";
    case ExportFormat::fdx: return "movie_creation";
    case ExportFormat::rtf: return "text_fields";
  }
  return "description";
}

QString writingLayoutTypeIcon(WritingLayoutType type) {
  switch (type) {
    case WritingLayoutType::prose: return "menu_book";
    case WritingLayoutType::screenplay: return "movie";
    case WritingLayoutType::stagePlay: return "theater_comedy";
  }
  return "menu_book";
}

// A 12 point Courier on 8.5 by 11 inches reads: Courier 12pt • 8.5×11.0". The size is rounded to
// whole points, halves upward, so 11.5 also reads 12pt.
QString layoutPresetSummary(const WritingLayoutPreset& preset) {
  return preset.fontFamily + ' ' + QString::number(std::lround(preset.fontSize)) + "pt \u2022 " +
         panelInches(preset.pageWidth) + "\u00d7" + panelInches(preset.pageHeight) + '"';
}

QLabel* panelHeading(const QString& text, QWidget* parent) {
  return styledLabel(text, currentAppTheme().textTheme.titleMedium, parent, true);
}

// ---- FormatSelector ----

FormatSelector::FormatSelector(ExportFormat current, std::function<void(ExportFormat)> onSelected, QWidget* parent)
    : QWidget(parent) {
  QVBoxLayout* column = panelColumn(this, "Export Format");
  auto* chips = new QWidget(this);
  auto* flow = new FlowLayout(chips, 8, 8);
  for (ExportFormat format : kPanelFormats) {
    auto* chip = new ChoiceChip(exportFormatLabel(format), exportFormatIcon(format), chips);
    flow->addWidget(chip);
    chips_.push_back(chip);
    // The click only reports the format; the mark moves when the owner calls setFormat. onSelected
    // is called without a check, so it must be set.
    connect(chip, &QAbstractButton::clicked, this, [onSelected, format] { onSelected(format); });
  }
  column->addWidget(chips);
  setFormat(current);
}

// Compares each chip's format with the given one, so the previous mark is cleared in the same
// pass; a format outside the table leaves no chip selected.
void FormatSelector::setFormat(ExportFormat format) {
  for (int i = 0; i < static_cast<int>(chips_.size()); ++i) chips_[i]->setSelected(kPanelFormats[i] == format);
}

// A direct index and not a search: the format's enum value must be its position in kPanelFormats.
ChoiceChip* FormatSelector::chip(ExportFormat format) const { return chips_[static_cast<int>(format)]; }

// ---- LayoutPresetSelector ----

LayoutPresetSelector::LayoutPresetSelector(const QString& currentId, std::function<void(const QString&)> onSelected,
                                           QWidget* parent)
    : QWidget(parent) {
  const ThemeData theme = currentAppTheme();
  QVBoxLayout* column = panelColumn(this, {});
  column->addWidget(panelHeading("Writing Layout", this));
  column->addSpacing(4);
  column->addWidget(styledLabel("Choose the formatting style for your export", theme.textTheme.bodySmall, this,
                                false, 0.6));
  column->addSpacing(12);
  for (const WritingLayoutPreset& preset : builtInLayoutPresets()) {
    auto* card = new SelectableCard(this);
    card->setAccessibleName(preset.name);
    card->rowLayout()->addWidget(formIconLabel(writingLayoutTypeIcon(preset.type), 24, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = styledLabel(preset.name, theme.textTheme.titleSmall, card, true);
    QLabel* description = styledLabel(preset.description, theme.textTheme.bodySmall, card);
    description->setWordWrap(true);
    // Caps a long description at two lines: with a line spacing of 16 pixels the label gets at
    // most 32. The metrics come from the label's own font, so this has to follow the styling.
    description->setMaximumHeight(QFontMetrics(description->font()).lineSpacing() * 2);
    QLabel* summary = styledLabel(layoutPresetSummary(preset), theme.textTheme.labelSmall, card);
    texts->addWidget(name);
    texts->addWidget(description);
    texts->addWidget(summary);
    card->rowLayout()->addLayout(texts, 1);
    QLabel* check = formIconLabel("check_circle", 24, card);
    check->setObjectName("selectedCheck");
    card->rowLayout()->addWidget(check);
    // The handler keeps its own copy of the id, because the preset reference is only good for this
    // turn of the loop.
    const QString id = preset.id;
    connect(card, &SelectableCard::clicked, this, [onSelected, id] { onSelected(id); });
    column->addWidget(card);
    column->addSpacing(8);
    cards_.emplace_back(id, card);
    // The labels are listed in the order of the opacities in setPresetId, and the check mark must
    // stay last, since it is found there with back(). cards_ and texts_ grow together, so one
    // index fits both.
    texts_.push_back({card, {name, description, summary, check}});
  }
  setPresetId(currentId);
}

// Marks the card with this id and recolours the texts of all cards. The same id again returns at
// once and leaves the palettes alone; a new id that no card has leaves every card unselected.
void LayoutPresetSelector::setPresetId(const QString& id) {
  if (shownId_ == id) return;
  shownId_ = id;
  const ColorScheme colors = currentAppTheme().colorScheme;
  for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
    SelectableCard* card = cards_[i].second;
    const bool selected = cards_[i].first == id;
    card->setSelected(selected);
    const QColor ink = selected ? colors.onPrimaryContainer : colors.onSurface;
    // One opacity for each label, in order: name, description, summary, check mark. On a selected
    // card the description is drawn at 0.7 and the summary at 0.5, otherwise at 0.6 and 0.4. A
    // fifth label in texts_ would need a fifth value here.
    const double opacities[] = {1, selected ? 0.7 : 0.6, selected ? 0.5 : 0.4, 1};
    const auto& labels = texts_[i].second;
    for (int k = 0; k < static_cast<int>(labels.size()); ++k) {
      QColor color = ink;
      color.setAlphaF(opacities[k]);
      QPalette pal = labels[k]->palette();
      pal.setColor(QPalette::WindowText, color);
      labels[k]->setPalette(pal);
    }
    // The check mark is hidden rather than removed, so the same label serves whenever the
    // selection comes back to this card.
    labels.back()->setVisible(selected);
  }
}

SelectableCard* LayoutPresetSelector::card(const QString& id) const {
  for (const auto& [cardId, card] : cards_) {
    if (cardId == id) return card;
  }
  return nullptr;
}

// ---- FormattingOptions ----

FormattingOptions::FormattingOptions(const CompileSettings& settings, SettingsAction onChanged, QWidget* parent)
    : QWidget(parent), settings_(settings), onChanged_(std::move(onChanged)) {
  QVBoxLayout* column = panelColumn(this, "Formatting");
  // The numbers are PdfPageSize values: setSettings casts the enum to int to pick the item, and
  // the handler below casts the chosen number back. Both have to agree with the order of the enum.
  pageSize_ = new DropDownField("Page Size", "straighten",
                                {{"LETTER", 0}, {"A4", 1}, {"A5", 2}, {"LEGAL", 3}}, this);
  column->addWidget(pageSize_);
  column->addSpacing(16);
  std::vector<DropDownField::Item> fonts;
  for (const char* family : {"Times New Roman", "Georgia", "Palatino", "Arial", "Helvetica", "Courier New"}) {
    fonts.push_back({family, QString(family)});
  }
  font_ = new DropDownField("Font", "font_download", fonts, this);
  column->addWidget(font_);
  column->addSpacing(16);
  // Only the label is rounded: at 10.5 it reads 11pt, while the handler passes on the slider's
  // value as it comes.
  fontSize_ = new SliderRow("format_size", 8, 24, 16,
                            [](double v) { return QString("Font Size: %1pt").arg(std::lround(v)); }, this);
  column->addWidget(fontSize_);
  lineHeight_ = new SliderRow("format_line_spacing", 1.0, 3.0, 20,
                              [](double v) { return QString("Line Spacing: %1").arg(v, 0, 'f', 1); }, this);
  column->addWidget(lineHeight_);
  column->addSpacing(8);
  themeNote_ = styledLabel({}, currentAppTheme().textTheme.bodySmall, this, false, 0.7);
  themeNote_->setWordWrap(true);
  themeNote_->hide();
  column->addWidget(themeNote_);

  // The handlers build on settings_, never on themed_, so a change of page size under a design
  // theme does not write the theme's font or sizes into the writer's settings.
  connect(pageSize_, &DropDownField::chosen, this, [this](const QVariant& v) {
    onChanged_(settings_.copyWith({.pageSize = static_cast<PdfPageSize>(v.toInt())}));
  });
  connect(font_, &DropDownField::chosen, this,
          [this](const QVariant& v) { onChanged_(settings_.copyWith({.fontFamily = v.toString()})); });
  connect(fontSize_, &SliderRow::valueChanged, this,
          [this](double v) { onChanged_(settings_.copyWith({.fontSize = v})); });
  connect(lineHeight_, &SliderRow::valueChanged, this,
          [this](double v) { onChanged_(settings_.copyWith({.lineHeight = v})); });
  setSettings(settings);
}

// Page size is offered for PDF only, yet its value is set for any format, so it is already right
// when the field appears. The typography goes through showTypography, because a theme may stand in
// front of the settings.
void FormattingOptions::setSettings(const CompileSettings& settings) {
  settings_ = settings;
  pageSize_->setVisible(settings.format == ExportFormat::pdf);
  pageSize_->setCurrentValue(static_cast<int>(settings.pageSize));
  showTypography();
}

// With themed values the typography controls show those, locked, and the note explains why.
// Without them the controls return to settings_, which kept the writer's own choice and any update
// that came in meanwhile.
void FormattingOptions::setThemeTypography(const std::optional<QString>& themeName,
                                           const std::optional<CompileSettings>& themed) {
  themed_ = themed;
  if (themed && themeName) {
    // The two-argument arg fills both places in one pass, so a theme name that itself contains
    // "%2" is shown as it is.
    themeNote_->setText(QString("The design theme \u201C%1\u201D sets the font (%2), its size and the line spacing.")
                            .arg(*themeName, themed->fontFamily));
  }
  themeNote_->setVisible(themed.has_value());
  showTypography();
}

void FormattingOptions::showTypography() {
  // What the compile will use: the theme's values when it sets them.
  const CompileSettings& shown = themed_ ? *themed_ : settings_;
  font_->setCurrentValue(shown.fontFamily);
  fontSize_->setValue(shown.fontSize);
  lineHeight_->setValue(shown.lineHeight);
  // Locked while a theme rules, because an edit here would go into settings_ values that the theme
  // overrides.
  for (QWidget* control : std::initializer_list<QWidget*>{font_, fontSize_, lineHeight_}) {
    control->setEnabled(!themed_);
  }
}

// ---- ContentOptions ----

ContentOptions::ContentOptions(const CompileSettings& settings, SettingsAction onChanged, QWidget* parent)
    : QWidget(parent), settings_(settings), onChanged_(std::move(onChanged)) {
  QVBoxLayout* column = panelColumn(this, "Content");
  using Setter = std::function<CompileSettings(const CompileSettings&, bool)>;
  struct RowSpec {
    const char* title;
    const char* subtitle;
    const char* icon;
    Setter set;
  };
  // The position in this table becomes the index in rows_, and refresh relies on it twice: its
  // values array follows the same order, and it hides rows 2, 5 and 6 by number. A row inserted in
  // the middle shifts all of these. The titles serve as keys too, for row() and for the marker
  // field below.
  const RowSpec specs[] = {
      {"Include Title Page", "", "title", [](auto& s, bool v) { return s.copyWith({.includeTitlePage = v}); }},
      {"Include Table of Contents", "", "list",
       [](auto& s, bool v) { return s.copyWith({.includeTableOfContents = v}); }},
      {"Include Page Numbers", "", "numbers", [](auto& s, bool v) { return s.copyWith({.includePageNumbers = v}); }},
      {"Chapter Page Breaks", "", "insert_page_break",
       [](auto& s, bool v) { return s.copyWith({.chapterPageBreaks = v}); }},
      {"Scene Break Markers", "", "horizontal_rule", [](auto& s, bool v) { return s.copyWith({.sceneBreaks = v}); }},
      {"Revision Marks", "Show asterisk (*) in the right margin for revised paragraphs", "rate_review",
       [](auto& s, bool v) { return s.copyWith({.showRevisionMarks = v}); }},
      {"Italics as Underline", "The manuscript habit; e-book and web converters drop underline", "format_underlined",
       [](auto& s, bool v) { return s.copyWith({.italicsAsUnderline = v}); }},
  };
  for (const RowSpec& spec : specs) {
    auto* row = new SwitchRow(spec.title, spec.subtitle, spec.icon, false, this);
    // specs ends with the constructor, so the handler takes a copy of the setter. settings_ is
    // read through this when the switch is toggled, which gives the newest settings and not those
    // of construction.
    const Setter set = spec.set;
    connect(row, &SwitchRow::toggled, this, [this, set](bool v) { onChanged_(set(settings_, v)); });
    rows_.push_back(row);
    column->addWidget(row);
    // Puts the marker field directly under its switch. The title must match the table's text
    // exactly: the code after the loop uses sceneBreakField_, which is made only here.
    if (QString(spec.title) == "Scene Break Markers") {
      sceneBreakField_ = new DenseTextField("Scene Break Marker", {}, "* * *");
      sceneBreakRow_ = panelIndented(sceneBreakField_, 56, 0, this);
      // This margin belongs to the box and adds to the one inside its layout: 8 pixels on top from
      // here, 56 on the left from panelIndented.
      sceneBreakRow_->setContentsMargins(0, 8, 0, 0);
      column->addWidget(sceneBreakRow_);
    }
  }
  auto* pass = new QWidget;
  auto* passLayout = new QHBoxLayout(pass);
  passLayout->setContentsMargins(0, 0, 0, 0);
  passLayout->setSpacing(8);
  passText_ = styledLabel({}, currentAppTheme().textTheme.bodySmall, pass);
  passLayout->addWidget(passText_);
  std::vector<DropDownField::Item> passes;
  // Each item carries the pass number itself, so "Pass 3" stores 3 as currentRevisionIndex, with
  // no shift to a zero-based index.
  for (int n = 1; n <= 10; ++n) passes.push_back({QString("Pass %1").arg(n), n});
  pass_ = new DropDownField({}, {}, passes, pass, false);
  pass_->comboBox()->setAccessibleName(QStringLiteral("Revision pass"));
  passLayout->addWidget(pass_);
  passLayout->addStretch(1);
  passRow_ = panelIndented(pass, 56, 16, this);
  column->addWidget(passRow_);

  // textEdited fires for typing only, not for text set by code, so an update from setSettings does
  // not come back as a change of the writer's.
  sceneBreakSync_ = std::make_unique<SyncedLineEdit>(sceneBreakField_->lineEdit(), settings.sceneBreakMarker);
  connect(sceneBreakField_->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { onChanged_(settings_.copyWith({.sceneBreakMarker = text})); });
  connect(pass_, &DropDownField::chosen, this,
          [this](const QVariant& v) { onChanged_(settings_.copyWith({.currentRevisionIndex = v.toInt()})); });
  // Comes last because it touches the rows, the marker box and the pass box, which must all exist
  // by now.
  refresh();
}

// Defined here and not in the header, because destroying the held SyncedLineEdit needs its full
// type, which this file includes.
ContentOptions::~ContentOptions() = default;

// settings_ has to be replaced before refresh, which takes its values from there and not from an
// argument.
void ContentOptions::setSettings(const CompileSettings& settings) {
  settings_ = settings;
  sceneBreakSync_->update(settings.sceneBreakMarker);
  refresh();
}

void ContentOptions::refresh() {
  const CompileSettings& s = settings_;
  const bool pdf = s.format == ExportFormat::pdf;
  // Same order and length as the table of rows in the constructor, since the loop below pairs them
  // by index.
  const bool values[] = {s.includeTitlePage,  s.includeTableOfContents, s.includePageNumbers,
                         s.chapterPageBreaks, s.sceneBreaks,            s.showRevisionMarks,
                         s.italicsAsUnderline};
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) rows_[i]->setChecked(values[i]);
  // Page numbers (2) and revision marks (5) show for PDF only, italics as underline (6) for Word
  // only. Hiding a row leaves its setting untouched, so the choice is there again when the format
  // changes back.
  rows_[2]->setVisible(pdf);
  rows_[5]->setVisible(pdf);
  rows_[6]->setVisible(s.format == ExportFormat::docx);
  sceneBreakRow_->setVisible(s.sceneBreaks);
  // Needs both conditions: showRevisionMarks can stay on while another format hides its switch,
  // and the pass row would then stand alone.
  passRow_->setVisible(pdf && s.showRevisionMarks);
  passText_->setText(QString("Mark revisions from pass %1 onward").arg(s.currentRevisionIndex));
  pass_->setCurrentValue(s.currentRevisionIndex);
}

SwitchRow* ContentOptions::row(const QString& title) const {
  for (SwitchRow* r : rows_) {
    if (r->title() == title) return r;
  }
  return nullptr;
}

// ---- MarkdownExportOptions ----

MarkdownExportOptions::MarkdownExportOptions(const CompileSettings& settings, SettingsAction onChanged,
                                             QWidget* parent)
    : QWidget(parent), settings_(settings), onChanged_(std::move(onChanged)) {
  const ThemeData theme = currentAppTheme();
  QVBoxLayout* column = panelColumn(this, "Markdown Options");
  column->addWidget(styledLabel("Flavor", theme.textTheme.titleSmall, this));
  column->addSpacing(8);
  // The segment's index is the MarkdownFlavor value: 0 is Standard, 1 is Quarto. The segments must
  // keep the order of the enum.
  flavor_ = new SegmentedButton({{"Standard (.md)", "code"}, {"Quarto (.qmd)", "science"}},
                                static_cast<int>(settings.markdownFlavor), this);
  column->addWidget(flavor_);
  column->addSpacing(16);
  frontMatter_ = new SwitchRow("Include YAML Front Matter", {}, "data_object", settings.includeFrontMatter, this);
  column->addWidget(frontMatter_);

  fields_ = new QWidget(this);
  auto* fields = new QVBoxLayout(fields_);
  fields->setContentsMargins(16, 12, 0, 0);
  fields->setSpacing(0);
  fields->addWidget(styledLabel("Front Matter Fields", theme.textTheme.titleSmall, fields_));
  fields->addSpacing(8);
  title_ = new DenseTextField("Title", "title", {}, fields_);
  fields->addWidget(title_);
  fields->addSpacing(12);
  author_ = new DenseTextField("Author", "person", {}, fields_);
  fields->addWidget(author_);
  fields->addSpacing(12);
  // Shown as asked; the settings have no place for a date, so it stores nothing.
  date_ = new DenseTextField("Date", "calendar_today", "e.g., 2026-02-07", fields_);
  fields->addWidget(date_);
  column->addWidget(fields_);

  // A title or author that is not set shows as an empty field. The way back differs: clearing the
  // field hands copyWith an empty string, not an absent value.
  titleSync_ = std::make_unique<SyncedLineEdit>(title_->lineEdit(), settings.customTitle.value_or(QString()));
  authorSync_ = std::make_unique<SyncedLineEdit>(author_->lineEdit(), settings.authorName.value_or(QString()));
  connect(flavor_, &SegmentedButton::selectionChanged, this, [this](int index) {
    onChanged_(settings_.copyWith({.markdownFlavor = static_cast<MarkdownFlavor>(index)}));
  });
  connect(frontMatter_, &SwitchRow::toggled, this,
          [this](bool v) { onChanged_(settings_.copyWith({.includeFrontMatter = v})); });
  connect(title_->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { onChanged_(settings_.copyWith({.customTitle = text})); });
  connect(author_->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { onChanged_(settings_.copyWith({.authorName = text})); });
  // The toggle handler does not touch the fields; after construction they appear or vanish only
  // when the owner answers with setSettings.
  fields_->setVisible(settings.includeFrontMatter);
}

MarkdownExportOptions::~MarkdownExportOptions() = default;

// Brings all stored controls in line with the new settings. The date field is left out, so what
// was typed there stays.
void MarkdownExportOptions::setSettings(const CompileSettings& settings) {
  settings_ = settings;
  flavor_->setSelectedIndex(static_cast<int>(settings.markdownFlavor));
  frontMatter_->setChecked(settings.includeFrontMatter);
  fields_->setVisible(settings.includeFrontMatter);
  titleSync_->update(settings.customTitle.value_or(QString()));
  authorSync_->update(settings.authorName.value_or(QString()));
}

// ---- ScreenplayExportOptions ----

ScreenplayExportOptions::ScreenplayExportOptions(const CompileSettings& settings, SettingsAction onChanged,
                                                 QWidget* parent)
    : QWidget(parent), settings_(settings), onChanged_(std::move(onChanged)) {
  // The switches get their values as they are made, so unlike in FormattingOptions no call of
  // setSettings is needed at the end.
  QVBoxLayout* column = panelColumn(this, "Screenplay Options");
  autoContd_ = new SwitchRow("Auto (CONT'D)", "Append (CONT'D) when a character speaks again after an interruption",
                             "record_voice_over", settings.autoContd, this);
  sceneNumbers_ = new SwitchRow("Include Scene Numbers", "Add sequential numbers to scene headings in export",
                                "format_list_numbered", settings.includeSceneNumbers, this);
  printNotes_ = new SwitchRow("Print notes", "Print the script's notes in PDF, Word and RTF, for a reading copy",
                               "sticky_note_2", settings.printNotes, this);
  column->addWidget(autoContd_);
  column->addWidget(sceneNumbers_);
  column->addWidget(printNotes_);
  connect(autoContd_, &SwitchRow::toggled, this,
          [this](bool v) { onChanged_(settings_.copyWith({.autoContd = v})); });
  connect(sceneNumbers_, &SwitchRow::toggled, this,
          [this](bool v) { onChanged_(settings_.copyWith({.includeSceneNumbers = v})); });
  connect(printNotes_, &SwitchRow::toggled, this,
          [this](bool v) { onChanged_(settings_.copyWith({.printNotes = v})); });
}

// Replaces settings_ as well as the switches: the handlers copy from it, and a stale copy would
// undo changes made in the other panels.
void ScreenplayExportOptions::setSettings(const CompileSettings& settings) {
  settings_ = settings;
  autoContd_->setChecked(settings.autoContd);
  sceneNumbers_->setChecked(settings.includeSceneNumbers);
  printNotes_->setChecked(settings.printNotes);
}

// ---- PresetCard ----

PresetCard::PresetCard(const CompileSettings& preset, bool selected, std::function<void()> onTap,
                       std::function<void()> onDelete, QWidget* parent)
    : SelectableCard(parent) {
  // The ink and the check mark are chosen once from `selected`. Calling setSelected later would
  // not change them, so a card whose selection changes has to be built anew.
  const ThemeData theme = currentAppTheme();
  const ColorScheme& colors = theme.colorScheme;
  setAccessibleName(preset.name);
  rowLayout()->addWidget(formIconLabel(exportFormatIcon(preset.format), 24, this));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* name = styledLabel(preset.name, theme.textTheme.titleSmall, this, true);
  QLabel* label = styledLabel(exportFormatLabel(preset.format), theme.textTheme.bodySmall, this);
  QColor ink = selected ? colors.onPrimaryContainer : colors.onSurface;
  QPalette pal = name->palette();
  pal.setColor(QPalette::WindowText, ink);
  name->setPalette(pal);
  // The alpha is lowered only after the name has taken the full colour, so just the format label
  // is dimmed: 0.7 on a selected card, 0.6 otherwise.
  ink.setAlphaF(selected ? 0.7 : 0.6);
  pal.setColor(QPalette::WindowText, ink);
  label->setPalette(pal);
  texts->addWidget(name);
  texts->addWidget(label);
  rowLayout()->addLayout(texts, 1);
  if (selected) rowLayout()->addWidget(formIconLabel("check_circle", 24, this));
  auto* remove = new IconButton("delete", "Delete preset", this);
  remove->setIconSize(20);
  delete_ = remove;
  rowLayout()->addWidget(remove);
  setSelected(selected);
  // Both callbacks are called without a check and must be set. Delete has its own button, which
  // takes the mouse press itself, so deleting a preset does not also choose it.
  connect(this, &SelectableCard::clicked, this, [onTap] { onTap(); });
  connect(remove, &QAbstractButton::clicked, this, [onDelete] { onDelete(); });
}

}  // namespace tellwick::exporting
