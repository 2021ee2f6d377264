/*
 * Shows the theme's chapter heading and scene break ornament settings and lets the writer change
 * them, an imported picture included. Data runs in a circle: a control sends its change to the
 * theme cubit, and apply() sets the controls from a theme. Both panels make a ThemeImagePicker
 * when the theme calls for a picture and delete it otherwise. The picker checks the chosen file,
 * imports it on a worker thread and then puts the new asset id into the theme. A running import
 * belongs to the panel, so it outlasts the picker that started it.
 */
#include "features/workspace/presentation/widgets/chapter_heading_panel.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "core/widgets/image_file_dialog.h"
#include "core/errors/error_sanitizer.h"
#include "core/theme/current_theme.h"
#include "core/theme/text_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "features/assets/data/repositories/asset_repository.h"
#include "features/workspace/presentation/widgets/typography_panel.h"

namespace tellwick::workspace {

namespace {

// A preview never needs more than this; a file declaring a larger bitmap is shown as broken.
constexpr int kPreviewAllocationMb = 64;

// Plain text keeps QLabel from reading the heading as rich text.
QLabel* sectionHeading(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, currentAppTheme().textTheme.titleSmall, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Rounded to no decimals: 23.6 gives "24".
QString wholeText(double value) { return QString::number(value, 'f', 0); }

// The row is made with an empty title, and its labels that do not show the caption are hidden, so
// that just a text such as "Image Max Height: 24 pt" is left with the slider. The match is by
// text, covers direct children alone and is made once, before the value moves.
SliderRow* plainSliderRow(double min, double max, int divisions, std::function<QString(double)> caption, QWidget* parent) {
  auto* row = new SliderRow({}, min, max, divisions, std::move(caption), parent);
  for (QLabel* label : row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (label->text() != row->caption()) label->hide();
  }
  return row;
}

// The segment whose value equals `value`, or none highlighted.
template <typename T>
void selectMatchingSegment(SegmentedButton* choice, const std::vector<T>& values, const T& value) {
  // `values` must line up with the segments, index for index. For {400, 700}, a weight of 700
  // picks segment 1, while 600 leaves -1 and clears the highlight.
  int index = -1;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] == value) index = static_cast<int>(i);
  }
  if (index >= 0) {
    choice->setSelectedIndex(index);
    return;
  }
  // An exclusive group keeps one checked; loosen it to clear them all.
  QButtonGroup* group = choice->segment(0)->group();
  // Signals are held back on the group and on the buttons: clearing the highlight is display, and
  // must not reach the theme as a choice by the writer.
  const QSignalBlocker blocker(group);
  group->setExclusive(false);
  for (std::size_t i = 0; i < values.size(); ++i) {
    QAbstractButton* button = choice->segment(static_cast<int>(i));
    const QSignalBlocker quiet(button);
    button->setChecked(false);
  }
  // Exclusive again, so that the next click leaves one segment checked.
  group->setExclusive(true);
}

// What an import brings back from the worker thread: the new asset's id or the error, one of the
// two.
struct ImportOutcome {
  std::optional<QString> assetId;
  std::optional<assets::AssetError> error;
};

}  // namespace

// Gives a null image when the file cannot be read or needs more memory than the limit. At 4 bytes
// a pixel, 4000 x 4000 takes about 61 MB and fits, while 5000 x 5000 takes about 95 MB and is
// refused.
QImage loadThemeImagePreview(const QString& path) {
  QImageReader reader(path);
  reader.setAllocationLimit(kPreviewAllocationMb);
  QImage image;
  if (!reader.read(&image)) return {};
  return image;
}

// ---- ThemeImagePicker ----

ThemeImagePicker::ThemeImagePicker(bool chapter, DesignThemeCubit& cubit, ThemeImageServices services,
                                   QObject* importHolder, QWidget* parent)
    : QWidget(parent), chapter_(chapter), cubit_(cubit), services_(std::move(services)), importHolder_(importHolder) {
  const ThemeData theme = currentAppTheme();
  setObjectName(chapter ? QStringLiteral("chapterImagePicker") : QStringLiteral("customOrnamentPicker"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  auto* upload = new QPushButton(formIcon(QStringLiteral("upload_file"), theme.colorScheme.onSecondaryContainer, 18),
                                 QStringLiteral("Upload Image"), this);
  upload->setObjectName(QStringLiteral("uploadImageButton"));
  upload->setCursor(Qt::PointingHandCursor);
  upload->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:18px;"
                                       "padding:8px 16px;}QPushButton:disabled{opacity:0.6;}")
                            .arg(theme.colorScheme.secondaryContainer.name(), theme.colorScheme.onSecondaryContainer.name()));
  upload_ = upload;
  row->addWidget(upload_);
  auto* remove = new QToolButton(this);
  remove->setObjectName(QStringLiteral("removeImageButton"));
  remove->setIcon(formIcon(QStringLiteral("delete_outline"), theme.colorScheme.error, 18));
  remove->setIconSize(QSize(18, 18));
  remove->setAutoRaise(true);
  remove->setToolTip(chapter ? QStringLiteral("Remove image") : QStringLiteral("Remove ornament image"));
  remove->setAccessibleName(remove->toolTip());
  remove_ = remove;
  row->addWidget(remove_);
  row->addStretch(1);
  column->addLayout(row);

  preview_ = new QLabel(this);
  preview_->setObjectName(QStringLiteral("imagePreview"));
  preview_->setAlignment(Qt::AlignCenter);
  const QColor border = theme.colorScheme.outlineVariant.isValid() ? theme.colorScheme.outlineVariant
                                                                   : theme.colorScheme.onBackground;
  preview_->setStyleSheet(QStringLiteral("QLabel{border:1px solid %1;border-radius:4px;}").arg(border.name()));
  // Hidden until showPreview() has a file to draw.
  preview_->hide();
  column->addSpacing(8);
  column->addWidget(preview_);
  column->addSpacing(12);

  // Both ranges are cut into 18 steps: 24 to 96 moves by 4 pt, 12 to 48 by 2 pt.
  const double min = chapter ? 24 : 12;
  const double max = chapter ? 96 : 48;
  height_ = plainSliderRow(min, max, 18, [](double v) { return QStringLiteral("Image Max Height: %1 pt").arg(wholeText(v)); },
                       this);
  column->addWidget(height_);
  // One field is filled, the one for this picker's kind of picture, so the rest of the theme is
  // carried over by copyWith().
  connect(height_, &SliderRow::valueChanged, this, [this](double v) {
    DesignTheme::Changes changes;
    if (chapter_) {
      changes.chapterImageMaxHeight = v;
    } else {
      changes.customOrnamentMaxHeight = v;
    }
    cubit_.updateTheme([changes](const DesignTheme& theme) { return theme.copyWith(changes); });
  });
  connect(upload_, &QAbstractButton::clicked, this, &ThemeImagePicker::pickImage);
  // Clears the asset id in the theme and nothing else: the height stays for a later picture, and
  // no call here removes the stored asset.
  connect(remove_, &QAbstractButton::clicked, this, [this] {
    DesignTheme::Changes changes;
    if (chapter_) {
      changes.chapterImageAssetId = std::optional<QString>();
    } else {
      changes.customOrnamentAssetId = std::optional<QString>();
    }
    cubit_.updateTheme([changes](const DesignTheme& theme) { return theme.copyWith(changes); });
  });
}

// Takes the theme's values from the owning panel's apply(). A new asset id looks the file up
// again; a new height alone, as while the slider moves, reuses the file found before and just
// redraws it.
void ThemeImagePicker::display(const std::optional<QString>& assetId, double maxHeight) {
  maxHeight_ = maxHeight;
  // loadedOnce_ makes the first call look the file up whatever assetId_ holds by then.
  const bool changed = !loadedOnce_ || assetId != assetId_;
  assetId_ = assetId;
  loadedOnce_ = true;
  upload_->setText(assetId_ ? QStringLiteral("Replace Image") : QStringLiteral("Upload Image"));
  remove_->setVisible(assetId_.has_value());
  height_->setValue(maxHeight);
  height_->setAccessibleName((chapter_ ? QStringLiteral("Chapter image max height: %1 pt")
                                       : QStringLiteral("Ornament image max height: %1 pt"))
                                 .arg(wholeText(maxHeight)));
  // Before showPreview(), which draws from loadedFile_.
  if (changed) loadImageFile();
  showPreview();
}

void ThemeImagePicker::loadImageFile() {
  // Cleared first, so a failed lookup or a removed id does not leave the former picture on show.
  loadedFile_.reset();
  if (!assetId_ || !services_.assets) return;
  // A quick row read and a file check; the decoding is bounded below.
  auto file = services_.assets->getAssetFile(assetId_->toStdString());
  if (file) loadedFile_ = *file;
}

// Ends in one of three ways: hidden without a file, an icon when the file cannot be decoded, or
// the scaled picture. The file is decoded anew at each call that has one.
void ThemeImagePicker::showPreview() {
  if (!loadedFile_) {
    preview_->hide();
    broken_ = false;
    return;
  }
  const QImage image = loadThemeImagePreview(*loadedFile_);
  // Two pixels for each point: a height of 48 pt gives a box of 96.
  const int boxHeight = static_cast<int>(maxHeight_ * 2);
  broken_ = image.isNull();
  if (broken_) {
    preview_->setPixmap(formIcon(QStringLiteral("broken_image"), currentAppTheme().colorScheme.onSurfaceVariant, 32)
                            .pixmap(32, 32));
    preview_->setAccessibleName(QStringLiteral("Image could not be shown"));
  } else {
    // The 2 pixels taken off leave room for the 1 px border on both sides, and the max keeps the
    // size at 1 or more while the widget is very narrow. With a width of 302 and a box of 96, a
    // 400 x 200 picture is fitted into 300 x 94 and becomes 188 x 94; a smaller picture of the
    // same shape is enlarged to that size.
    const QSize fit = image.size().scaled(QSize(std::max(1, width() - 2), std::max(1, boxHeight - 2)), Qt::KeepAspectRatio);
    preview_->setPixmap(QPixmap::fromImage(image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    preview_->setAccessibleName(QStringLiteral("Image preview"));
  }
  preview_->setMaximumHeight(boxHeight);
  preview_->show();
}

// busy_ turns pickImage() away, and the disabled button with its hourglass shows it. While the
// picker lives, each way out of an import has to end in setBusy(false), or the button stays
// disabled.
void ThemeImagePicker::setBusy(bool busy) {
  busy_ = busy;
  upload_->setEnabled(!busy);
  const ThemeData theme = currentAppTheme();
  upload_->setIcon(busy ? formIcon(QStringLiteral("hourglass_empty"), theme.colorScheme.onSecondaryContainer, 16)
                        : formIcon(QStringLiteral("upload_file"), theme.colorScheme.onSecondaryContainer, 18));
}

void ThemeImagePicker::pickImage() {
  if (busy_) return;
  const QString failure = chapter_ ? QStringLiteral("Failed to import image") : QStringLiteral("Failed to import ornament image");
  // Set before the file dialog opens, since events may be handled while it is up and a second
  // click must not open another.
  setBusy(true);
  QPointer<ThemeImagePicker> self(this);
  const QString path = services_.chooseFile
                           ? services_.chooseFile(this)
                           : pickImageFile(this, QStringLiteral("Choose image"), QStringLiteral("Images (*.png *.jpg *.jpeg)"))
                                 .value_or(QString());
  // The picker can be deleted while the dialog is open, for instance when the theme's image
  // position turns to none. No member may be touched after that, so this check comes before the
  // others.
  if (!self) return;
  if (path.isEmpty()) {
    setBusy(false);
    return;
  }
  const QFileInfo info(path);
  // The file can vanish between being chosen and being looked at here.
  if (!info.exists()) {
    showAppErrorSnackBar(this, ErrorInfo(QStringLiteral("the file is gone")), failure);
    setBusy(false);
    return;
  }
  // Measured on disk before the import starts; a file of exactly kThemeImageMaxBytes still passes.
  if (info.size() > kThemeImageMaxBytes) {
    showAppSnackBar(this, QStringLiteral("Image must be under 2 MB"), SnackBarLevel::error);
    setBusy(false);
    return;
  }
  // Without a holder the watcher below would have no owner.
  if (!services_.assets || !importHolder_) {
    showAppErrorSnackBar(this, ErrorInfo(QStringLiteral("no asset store")), failure);
    setBusy(false);
    return;
  }
  // The worker gets copies of the project id, path, type and shared repository pointer, so it uses
  // neither the picker nor the cubit from its thread.
  const std::string projectId = cubit_.projectId();
  const std::string type = chapter_ ? "chapter_header" : "ornament";
  auto repository = services_.assets;
  // Parented to the holder, not to the picker: an import goes on when the picker is deleted. The
  // handler goes with the holder, so the plain cubit pointer is not used after that.
  auto* watcher = new QFutureWatcher<ImportOutcome>(importHolder_.data());
  DesignThemeCubit* cubit = &cubit_;
  const bool chapter = chapter_;
  connect(watcher, &QFutureWatcher<ImportOutcome>::finished, watcher, [watcher, self, cubit, chapter, failure] {
    const ImportOutcome outcome = watcher->result();
    // Deferred, because the watcher is still sending its signal.
    watcher->deleteLater();
    if (outcome.assetId) {
      // Made also when the picker closed meanwhile: the panel, and so the workspace, is still there.
      DesignTheme::Changes changes;
      if (chapter) {
        changes.chapterImageAssetId = std::optional<QString>(*outcome.assetId);
      } else {
        changes.customOrnamentAssetId = std::optional<QString>(*outcome.assetId);
      }
      // Takes effect on the theme active when the import ends, which may differ from the one
      // active when the file was chosen.
      cubit->updateTheme([changes](const DesignTheme& theme) { return theme.copyWith(changes); });
    }
    // The rest needs the picker itself; when it is gone, an error goes unshown.
    if (!self) return;
    if (outcome.error) {
      QString shown = failure;
      if (outcome.error->kind == assets::AssetErrorKind::contentMismatch) {
        // The writer learns why before being asked to try again.
        shown = QString::fromUtf8(assets::kContentMismatchMessage) + QLatin1Char(' ') + failure;
      }
      showAppErrorSnackBar(self, ErrorInfo(QStringLiteral("asset import failed, kind %1")
                                               .arg(static_cast<int>(outcome.error->kind))),
                           shown);
    }
    self->setBusy(false);
  });
  // Started after the handler is connected, so an import that ends quickly is still heard. The
  // worker fills in the outcome and leaves the widgets to the handler, which runs on the UI
  // thread.
  watcher->setFuture(QtConcurrent::run([repository, projectId, path, type] {
    ImportOutcome outcome;
    auto imported = repository->importImage(projectId, path, type);
    if (imported) {
      outcome.assetId = QString::fromStdString(imported.value().id);
    } else {
      outcome.error = imported.error();
    }
    return outcome;
  }));
}

// ---- ChapterHeadingPanel ----

ChapterHeadingPanel::ChapterHeadingPanel(DesignThemeCubit& cubit, ThemeImageServices services, QWidget* parent)
    : ThemePanelBase(cubit, parent), services_(std::move(services)) {
  const ThemeData theme = currentAppTheme();
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(12);

  // The first eight families are offered. apply() cuts the same list in the same way, and the two
  // have to agree.
  std::vector<DropDownField::Item> fonts;
  for (const QString& family : typographyFontFamilies().mid(0, 8)) fonts.push_back({family, family});
  font_ = new DropDownField(QStringLiteral("Heading Font"), {}, fonts, this);
  column_->addWidget(font_);
  connect(font_, &DropDownField::chosen, this, [this](const QVariant& value) {
    // An empty choice is ignored and leaves the theme's font as it is.
    if (!value.toString().isEmpty()) change({.headingFontFamily = value.toString()});
  });

  // The items carry the enumerator's number and apply() finds the current one by that number, so
  // the order of the items is free.
  numberFormat_ = new DropDownField(QStringLiteral("Chapter Number Format"), {},
                                    {{QStringLiteral("Numeric (1, 2, 3)"), static_cast<int>(ChapterNumberFormat::numeric)},
                                     {QStringLiteral("Spelled Out (One, Two)"), static_cast<int>(ChapterNumberFormat::spelledOut)},
                                     {QStringLiteral("Roman (I, II, III)"), static_cast<int>(ChapterNumberFormat::roman)},
                                     {QStringLiteral("None"), static_cast<int>(ChapterNumberFormat::none)}},
                                    this);
  column_->addWidget(numberFormat_);
  connect(numberFormat_, &DropDownField::chosen, this, [this](const QVariant& value) {
    // An invalid QVariant would turn into 0 and select whatever enumerator has that number.
    if (value.isValid()) change({.chapterNumberFormat = static_cast<ChapterNumberFormat>(value.toInt())});
  });

  titleCase_ = new DropDownField(QStringLiteral("Title Case"), {},
                                 {{QStringLiteral("As Written"), static_cast<int>(ChapterTitleCase::asWritten)},
                                  {QStringLiteral("UPPERCASE"), static_cast<int>(ChapterTitleCase::uppercase)},
                                  {QStringLiteral("Title Case"), static_cast<int>(ChapterTitleCase::titleCase)},
                                  {QStringLiteral("lowercase"), static_cast<int>(ChapterTitleCase::lowercase)}},
                                 this);
  column_->addWidget(titleCase_);
  connect(titleCase_, &DropDownField::chosen, this, [this](const QVariant& value) {
    if (value.isValid()) change({.chapterTitleCase = static_cast<ChapterTitleCase>(value.toInt())});
  });

  // 14 steps from 14 to 28, so 1 pt each.
  titleSize_ = plainSliderRow(14, 28, 14, [](double v) { return QStringLiteral("Title Font Size: %1 pt").arg(wholeText(v)); }, this);
  column_->addWidget(titleSize_);
  connect(titleSize_, &SliderRow::valueChanged, this, [this](double v) { change({.chapterTitleFontSize = v}); });

  column_->addWidget(sectionHeading(QStringLiteral("Title Weight"), this));
  weight_ = new SegmentedButton({{QStringLiteral("Normal"), {}}, {QStringLiteral("Bold"), {}}}, 0, this);
  column_->addWidget(weight_);
  // Index 0 stands for 400 and index 1 for 700, the order of the list that apply() matches
  // against, so the two change together.
  connect(weight_, &SegmentedButton::selectionChanged, this,
          [this](int index) { change({.chapterTitleFontWeight = index == 0 ? 400 : 700}); });

  column_->addWidget(sectionHeading(QStringLiteral("Title Alignment"), this));
  alignment_ = new SegmentedButton({{QStringLiteral("Justified"), {}}, {QStringLiteral("Left-aligned"), {}}}, 0, this);
  column_->addWidget(alignment_);
  connect(alignment_, &SegmentedButton::selectionChanged, this, [this](int index) {
    change({.chapterTitleAlignment = index == 0 ? BodyTextAlignment::justified : BodyTextAlignment::left});
  });

  sink_ = plainSliderRow(0, 12, 12, [](double v) { return QStringLiteral("Sink from Top: %1 lines").arg(wholeText(v)); }, this);
  column_->addWidget(sink_);
  // The slider gives a double, and a plain cast would cut it: 2.9999 rounds to 3 lines here, where
  // a cast would give 2.
  connect(sink_, &SliderRow::valueChanged, this,
          [this](double v) { change({.chapterSinkLines = static_cast<std::int64_t>(std::llround(v))}); });

  opening_ = new DropDownField(QStringLiteral("Opening Paragraph"), {},
                               {{QStringLiteral("Plain"), static_cast<int>(OpeningParagraphStyle::plain)},
                                {QStringLiteral("Small Caps Lead-in"), static_cast<int>(OpeningParagraphStyle::smallCapsLeadIn)},
                                {QStringLiteral("Drop Cap"), static_cast<int>(OpeningParagraphStyle::dropCap)}},
                               this);
  column_->addWidget(opening_);
  connect(opening_, &DropDownField::chosen, this, [this](const QVariant& value) {
    if (value.isValid()) change({.openingParagraphStyle = static_cast<OpeningParagraphStyle>(value.toInt())});
  });

  // A widget of its own, so the heading and the choice show and hide together.
  dropCapGroup_ = new QWidget(this);
  auto* dropColumn = new QVBoxLayout(dropCapGroup_);
  dropColumn->setContentsMargins(0, 0, 0, 0);
  dropColumn->setSpacing(8);
  dropColumn->addWidget(sectionHeading(QStringLiteral("Drop Cap Lines"), dropCapGroup_));
  dropCap_ = new SegmentedButton({{QStringLiteral("2 lines"), {}}, {QStringLiteral("3 lines"), {}}}, 1, dropCapGroup_);
  dropColumn->addWidget(dropCap_);
  column_->addWidget(dropCapGroup_);
  connect(dropCap_, &SegmentedButton::selectionChanged, this,
          [this](int index) { change({.dropCapLines = index == 0 ? 2 : 3}); });

  afterBreak_ = new SwitchRow(QStringLiteral("Also apply after scene breaks"),
                              QStringLiteral("Use opening style for the first paragraph after each scene break"), {}, false,
                              this);
  column_->addWidget(afterBreak_);
  connect(afterBreak_, &SwitchRow::toggled, this,
          [this](bool on) { change({.applyOpeningStyleAfterSceneBreak = on}); });

  auto* line = new QFrame(this);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:%1;").arg(theme.colorScheme.outlineVariant.name()));
  column_->addWidget(line);
  QLabel* title = styledLabel(QStringLiteral("Chapter Header Image"), theme.textTheme.titleMedium, this);
  title->setTextFormat(Qt::PlainText);
  column_->addWidget(title);
  column_->addWidget(sectionHeading(QStringLiteral("Image Position"), this));
  position_ = new SegmentedButton(
      {{QStringLiteral("None"), {}}, {QStringLiteral("Above Title"), {}}, {QStringLiteral("Below Title"), {}}}, 0, this);
  column_->addWidget(position_);
  // The index is cast straight to the enum here and back in apply(), so the segments have to stand
  // in the order of the enumerators' numbers, from 0.
  connect(position_, &SegmentedButton::selectionChanged, this,
          [this](int index) { change({.chapterImagePosition = static_cast<ChapterImagePosition>(index)}); });
  // Comes last, since apply() uses each control made above without a null check.
  follow();
}

void ChapterHeadingPanel::apply(const DesignTheme& theme) {
  // A family outside the offered eight shows as Garamond in the field.
  font_->setCurrentValue(typographyFontFamilies().mid(0, 8).contains(theme.headingFontFamily) ? theme.headingFontFamily
                                                                                              : QStringLiteral("Garamond"));
  numberFormat_->setCurrentValue(static_cast<int>(theme.chapterNumberFormat));
  titleCase_->setCurrentValue(static_cast<int>(theme.chapterTitleCase));
  titleSize_->setValue(theme.chapterTitleFontSize);
  titleSize_->setAccessibleName(QStringLiteral("Chapter title font size: %1 pt").arg(wholeText(theme.chapterTitleFontSize)));
  // A weight other than 400 or 700 leaves both segments unmarked instead of showing a wrong one.
  selectMatchingSegment<std::int64_t>(weight_, {400, 700}, theme.chapterTitleFontWeight);
  selectMatchingSegment(alignment_, std::vector<BodyTextAlignment>{BodyTextAlignment::justified, BodyTextAlignment::left},
                 theme.chapterTitleAlignment);
  sink_->setValue(static_cast<double>(theme.chapterSinkLines));
  sink_->setAccessibleName(QStringLiteral("Chapter sink: %1 lines from top").arg(theme.chapterSinkLines));
  opening_->setCurrentValue(static_cast<int>(theme.openingParagraphStyle));
  selectMatchingSegment<std::int64_t>(dropCap_, {2, 3}, theme.dropCapLines);
  // A drop cap shows both the line count and the scene break switch, small caps just the switch,
  // and a plain opening neither.
  dropCapGroup_->setVisible(theme.openingParagraphStyle == OpeningParagraphStyle::dropCap);
  afterBreak_->setChecked(theme.applyOpeningStyleAfterSceneBreak);
  afterBreak_->setVisible(theme.openingParagraphStyle != OpeningParagraphStyle::plain);
  position_->setSelectedIndex(static_cast<int>(theme.chapterImagePosition));
  // The pointer is cleared so that a later theme with a position makes a new picker. An import
  // still running belongs to this panel and is not stopped by the delete.
  if (theme.chapterImagePosition == ChapterImagePosition::none) {
    delete picker_;
    picker_ = nullptr;
    return;
  }
  // One picker is kept while a position is set, so the file it found and its busy state last
  // through other edits.
  if (!picker_) {
    // The panel is passed twice, as the holder of imports and as the parent widget.
    picker_ = new ThemeImagePicker(true, cubit(), services_, this, this);
    column_->addWidget(picker_);
    // A child added to a parent that is already on screen stays hidden until it is shown.
    picker_->setVisible(true);
  }
  picker_->display(theme.chapterImageAssetId, theme.chapterImageMaxHeight);
}

// ---- OrnamentPanel ----

OrnamentPanel::OrnamentPanel(DesignThemeCubit& cubit, ThemeImageServices services, QWidget* parent)
    : ThemePanelBase(cubit, parent), services_(std::move(services)) {
  const ThemeData theme = currentAppTheme();
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(12);
  QLabel* title = styledLabel(QStringLiteral("Scene Break Ornament"), theme.textTheme.titleMedium, this);
  title->setTextFormat(Qt::PlainText);
  column_->addWidget(title);
  auto* group = new QWidget(this);
  group->setAccessibleName(QStringLiteral("Scene break ornament selection"));
  auto* flow = new FlowLayout(group, 8, 8);
  // Runs by number up to customImage, so a new ornament has to go before it in the enum, and the
  // numbers must have no gaps.
  for (int i = 0; i <= static_cast<int>(SceneBreakOrnament::customImage); ++i) {
    const auto ornament = static_cast<SceneBreakOrnament>(i);
    auto* chip = new ChoiceChip(sceneBreakLabel(ornament), {}, group);
    flow->addWidget(chip);
    // A chip's place in chips_ is its ornament's number, which apply() compares with the theme's.
    chips_.push_back(chip);
    connect(chip, &QAbstractButton::clicked, this, [this, ornament] { change({.sceneBreakOrnament = ornament}); });
  }
  column_->addWidget(group);
  // The chips must exist by now, as apply() marks the chosen one among them.
  follow();
}

void OrnamentPanel::apply(const DesignTheme& theme) {
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    chips_[i]->setSelected(static_cast<int>(i) == static_cast<int>(theme.sceneBreakOrnament));
  }
  // The picker lives as long as the custom picture is the chosen ornament. Leaving that choice
  // deletes the widget but does not touch the theme's asset id, so coming back shows the same
  // picture.
  if (theme.sceneBreakOrnament != SceneBreakOrnament::customImage) {
    delete picker_;
    picker_ = nullptr;
    return;
  }
  if (!picker_) {
    // `false` makes it the ornament's picker, with the 12 to 48 pt range and the ornament's fields
    // of the theme.
    picker_ = new ThemeImagePicker(false, cubit(), services_, this, this);
    column_->addWidget(picker_);
    picker_->setVisible(true);
  }
  picker_->display(theme.customOrnamentAssetId, theme.customOrnamentMaxHeight);
}

}  // namespace tellwick::workspace
