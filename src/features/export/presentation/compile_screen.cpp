/*
 * Runs the export screen as a four-step wizard around one value, settings_. Edits in the panels
 * come back through callbacks, mostly to updateSettings or setSelection, which store the new
 * value, call rebuild and then emit settingsChanged. rebuild pushes settings, step and presets
 * into the widgets, so the panels need not know of each other. buildUi must run before rebuild,
 * because rebuild uses the widgets it makes. Settings, step and presets live outside the widgets,
 * so after a theme change the whole interface can be deleted and made again without losing them.
 */
#include "features/export/presentation/compile_screen.h"

#include <QApplication>
#include <QFocusFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/theme/current_theme.h"
#include "core/router/app_router_extension.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "features/documents/domain/manuscript_order.h"
#include "core/utils/responsive.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/button_icon.h"
#include "core/widgets/constrained_body.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/synced_line_edit.h"
#include "core/widgets/vertical_stepper.h"
#include "features/export/bloc/compile_studio_loading.h"
#include "features/export/domain/entities/design_theme_bridge.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/presentation/compile_documents_step.h"
#include "features/export/presentation/compile_editors.h"
#include "features/export/presentation/compile_preset_step.h"
#include "features/export/presentation/export_preview_screen.h"
#include "features/export/data/repositories/compile_presets_repository.h"
#include "features/export/presentation/export_health_card.h"
#include "features/export/presentation/format_option_panels.h"
#include "core/widgets/home_style.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "platform/fonts/icon_font.h"
#include "platform/log/debug_log.h"

namespace tellwick::exporting {

namespace {

// Zero-based index of the last step. It bounds openStep and the loop in rebuild, so it must match
// the four addStep calls in buildUi, which give the indices 0 to 3.
constexpr int kPreviewStep = 3;
const QString kScreenLog = QStringLiteral("CompileScreen");

// The pixmap has 40 device pixels at ratio 2, which makes 20 logical units, hence the 20 by 20
// rectangle for the painter. It has to be filled first because a new pixmap's content is
// undefined.
QIcon screenIcon(const QString& name, const QColor& color) {
  QPixmap pixmap(40, 40);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(color);
  fonts::paintIcon(painter, QRectF(0, 0, 20, 20), name, false);
  return QIcon(pixmap);
}

QString screenYesNo(bool value) { return value ? "Yes" : "No"; }

QString screenPageSizeName(PdfPageSize size) {
  switch (size) {
    case PdfPageSize::letter: return "LETTER";
    case PdfPageSize::a4: return "A4";
    case PdfPageSize::a5: return "A5";
    case PdfPageSize::legal: return "LEGAL";
  }
  // Reached only by a value that none of the cases above handles.
  return "LETTER";
}

}  // namespace

// Markdown is the one format whose name depends on a second setting, the flavour. The step
// subtitle, the summary and the banner all use this function, so they name a format alike.
QString resolvedFormatDisplayName(const CompileSettings& settings) {
  if (settings.format == ExportFormat::markdown) {
    return settings.markdownFlavor == MarkdownFlavor::quarto ? "Quarto (.qmd)" : "Markdown (.md)";
  }
  return exportFormatLabel(settings.format);
}

CompileScreen::CompileScreen(CompileScreenArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), presetsState_(std::make_unique<CompilePresetsState>()) {
  // Reads args_, since the parameter has been moved from. A project without a type is passed on as
  // an empty string.
  settings_ = initialCompileSettings(args_.projectTitle, args_.projectType.value_or(QString()), args_.documents,
                                     args_.projectTitlePage, args_.projectAuthor);
  // The screen's own start: the project's title as the compile title.
  if (!settings_.customTitle) settings_ = settings_.copyWith({.customTitle = args_.projectTitle});
  // Read once, in tree order: sort orders count among siblings only.
  for (const auto& document : canonicalOrder(args_.documents)) facts_.push_back(CompileDocumentFacts::of(document));

  // This layout holds nothing but ui_, so buildUi can add a fresh one here after the old one has
  // been deleted.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  buildUi();
  // The presets are loaded before the first rebuild so that it can already show them, and buildUi
  // has to come before both because rebuild uses its widgets without testing them.
  loadPresets();
  rebuild();
}

// Makes all widgets below ui_ and stores the pointers to them. It runs again after a theme change,
// so it must set each pointer that rebuild uses, and the caller has to call rebuild afterwards to
// fill in the state.
void CompileScreen::buildUi() {
  const ThemeData theme = currentAppTheme();
  // Remembered so that event() can tell a real theme change from a palette event that changes
  // nothing here.
  builtLook_ = theme;
  ui_ = new QWidget(this);
  layout()->addWidget(ui_);
  auto* column = new QVBoxLayout(ui_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // App bar.
  auto* bar = new QWidget(ui_);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(16, 8, 8, 8);
  auto* heading = new QLabel(bar);
  projects::markAccessibleHeading(heading);
  heading->setText("Export");
  heading->setAccessibleName("Export");
  heading->setFont(toFont(theme.textTheme.titleLarge));
  barRow->addWidget(heading);
  barRow->addStretch(1);
  auto* help = new IconButton("help_outline", "Help", bar);
  barRow->addWidget(help);
  auto* save = new QPushButton("Save Preset", bar);
  savePresetButton_ = save;
  // Without a preset store there is nothing to save into.
  save->setVisible(args_.presetsRepository != nullptr);
  save->setFlat(true);
  save->setToolTip("Save preset");
  save->setAccessibleName("Save current export settings as a preset");
  setLabelledButtonIcon(save, screenIcon("save", theme.colorScheme.primary), 20);
  barRow->addWidget(save);
  column->addWidget(bar);
  connect(help, &QAbstractButton::clicked, this, [this] { tutorials::showTutorial(this, tutorials::TutorialId::compile); });
  connect(save, &QPushButton::clicked, this, [this] { showSavePresetDialog(); });

  // Stepper.
  stepper_ = new VerticalStepper;
  // A project without a type counts as not tabletop. The flag decides on the extra chip and,
  // together with the callback below, on the packaging card.
  const bool tabletop = args_.projectType.value_or(QString()) == QLatin1String("ttrpg_module");
  CompilePresetStepCallbacks presetCallbacks{
      .applyPreset = [this](const CompileSettings& p) { applyPreset(p); },
      .deletePreset = [this](const QString& name) { deletePreset(name); },
      .quickStart = [this](const QuickStartPreset& chip) { applyQuickStartChip(chip); }};
  // Wrapped only when it is set: the step shows its packaging card for any callback it gets, so a
  // wrapper made regardless would offer a button with nothing behind it.
  if (args_.openModuleExport) {
    presetCallbacks.openModuleExport = [this] { args_.openModuleExport(args_.projectId, args_.projectTitle); };
  }
  presetStep_ = new CompilePresetStep(tabletop, std::move(presetCallbacks));
  stepper_->addStep("Preset", "Choose a starting point", presetStep_);
  // Ticking documents goes to setSelection, which changes only the set of ids; the step's other
  // changes arrive as whole settings.
  documentsStep_ = new CompileDocumentsStep(
      facts_, settings_,
      {.selectionToggled = [this](const DocumentIdSet& ids) { setSelection(ids); },
       .update = [this](const CompileSettings& s) { updateSettings(s); }});
  stepper_->addStep("Documents", {}, documentsStep_);
  stepper_->addStep("Format", {}, buildFormatStep());
  stepper_->addStep("Preview", "Review and export", buildPreviewStep());
  stepper_->setControls(buildControls());
  // A tap opens the step directly, so steps can be skipped or revisited in any order.
  connect(stepper_, &VerticalStepper::stepTapped, this, &CompileScreen::openStep);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // A Tab stop (the arrows scroll the steps there): read out by what it holds.
  scroll->setAccessibleName(QStringLiteral("Export steps"));
  scroll->setWidget(stepper_);
  auto* content = new QWidget;
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(0);
  auto* bannerHost = new QWidget(content);
  auto* bannerRow = new QVBoxLayout(bannerHost);
  bannerRow->setContentsMargins(16, 12, 16, 0);
  banner_ = new QuickExportBanner(bannerHost);
  bannerRow->addWidget(banner_);
  contentColumn->addWidget(bannerHost);
  connect(banner_, &QuickExportBanner::quickExportRequested, this, &CompileScreen::quickExport);
  // Goes to the first step only; the banner's preset is not applied to the current settings.
  connect(banner_, &QuickExportBanner::customizeRequested, this, [this] { openStep(0); });
  // The line is made only with a theme name. Without one its two pointers are not set here, which
  // is why the refresh in event() clears them first.
  if (args_.designThemeName) contentColumn->addWidget(buildDesignThemeLine());
  contentColumn->addWidget(scroll, 1);
  auto* body = new ConstrainedBody(content, 900, ui_);
  column->addWidget(body, 1);
}

// Defined here, where CompilePresetsState is a complete type, as deleting the state held by
// presetsState_ requires.
CompileScreen::~CompileScreen() = default;

const std::vector<CompileSettings>& CompileScreen::presets() const { return presetsState_->presets(); }

// Needs args_.designThemeName to be set, since it is dereferenced without a test; buildUi checks
// it before calling.
QWidget* CompileScreen::buildDesignThemeLine() {
  const ThemeData theme = currentAppTheme();
  themeLine_ = new QWidget;
  auto* row = new QHBoxLayout(themeLine_);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(8);
  QLabel* icon = formIconLabel("palette", 16, themeLine_, true);
  TextStyle style = theme.textTheme.bodyMedium;
  style.color = theme.colorScheme.primary;
  QPalette pal = icon->palette();
  pal.setColor(QPalette::WindowText, theme.colorScheme.primary);
  icon->setPalette(pal);
  row->addWidget(icon);
  row->addWidget(styledLabel("Design theme: " + *args_.designThemeName, style, themeLine_), 1);
  themeEdit_ = new QPushButton("Edit", themeLine_);
  themeEdit_->setFlat(true);
  row->addWidget(themeEdit_);
  connect(themeEdit_, &QPushButton::clicked, this, [this] {
    // The callback passed in wins over the application's router. With neither of them the click
    // does nothing.
    if (args_.goToDesign) {
      args_.goToDesign();
    } else if (auto router = AppRouterExtension::current()) {
      router->goToDesign(args_.projectId);
    }
  });
  return themeLine_;
}

// Reads the list from the store again but leaves the widgets alone, so callers that change the
// stored presets follow it with rebuild. Without a store it does nothing.
void CompileScreen::loadPresets() {
  if (args_.presetsRepository) presetsState_->load(*args_.presetsRepository, args_.projectId);
}

void CompileScreen::applyPreset(const CompileSettings& preset) {
  // Everything comes from the preset except the choice of documents, which stays as the user has
  // it now.
  CompileSettings next = preset.copyWith({.includedDocumentIds = settings_.includedDocumentIds});
  syncMetadataControllers(next);
  // Compared before the move below, which leaves next without a usable value. Applying a preset
  // that matches the current settings still marks it and opens Preview, but emits no signal.
  const bool changed = !(next == settings_);
  selectedPresetName_ = preset.name;
  settings_ = std::move(next);
  currentStep_ = kPreviewStep;
  rebuild();
  if (changed) emit settingsChanged(settings_);
}

// Follows the same path as applyPreset. The document choice needs no extra care here because the
// new settings start from the current ones.
void CompileScreen::applyQuickStartChip(const QuickStartPreset& chip) {
  CompileSettings next = applyQuickStart(settings_, chip);
  syncMetadataControllers(next);
  const bool changed = !(next == settings_);
  // A name left in place would keep isQuickStartSelected false for each chip, including the one
  // just clicked.
  selectedPresetName_.reset();
  settings_ = std::move(next);
  currentStep_ = kPreviewStep;
  rebuild();
  if (changed) emit settingsChanged(settings_);
}

// The store is changed first and the screen only after that has worked, so a failed delete leaves
// the list and the applied name as they were.
void CompileScreen::deletePreset(const QString& name) {
  if (!args_.presetsRepository) return;
  auto removed = args_.presetsRepository->deletePreset(args_.projectId, name);
  if (!removed) {
    logDebug(kScreenLog, QStringLiteral("deleting a preset failed: %1").arg(QString::fromStdString(removed.error().logText())));
    showAppErrorSnackBar(this, QStringLiteral("Could not delete the preset. Please try again."));
    return;
  }
  loadPresets();
  // Only the name is dropped. The settings that came from the preset stay in use, and a
  // quick-start chip that matches them can be marked again.
  if (selectedPresetName_ == name) selectedPresetName_.reset();
  rebuild();
}

// Returns false both without a store and when storing fails; telling the user is left to the
// caller. On success the list is reloaded, so the banner and the cards take in the new preset.
bool CompileScreen::savePreset(const CompileSettings& preset) {
  if (!args_.presetsRepository) return false;
  auto saved = args_.presetsRepository->addPreset(args_.projectId, preset);
  if (!saved) {
    logDebug(kScreenLog, QStringLiteral("saving a preset failed: %1").arg(QString::fromStdString(saved.error().logText())));
    return false;
  }
  loadPresets();
  rebuild();
  return true;
}

// Exports the first preset in the list, the same one rebuild gives to the banner, with the
// documents chosen now. settings_ and the current step are not touched.
void CompileScreen::quickExport() {
  if (isQuickExporting_ || presets().empty()) return;
  const CompileSettings chosen = presets().front().copyWith({.includedDocumentIds = settings_.includedDocumentIds});
  // Guards against a second click if the callback runs an event loop of its own: that call finds
  // the flag set and returns. chosen is a copy, so it also holds if the presets are reloaded
  // meanwhile.
  isQuickExporting_ = true;
  if (args_.onCompile) args_.onCompile(chosen);
  isQuickExporting_ = false;
}

// Opens the preview page with the current settings and returns it. An export started there comes
// back through the callback made here.
ExportPreviewScreen* CompileScreen::openPreview() {
  QPointer<CompileScreen> self(this);
  // The callback is made before the page exists, so it shares this holder, which is filled once
  // push has returned. The inner QPointer turns null when the page is destroyed, as self does for
  // the screen.
  auto page = std::make_shared<QPointer<ExportPreviewScreen>>();
  ExportPreviewArgs preview{.settings = settings_,
                            .documents = args_.documents,
                            .compilePdf = args_.compilePreview,
                            .onExport =
                                [self, page](const CompileSettings& chosen) {
                                  // Closes the page before the export starts. Both pointers are
                                  // tested because either widget may be gone by the time the user
                                  // chooses to export.
                                  if (*page) (*page)->closePage();
                                  if (self && self->args_.onCompile) self->args_.onCompile(chosen);
                                },
                            .tutorials = args_.tutorials};
  *page = ExportPreviewScreen::push(this, std::move(preview));
  return *page;
}

SavePresetDialog* CompileScreen::showSavePresetDialog() {
  const ThemeData theme = currentAppTheme();
  auto* dialog = new SavePresetDialog(settings_.name);
  applyResponsiveDialogConstraints(dialog, this);
  auto* layer = new ModalLayer(this, dialog, ModalLayer::Placement::center, theme);
  layer->setSizedByContent(true);
  QPointer<CompileScreen> screen(this);
  // The layer is the context object, so Qt drops the connection when the layer is destroyed and
  // the handler cannot run with a dead one.
  connect(dialog, &SavePresetDialog::saveRequested, layer, [screen, layer, dialog](const QString& name) {
    if (!screen) return;
    // The new name goes into a copy, so settings_ keeps its own. If storing fails the layer is not
    // finished, and the user can try again with the text still there.
    if (!screen->savePreset(screen->settings_.copyWith({.name = name}))) {
      dialog->showFailure(QStringLiteral("The preset could not be saved. Please try again."));
      return;
    }
    layer->finish();
    showAppSnackBar(screen, QStringLiteral("Preset \"%1\" saved").arg(name), SnackBarLevel::success);
  });
  connect(dialog, &SavePresetDialog::cancelled, layer, [layer] { layer->finish(); });
  dialog->nameField()->setFocus();
  return dialog;
}

// Each panel starts from the current settings and reports changes through a callback that ends in
// updateSettings. Which of the optional panels are visible is decided in rebuild, not here.
QWidget* CompileScreen::buildFormatStep() {
  auto* step = new QWidget;
  auto* column = new QVBoxLayout(step);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(24);
  column->setAlignment(Qt::AlignTop);
  auto update = [this](const CompileSettings& s) { updateSettings(s); };
  // Goes through withLayoutPreset, as the quick-start chips do, instead of replacing the id alone.
  layouts_ = new LayoutPresetSelector(settings_.layoutPresetId,
                                      [this](const QString& id) { updateSettings(withLayoutPreset(settings_, id)); },
                                      step);
  // The handlers read settings_ when they are called, so each change builds on the latest settings
  // and not on those from when the panel was made.
  formats_ = new FormatSelector(settings_.format,
                                [this](ExportFormat f) { updateSettings(settings_.copyWith({.format = f})); }, step);
  markdown_ = new MarkdownExportOptions(settings_, update, step);
  screenplay_ = new ScreenplayExportOptions(settings_, update, step);
  formatting_ = new FormattingOptions(settings_, update, step);
  content_ = new ContentOptions(settings_, update, step);
  sectionRules_ = new SectionRulesEditor(
      settings_.sectionRules, [this](const SectionRules& r) { updateSettings(settings_.copyWith({.sectionRules = r})); },
      step);
  titlePage_ = new TitlePageEditor(settings_, update, step);
  replacements_ = new TokenReplacementsEditor(
      settings_.compileReplacements,
      [this](const std::vector<UserReplacement>& r) { updateSettings(settings_.copyWith({.compileReplacements = r})); },
      step);
  // The order of this list is the order on screen. A new panel needs an entry here and its update
  // in rebuild.
  for (QWidget* panel : std::initializer_list<QWidget*>{layouts_, formats_, markdown_, screenplay_, formatting_,
                                                        content_, sectionRules_, titlePage_, replacements_}) {
    column->addWidget(panel);
  }
  return step;
}

QWidget* CompileScreen::buildPreviewStep() {
  const ThemeData theme = currentAppTheme();
  auto* step = new QWidget;
  step->setAccessibleName("Preview and export. Review your settings before exporting.");
  auto* column = new QVBoxLayout(step);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->setAlignment(Qt::AlignTop);
  auto* titleField = new DenseTextField("Title", "title", {}, step);
  title_ = titleField->lineEdit();
  title_->setAccessibleName("Document title");
  title_->setText(settings_.customTitle.value_or(QString()));
  column->addWidget(titleField);
  column->addSpacing(16);
  auto* authorField = new DenseTextField("Author", "person", {}, step);
  author_ = authorField->lineEdit();
  author_->setAccessibleName("Author name");
  author_->setText(settings_.authorName.value_or(QString()));
  column->addWidget(authorField);
  // textEdited reports the user's typing but not setText, so filling the fields from the settings
  // does not come back as an edit.
  connect(title_, &QLineEdit::textEdited, this,
          [this](const QString& t) { updateSettings(settings_.copyWith({.customTitle = t})); });
  connect(author_, &QLineEdit::textEdited, this,
          [this](const QString& t) { updateSettings(settings_.copyWith({.authorName = t})); });
  connect(title_, &QLineEdit::returnPressed, this, [this] { author_->setFocus(); });
  column->addSpacing(24);
  column->addWidget(styledLabel("Summary", theme.textTheme.titleMedium, step, true));
  column->addSpacing(12);
  auto* card = new SelectableCard(step);
  // The card is used for its look only; the arrow cursor and the missing focus keep it from
  // passing for something to click.
  card->setCursor(Qt::ArrowCursor);
  card->setFocusPolicy(Qt::NoFocus);
  // Left empty here: rebuildSummary makes the rows.
  summaryRows_ = new QVBoxLayout;
  summaryRows_->setSpacing(0);
  card->rowLayout()->addLayout(summaryRows_, 1);
  column->addWidget(card);
  column->addSpacing(16);
  health_ = new ExportHealthCard(step);
  column->addWidget(health_);
  // Step 1 is Documents, where the choice behind the warnings can be changed.
  connect(health_, &ExportHealthCard::reviewRequested, this, [this] { openStep(1); });
  column->addSpacing(16);

  outputBox_ = new QWidget(step);
  // A plain widget paints its palette's Window colour only with this set; without it the container
  // colour below would not show.
  outputBox_->setAutoFillBackground(true);
  QPalette pal = outputBox_->palette();
  pal.setColor(QPalette::Window, theme.colorScheme.primaryContainer);
  pal.setColor(QPalette::WindowText, theme.colorScheme.onPrimaryContainer);
  outputBox_->setPalette(pal);
  auto* outputRow = new QHBoxLayout(outputBox_);
  outputRow->setContentsMargins(16, 12, 16, 12);
  outputRow->setSpacing(12);
  outputIcon_ = formIconLabel("picture_as_pdf", 24, outputBox_);
  QPalette iconPal = outputIcon_->palette();
  iconPal.setColor(QPalette::WindowText, theme.colorScheme.onPrimaryContainer);
  outputIcon_->setPalette(iconPal);
  outputRow->addWidget(outputIcon_);
  auto* outputTexts = new QVBoxLayout;
  TextStyle onContainer = theme.textTheme.titleSmall;
  onContainer.color = theme.colorScheme.onPrimaryContainer;
  outputTexts->addWidget(styledLabel("Output File", onContainer, outputBox_, true));
  TextStyle nameStyle = theme.textTheme.bodyMedium;
  nameStyle.color = theme.colorScheme.onPrimaryContainer;
  // Gets its text in rebuild, as the file name depends on title, format and flavour.
  outputName_ = styledLabel({}, nameStyle, outputBox_);
  outputTexts->addWidget(outputName_);
  outputRow->addLayout(outputTexts, 1);
  column->addWidget(outputBox_);
  column->addSpacing(16);

  auto* preview = new QPushButton("Preview on Device", step);
  setLabelledButtonIcon(preview, screenIcon("preview", theme.colorScheme.primary), 20);
  preview->setAccessibleName("Preview export on device");
  preview->setAccessibleDescription("Opens a preview before final export.");
  auto* previewRow = new QHBoxLayout;
  previewRow->addWidget(preview);
  previewRow->addStretch(1);
  column->addLayout(previewRow);
  connect(preview, &QPushButton::clicked, this, [this] { openPreview(); });
  return step;
}

// One row of buttons serves all the steps; rebuild shows and hides them as the step changes.
QWidget* CompileScreen::buildControls() {
  const ThemeData theme = currentAppTheme();
  auto* controls = new QWidget;
  auto* row = new QHBoxLayout(controls);
  row->setContentsMargins(0, 16, 0, 0);
  row->setSpacing(8);
  continue_ = new QPushButton("Continue", controls);
  export_ = new QPushButton("Export", controls);
  setLabelledButtonIcon(export_, screenIcon("download", theme.colorScheme.onPrimary), 20);
  export_->setObjectName("downloadIcon");
  for (QPushButton* filled : {continue_, export_}) {
    filled->setDefault(true);
    filled->setStyleSheet(QString("QPushButton{background:%1;color:%2;border:none;border-radius:20px;"
                                  "padding:8px 24px;}")
                              .arg(theme.colorScheme.primary.name(), theme.colorScheme.onPrimary.name()));
  }
  back_ = new QPushButton("Back", controls);
  back_->setFlat(true);
  row->addWidget(continue_);
  row->addWidget(export_);
  row->addWidget(back_);
  row->addStretch(1);
  connect(continue_, &QPushButton::clicked, this, &CompileScreen::stepContinue);
  connect(back_, &QPushButton::clicked, this, &CompileScreen::stepCancel);
  // Hands over the settings as they are. The themed copy from themedSettings serves only the
  // display on this screen and is not sent.
  connect(export_, &QPushButton::clicked, this, [this] {
    if (args_.onCompile) args_.onCompile(settings_);
  });
  return controls;
}

void CompileScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event each time it appears again, so the flag limits this to one attempt
  // per screen.
  if (tutorialScheduled_) return;
  tutorialScheduled_ = true;
  // After the first frame, and only while the screen is still shown.
  QTimer::singleShot(0, this, [this] {
    if (isVisible() && args_.tutorials) {
      tutorials::showTutorialIfNeeded(this, args_.tutorials, tutorials::TutorialId::compile);
    }
  });
}

// The common way in for edits from the panels: fields first, then settings_, then the widgets, and
// the signal last, so listeners find the screen already up to date.
void CompileScreen::updateSettings(const CompileSettings& settings) {
  syncMetadataControllers(settings);
  // Equal settings cause neither a rebuild nor a signal. This also ends the round if a panel
  // reports back the values that rebuild has just given it, since settings_ already holds them.
  if (settings == settings_) return;
  settings_ = settings;
  rebuild();
  emit settingsChanged(settings_);
}

// Takes only the ids and puts them into the current settings. Title and author cannot change here,
// so the two text fields need no update.
void CompileScreen::setSelection(const DocumentIdSet& ids) {
  CompileSettings next = settings_.copyWith({.includedDocumentIds = ids});
  if (next == settings_) return;
  settings_ = std::move(next);
  rebuild();
  emit settingsChanged(settings_);
}

// Brings the title and author fields in line with the given settings, which need not be stored in
// settings_ yet. An unset value is shown as empty text.
void CompileScreen::syncMetadataControllers(const CompileSettings& settings) {
  // Unchanged text keeps its caret; a changed one is replaced with the caret at the end.
  SyncedLineEdit::updateFromFieldOnly(title_, settings.customTitle.value_or(QString()));
  SyncedLineEdit::updateFromFieldOnly(author_, settings.authorName.value_or(QString()));
}

// From step 2 this opens Preview; on Preview it does nothing, and Export takes the button's place.
void CompileScreen::stepContinue() {
  if (currentStep_ < kPreviewStep) openStep(currentStep_ + 1);
}

// Goes back one step and undoes nothing: the settings stay as they are. On the first step it has
// no effect.
void CompileScreen::stepCancel() {
  if (currentStep_ > 0) openStep(currentStep_ - 1);
}

// The continue and back buttons, the stepper, the banner and the health card all come through
// here. Indices outside 0 to 3 are ignored. No settings change, so no signal is emitted.
void CompileScreen::openStep(int step) {
  if (step < 0 || step > kPreviewStep) return;
  currentStep_ = step;
  rebuild();
}

// Pushes the whole state into the widgets. It emits nothing itself and reads only members, so
// callers must store the new settings, step and preset name before calling it.
void CompileScreen::rebuild() {
  const CompileSettings& s = settings_;
  stepper_->setCurrentStep(currentStep_);
  // Without a store the load never runs, so the loading flag is masked here; otherwise the spinner
  // could wait for something that will not come.
  presetStep_->setPresets(presets(), presetsState_->isLoading() && args_.presetsRepository, selectedPresetName_);
  presetStep_->setSettings(s, selectedPresetName_);
  // Must be the same preset that quickExport picks, the first in the list, or the banner would
  // name one preset and export another.
  banner_->setPreset(args_.presetsRepository && !presets().empty() ? std::optional(presets().front()) : std::nullopt);
  stepper_->setSubtitle(0, selectedPresetName_.value_or("Choose a starting point"));
  stepper_->setSubtitle(1, QString("%1 selected").arg(s.includedDocumentIds.size()));
  stepper_->setSubtitle(2, resolvedFormatDisplayName(s));
  for (int i = 0; i <= kPreviewStep; ++i) {
    // Example: on step 2, steps 0 and 1 look completed, 2 and 3 are numbered, and the last
    // argument is true for 0 to 2. Preview never counts as completed, since no step follows it.
    const bool completed = i < kPreviewStep && currentStep_ > i;
    stepper_->setLook(i, completed ? VerticalStepper::StepLook::completed : VerticalStepper::StepLook::numbered,
                      i == 0 || currentStep_ >= i);
  }
  // Steps count from 0 in the code and from 1 when read out, so Preview, index 3, is announced as
  // step 4.
  stepper_->setAccessibleName(QString("Export wizard with 4 steps: Preset, Documents, Format, Preview. "
                                      "Currently on step %1.")
                                  .arg(currentStep_ + 1));
  // The first two conditions exclude each other, so either Continue or Export is shown, never
  // both.
  continue_->setVisible(currentStep_ < kPreviewStep);
  export_->setVisible(currentStep_ == kPreviewStep);
  back_->setVisible(currentStep_ > 0);

  layouts_->setPresetId(s.layoutPresetId);
  formats_->setFormat(s.format);
  // A hidden panel still gets the settings, so it is up to date when a change of format or layout
  // brings it back.
  markdown_->setVisible(s.format == ExportFormat::markdown);
  markdown_->setSettings(s);
  // Depends on the layout and not on the format: a screenplay sent out as a Word document still
  // has its script options.
  const WritingLayoutType layoutType = s.resolvedPreset().type;
  screenplay_->setVisible(layoutType == WritingLayoutType::screenplay || layoutType == WritingLayoutType::stagePlay);
  screenplay_->setSettings(s);
  formatting_->setSettings(s);
  formatting_->setThemeTypography(args_.designThemeName, themedSettings(s));
  content_->setSettings(s);
  sectionRules_->setRules(s.sectionRules);
  titlePage_->setVisible(s.includeTitlePage);
  titlePage_->setSettings(s);
  replacements_->setReplacements(s.compileReplacements);
  documentsStep_->setSettings(s);
  // The warnings are worked out from the facts read in the constructor and from the current
  // settings, so a new selection changes them without reading the documents again.
  health_->setWarnings(exportHealthWarnings(facts_, s));

  // The name the saved file will have (before a number that keeps it from
  // replacing an earlier one).
  const QString output = exportFileNameFor(s.customTitle.value_or(args_.projectTitle), s.format, s.markdownFlavor);
  outputName_->setText(output);
  outputBox_->setAccessibleName("Output file: " + output);
  outputIcon_->setText(exportFormatIcon(s.format));
  rebuildSummary();
}

// Gives a themed copy for display and leaves settings_ alone. The result is empty without a design
// theme or when the bridge reports that these settings take no typography; rebuildSummary then
// falls back to the plain settings.
std::optional<CompileSettings> CompileScreen::themedSettings(const CompileSettings& settings) const {
  if (!args_.designTheme || !workspace::DesignThemeBridge::setsTypography(settings)) return std::nullopt;
  return workspace::DesignThemeBridge::applyToCompileSettings(*args_.designTheme, settings);
}

// Works out all label and value pairs first, then compares the labels with the previous ones to
// decide whether the existing rows can stay. summaryValues_[i] is the value label of summary_[i],
// and both must be kept in step.
void CompileScreen::rebuildSummary() {
  const CompileSettings& s = settings_;
  const std::int64_t words = selectedWordCount(facts_, s);
  // Taken before the list is cleared, since the comparison further down needs the old labels.
  std::vector<QString> labelsBefore;
  for (const auto& row : summary_) labelsBefore.push_back(row.first);
  summary_.clear();
  summary_.emplace_back("Layout", s.resolvedPreset().name);
  summary_.emplace_back("Format", resolvedFormatDisplayName(s));
  summary_.emplace_back("Documents", QString("%1 selected").arg(s.includedDocumentIds.size()));
  summary_.emplace_back("Word Count", QString("%1 words").arg(words));
  // What the compile will write, not what the settings hold for formats
  // that do not use them.
  const CompileTypography typography =
      compileTypography(themedSettings(s).value_or(s), args_.designThemeName.has_value());
  if (typography.fontFamily) {
    // The size is rounded to whole points, halves away from zero: 11.5 is shown as 12pt.
    summary_.emplace_back("Font", QString("%1, %2pt").arg(*typography.fontFamily).arg(std::lround(typography.fontSize)));
    if (s.format == ExportFormat::pdf) {
      if (const auto note = pdfFontSubstitutionNote(*typography.fontFamily)) summary_.emplace_back("Font Used", *note);
    }
  }
  // One decimal place in all cases, so 2 is shown as "2.0".
  summary_.emplace_back("Line Spacing", QString::number(typography.lineHeight, 'f', 1));
  if (s.format == ExportFormat::markdown) {
    summary_.emplace_back("Flavor", s.markdownFlavor == MarkdownFlavor::quarto ? "Quarto (.qmd)" : "Standard (.md)");
    summary_.emplace_back("Front Matter", screenYesNo(s.includeFrontMatter));
  }
  if (s.format == ExportFormat::pdf) summary_.emplace_back("Page Size", screenPageSizeName(s.pageSize));
  if (s.format == ExportFormat::pdf && s.showRevisionMarks) {
    // With revision index 2 the row reads "Pass 2+".
    summary_.emplace_back("Revision Marks", QString("Pass %1+").arg(s.currentRevisionIndex));
  }
  summary_.emplace_back("Title Page", screenYesNo(s.includeTitlePage));
  // Taken from the computed typography and not from the settings, so it follows the format as the
  // font and line spacing do.
  summary_.emplace_back("Table of Contents", screenYesNo(typography.tableOfContents));

  // The same rows as before: only their values change.
  bool sameRows = labelsBefore.size() == summary_.size();
  // Typing a title keeps the labels and ends in new texts at most. Switching from Word to PDF adds
  // "Page Size", so the rows are made again. After a theme change the old list is empty, which
  // also leads to new rows.
  for (std::size_t i = 0; sameRows && i < summary_.size(); ++i) sameRows = labelsBefore[i] == summary_[i].first;
  if (sameRows) {
    for (std::size_t i = 0; i < summary_.size(); ++i) {
      if (summaryValues_[i]->text() != summary_[i].second) summaryValues_[i]->setText(summary_[i].second);
    }
    return;
  }
  // takeAt hands over the layout item but does not delete the widget in it, so each is disposed of
  // separately.
  while (QLayoutItem* item = summaryRows_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The old pointers belong to rows that are being deleted and must not be used by the next
  // update.
  summaryValues_.clear();
  const ThemeData theme = currentAppTheme();
  for (const auto& [label, value] : summary_) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(styledLabel(label, theme.textTheme.bodyMedium, row));
    layout->addStretch(1);
    summaryValues_.push_back(styledLabel(value, theme.textTheme.bodyMedium, row, true));
    layout->addWidget(summaryValues_.back());
    summaryRows_->addWidget(row);
  }
}

bool CompileScreen::event(QEvent* event) {
  // The application's palette change reaches the windows; a studio inside the
  // window's pages is told by the change of its own palette.
  const QEvent::Type type = event->type();
  const bool lookMayHaveChanged = type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange;
  // The test of ui_ covers palette events that arrive before buildUi has run. The flag merges a
  // burst of events into one refresh.
  if (lookMayHaveChanged && ui_ && !lookRefreshQueued_) {
    // Every part keeps the colours it was made with: made again, once the
    // whole look has been applied, the studio takes the new ones, at the
    // step and with the settings it had.
    lookRefreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      // Reset before the work, so that a palette event caused by the refresh itself can queue
      // another one; the comparison on the next line then ends the chain when the theme is
      // unchanged.
      lookRefreshQueued_ = false;
      if (currentAppTheme() == builtLook_) return;
      // Has to be asked before the deletion, which takes the focused widget along.
      const bool hadFocus = ui_->isAncestorOf(QApplication::focusWidget());
      // Deleting at once is possible because this runs from the timer and not from a handler of
      // one of the widgets below ui_. Its destruction also takes it out of the outer layout.
      delete ui_;
      // Clearing the pairs makes rebuildSummary create new rows; with the old labels still there
      // it would try to write into value labels that no longer exist.
      summary_.clear();
      summaryValues_.clear();
      themeLine_ = nullptr;
      themeEdit_ = nullptr;
      buildUi();
      rebuild();
      // The widget that had the focus is gone, so the focus goes to the new stepper and stays
      // inside the screen.
      if (hadFocus && stepper_) stepper_->setFocus(Qt::OtherFocusReason);
    });
  }
  return QWidget::event(event);
}

// Returns an empty string for a row that is not there at the moment, such as "Page Size" when the
// format is not PDF.
QString CompileScreen::summaryValue(const QString& label) const {
  for (const auto& [name, value] : summary_) {
    if (name == label) return value;
  }
  return {};
}

}  // namespace tellwick::exporting
