/*
 * Builds the widgets around the start of an export: a step with saved-preset cards, quick-start
 * chips and an optional packaging card, a banner for one preset, and a dialog that asks for a
 * name. These widgets neither store nor change export settings themselves: clicks leave through
 * callbacks or signals, and the owner pushes state back in with setPresets, setSettings and
 * setPreset. The functions that apply a chip and test its selection work on plain settings values,
 * so the owner and the step share one rule. Colours are read from the current theme in the
 * constructors, so a widget keeps the look it was built with.
 */
#include "features/export/presentation/compile_preset_step.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "features/export/presentation/compile_screen.h"
#include "features/export/presentation/format_option_panels.h"
#include "core/widgets/dialog_parts.h"

namespace tellwick::exporting {

namespace {

// Besides being a layout id, this is the value the quick-start functions compare with to spot a
// chip whose layout may give way to the project's own.
const QString kProseLayout = QStringLiteral("prose_manuscript_us");

// Changes one role on a copy of the label's palette, so its other colours stay as they were.
void presetStepTint(QLabel* label, const QColor& color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

}  // namespace

// The colours are written into the style sheet as text, so a button does not follow a later theme
// change and has to be made again.
QPushButton* studioFilledButton(const QString& text, const QString& icon, QWidget* parent) {
  const ThemeData theme = currentAppTheme();
  auto* button = new QPushButton(text, parent);
  button->setIcon(formIcon(icon, theme.colorScheme.onPrimary, 18));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:18px;"
                                       "padding:8px 16px;}")
                            .arg(theme.colorScheme.primary.name(), theme.colorScheme.onPrimary.name()));
  return button;
}

// The order here is the order on screen. CompilePresetStep::chip looks chips up by label, so
// labels must stay unique. Rows that stop after the layout id get the standard flavour and no
// font; the Markdown and Quarto rows share format and layout and differ only in flavour.
std::vector<QuickStartPreset> quickStartPresets(bool tabletop) {
  std::vector<QuickStartPreset> out = {
      {"Manuscript (PDF)", "picture_as_pdf", ExportFormat::pdf, kProseLayout},
      {"eBook (EPUB)", "book", ExportFormat::epub, kProseLayout},
      {"Word Doc", "description", ExportFormat::docx, kProseLayout},
      {"Fountain", "movie", ExportFormat::fountain, kProseLayout},
      {"Final Draft (.fdx)", "movie_creation", ExportFormat::fdx, "screenplay"},
      {"Screenplay (PDF)", "movie", ExportFormat::pdf, "screenplay"},
      {"Stage Play (PDF)", "theater_comedy", ExportFormat::pdf, "stage_play"},
      {"Markdown (.md)", "code", ExportFormat::markdown, kProseLayout},
      {"Quarto Document", "science", ExportFormat::markdown, kProseLayout, MarkdownFlavor::quarto},
  };
  // The flavour is spelled out although it is the default, because the font is the field after it
  // in the aggregate.
  if (tabletop) {
    out.push_back({"TTRPG Module (PDF)", "casino", ExportFormat::pdf, "ttrpg_module", MarkdownFlavor::standard,
                   QStringLiteral("Merriweather")});
  }
  return out;
}

// Works in two steps: the layout is chosen first, then the chip's format, flavour and italics rule
// are copied on top, so they win over what the layout brought. The italics rule is written for
// each chip, so going from the EPUB chip to another one turns underlining on again.
CompileSettings applyQuickStart(const CompileSettings& settings, const QuickStartPreset& chip) {
  CompileSettings::Changes changes{.format = chip.format, .markdownFlavor = chip.markdownFlavor};
  // Left unset for a chip without a font, so the copy below keeps the font that the settings have
  // after the layout step.
  if (chip.fontFamily) changes.fontFamily = chip.fontFamily;
  // A file bound for an e-book keeps its italics italic.
  changes.italicsAsUnderline = chip.format != ExportFormat::epub;
  // A script sent out as a Word document or as Fountain stays a script: the
  // chip's prose layout only stands for "the project's own".
  const WritingLayoutType current = settings.resolvedPreset().type;
  // Example: with a screenplay layout, "Word Doc" has the prose id and the docx format, so the
  // script layout stays. "Manuscript (PDF)" has the same prose id but is a PDF, so it does switch
  // the layout to prose.
  const bool keepScript = chip.layoutPresetId == kProseLayout &&
                          (chip.format == ExportFormat::docx || chip.format == ExportFormat::fountain) &&
                          (current == WritingLayoutType::screenplay || current == WritingLayoutType::stagePlay);
  CompileSettings out = keepScript ? settings : withLayoutPreset(settings, chip.layoutPresetId);
  return out.copyWith(changes);
}

// Tests a chip by applying it and asking whether the layout would stay as it is. Screenplay
// settings in docx match "Word Doc", since applying that chip keeps the script layout; the same
// settings in PDF do not match "Manuscript (PDF)". Font and italics are not compared, so changing
// them leaves the chip selected. A saved preset's name rules out every chip, even when the values
// agree.
bool isQuickStartSelected(const CompileSettings& settings, const std::optional<QString>& selectedPresetName,
                          const QuickStartPreset& chip) {
  return !selectedPresetName && settings.format == chip.format && settings.markdownFlavor == chip.markdownFlavor &&
         applyQuickStart(settings, chip).layoutPresetId == settings.layoutPresetId &&
         (settings.layoutPresetId == chip.layoutPresetId || chip.layoutPresetId == kProseLayout);
}

// ---- CompilePresetStep ----

CompilePresetStep::CompilePresetStep(bool tabletop, CompilePresetStepCallbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), quickStarts_(quickStartPresets(tabletop)) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->setAlignment(Qt::AlignTop);

  // Left visible while the saved section starts hidden, in line with loading_ starting as true;
  // the first setPresets call then sets both.
  spinner_ = new QWidget(this);
  auto* spinnerRow = new QHBoxLayout(spinner_);
  spinnerRow->setContentsMargins(16, 16, 16, 16);
  spinnerRow->addStretch(1);
  spinnerRow->addWidget(new LoadingSpinner(theme.colorScheme.primary, spinner_, 32));
  spinnerRow->addStretch(1);
  column->addWidget(spinner_);

  // Heading, cards and divider share one widget, so hiding it takes the whole section away
  // together with its spacing.
  saved_ = new QWidget(this);
  auto* savedColumn = new QVBoxLayout(saved_);
  savedColumn->setContentsMargins(0, 0, 0, 0);
  savedColumn->setSpacing(0);
  savedColumn->addWidget(styledLabel(QStringLiteral("Saved Presets"), theme.textTheme.titleSmall, saved_, true));
  savedColumn->addSpacing(8);
  // Kept as a member because setPresets adds the cards here, between the heading and the divider.
  cardColumn_ = new QVBoxLayout;
  cardColumn_->setSpacing(8);
  savedColumn->addLayout(cardColumn_);
  // A rule 24 px high: one line across its middle.
  auto* divider = new QWidget(saved_);
  auto* dividerColumn = new QVBoxLayout(divider);
  // 12 above, 1 for the line and 11 below make up the 24.
  dividerColumn->setContentsMargins(0, 12, 0, 11);
  auto* rule = new QWidget(divider);
  // The style sheet below selects by this name, so the two must change together.
  rule->setObjectName(QStringLiteral("presetRule"));
  rule->setAttribute(Qt::WA_StyledBackground);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("#presetRule{background:%1;}").arg(theme.colorScheme.outlineVariant.name()));
  dividerColumn->addWidget(rule);
  savedColumn->addWidget(divider);
  saved_->hide();
  column->addWidget(saved_);

  column->addWidget(styledLabel(QStringLiteral("Quick Start"), theme.textTheme.titleSmall, this, true));
  column->addSpacing(8);
  auto* chipHost = new QWidget(this);
  auto* flow = new FlowLayout(chipHost, 8, 8);
  // chips_[i] belongs to quickStarts_[i]. chip() and setSettings rely on the shared index, so both
  // lists must keep the same length and order.
  for (const QuickStartPreset& preset : quickStarts_) {
    auto* chip = new ChoiceChip(preset.label, preset.icon, chipHost);
    chip->setToolTip(preset.label + QStringLiteral(" quick start preset"));
    chip->setAccessibleName(preset.label);
    chip->setAccessibleDescription(QStringLiteral("Applies preset settings and moves to the preview step."));
    flow->addWidget(chip);
    chips_.push_back(chip);
    // The preset is captured by value, so the handler does not depend on the loop's reference. The
    // callback is tested at the click, which makes an unset one harmless.
    connect(chip, &QAbstractButton::clicked, this, [this, preset] {
      if (callbacks_.quickStart) callbacks_.quickStart(preset);
    });
  }
  column->addWidget(chipHost);

  // Tests the member, not the parameter, which was moved from in the initialiser list. Without the
  // card, packagingCard() and packagingButton() return null.
  if (tabletop && callbacks_.openModuleExport) {
    column->addSpacing(16);
    packaging_ = new QFrame(this);
    packaging_->setObjectName(QStringLiteral("packagingCard"));
    packaging_->setStyleSheet(QStringLiteral("#packagingCard{background:%1;border-radius:12px;}")
                                  .arg(theme.colorScheme.surfaceContainerHighest.name()));
    auto* card = new QVBoxLayout(packaging_);
    card->setContentsMargins(16, 16, 16, 16);
    card->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    QLabel* castle = formIconLabel(QStringLiteral("castle"), 20, packaging_);
    presetStepTint(castle, theme.colorScheme.primary);
    head->addWidget(castle);
    head->addWidget(styledLabel(QStringLiteral("TTRPG Module Packaging"), theme.textTheme.titleSmall, packaging_, true), 1);
    card->addLayout(head);
    card->addSpacing(8);
    TextStyle small = theme.textTheme.bodySmall;
    small.color = theme.colorScheme.onSurfaceVariant;
    QLabel* text = styledLabel(
        QStringLiteral("Export structured game data for Trails of Dunmarrow and compatible VTTs."), small, packaging_);
    text->setWordWrap(true);
    card->addWidget(text);
    card->addSpacing(12);
    packagingButton_ = studioFilledButton(QStringLiteral("Export YMRA (.ymra.zip)"), QStringLiteral("castle"), packaging_);
    packagingButton_->setAccessibleName(QStringLiteral("Export YMRA module package"));
    packagingButton_->setAccessibleDescription(QStringLiteral("Starts export for table-top module packaging."));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(packagingButton_);
    buttonRow->addStretch(1);
    card->addLayout(buttonRow);
    column->addWidget(packaging_);
    // Called without a test because the card exists only when this callback was set.
    connect(packagingButton_, &QPushButton::clicked, this, [this] { callbacks_.openModuleExport(); });
  }
}

// Returns null for a label that has no chip, such as "TTRPG Module (PDF)" outside a tabletop
// project, so callers must test the result.
ChoiceChip* CompilePresetStep::chip(const QString& label) const {
  for (std::size_t i = 0; i < quickStarts_.size(); ++i) {
    if (quickStarts_[i].label == label) return chips_[i];
  }
  return nullptr;
}

// Meant to be called on each refresh: it remembers what it last showed and replaces the cards only
// when one of its inputs differs.
void CompilePresetStep::setPresets(const std::vector<CompileSettings>& presets, bool loading,
                                   const std::optional<QString>& selectedPresetName) {
  // Without presetsShown_, a first call that equals the members' starting values (no presets,
  // loading, no name) would count as already shown.
  if (presetsShown_ && loading == loading_ && presets == presets_ && selectedPresetName == selectedName_) return;
  presetsShown_ = true;
  presets_ = presets;
  loading_ = loading;
  selectedName_ = selectedPresetName;
  spinner_->setVisible(loading);
  // A click on a card's delete action can lead back here while that card is still handling it, so
  // the cards are removed later rather than at once. The list is cleared right away, so
  // presetCards() does not return a card that is on its way out.
  for (PresetCard* card : cards_) card->deleteLater();
  cards_.clear();
  saved_->setVisible(!loading && !presets.empty());
  // No cards are made while loading. The end of loading changes the flag, which passes the test at
  // the top and builds them.
  if (loading) return;
  for (const CompileSettings& preset : presets) {
    // The handlers hold their own copies of the preset and its name, since the list belongs to the
    // caller and may be reloaded while the card lives.
    auto* card = new PresetCard(
        preset, selectedPresetName && preset.name == *selectedPresetName,
        [this, preset] {
          if (callbacks_.applyPreset) callbacks_.applyPreset(preset);
        },
        [this, name = preset.name] {
          if (callbacks_.deletePreset) callbacks_.deletePreset(name);
        },
        saved_);
    cardColumn_->addWidget(card);
    cards_.push_back(card);
  }
}

// Updates the chips only; the cards get their selected mark in setPresets. The owner therefore has
// to pass the same name to both, or a card and a chip could be marked together.
void CompilePresetStep::setSettings(const CompileSettings& settings, const std::optional<QString>& selectedPresetName) {
  for (std::size_t i = 0; i < quickStarts_.size(); ++i) {
    chips_[i]->setSelected(isQuickStartSelected(settings, selectedPresetName, quickStarts_[i]));
  }
}

// ---- QuickExportBanner ----

QuickExportBanner::QuickExportBanner(QWidget* parent) : QFrame(parent) {
  const ThemeData theme = currentAppTheme();
  setObjectName(QStringLiteral("quickExportBanner"));
  setStyleSheet(QStringLiteral("#quickExportBanner{background:%1;border-radius:12px;}")
                    .arg(theme.colorScheme.secondaryContainer.name()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(0);
  icon_ = formIconLabel(QStringLiteral("picture_as_pdf"), 20, this);
  presetStepTint(icon_, theme.colorScheme.onSecondaryContainer);
  row->addWidget(icon_);
  row->addSpacing(10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  TextStyle nameStyle = theme.textTheme.bodyMedium;
  nameStyle.color = theme.colorScheme.onSecondaryContainer;
  // Both labels start empty and are filled by setPreset, which changes only their text and keeps
  // the styling given here.
  name_ = styledLabel({}, nameStyle, this, true);
  TextStyle formatStyle = theme.textTheme.bodySmall;
  formatStyle.color = theme.colorScheme.onSecondaryContainer;
  format_ = styledLabel({}, formatStyle, this, false, 0.75);
  texts->addWidget(name_);
  texts->addWidget(format_);
  row->addLayout(texts, 1);
  row->addSpacing(8);
  quickExport_ = studioFilledButton(QStringLiteral("Quick Export"), QStringLiteral("download"), this);
  row->addWidget(quickExport_);
  row->addSpacing(4);
  customize_ = new QPushButton(QStringLiteral("Customize"), this);
  customize_->setFlat(true);
  customize_->setAccessibleName(QStringLiteral("Customize export settings"));
  customize_->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:8px 12px;}")
                                .arg(theme.colorScheme.onSecondaryContainer.name()));
  row->addWidget(customize_);
  // The signals carry no preset, so the receiver has to know which one it last passed to
  // setPreset.
  connect(quickExport_, &QPushButton::clicked, this, &QuickExportBanner::quickExportRequested);
  connect(customize_, &QPushButton::clicked, this, &QuickExportBanner::customizeRequested);
  // Nothing to offer yet: the banner appears with the first setPreset call that brings a preset.
  hide();
}

// Without a preset the old texts stay in the labels, but they are hidden and are replaced before
// the banner is shown with new content.
void QuickExportBanner::setPreset(const std::optional<CompileSettings>& preset) {
  setVisible(preset.has_value());
  if (!preset) return;
  icon_->setText(exportFormatIcon(preset->format));
  name_->setText(QStringLiteral("Last used: ") + preset->name);
  format_->setText(resolvedFormatDisplayName(*preset));
}

// ---- SavePresetDialog ----

SavePresetDialog::SavePresetDialog(const QString& name, QWidget* parent) : QWidget(parent) {
  // The dialog does not close itself. It only emits saveRequested or cancelled and leaves the
  // closing to its owner, so after a failed save it can stay open with the typed name still in the
  // field.
  const ThemeData theme = currentAppTheme();
  setAccessibleName(QStringLiteral("Save Preset"));
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(QStringLiteral("Save Preset"), theme, this));
  field_ = new DenseTextField(QStringLiteral("Preset Name"), {}, QStringLiteral("e.g., Manuscript, eBook"), this);
  field_->lineEdit()->setText(name);
  field_->lineEdit()->setAccessibleName(QStringLiteral("Preset Name"));
  field_->lineEdit()->setProperty("initialFocus", true);
  column->addWidget(field_);
  auto* actions = projects::dialogActions(column);
  cancel_ = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  save_ = projects::dialogButton(QStringLiteral("Save"), projects::ButtonLook::filled, theme, this);
  actions->addWidget(cancel_);
  actions->addWidget(save_);
  connect(cancel_, &QPushButton::clicked, this, &SavePresetDialog::cancelled);
  connect(save_, &QPushButton::clicked, this, &SavePresetDialog::submit);
  // Enter and the Save button go through the same slot, so both get the test for an empty name.
  connect(field_->lineEdit(), &QLineEdit::returnPressed, this, &SavePresetDialog::submit);
}

QLineEdit* SavePresetDialog::nameField() const { return field_->lineEdit(); }

// An empty name ends here without a signal or a message. Any other text is passed on untrimmed, so
// " " reaches the receiver as it is.
void SavePresetDialog::submit() {
  const QString name = field_->lineEdit()->text();
  if (name.isEmpty()) return;  // blanks alone are a name
  emit saveRequested(name);
}

void SavePresetDialog::showFailure(const QString& text) { field_->setErrorText(text); }

QString SavePresetDialog::failureText() const { return field_->errorText(); }

}  // namespace tellwick::exporting
