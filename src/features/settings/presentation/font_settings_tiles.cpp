/*
 * Shows the two font choices and the import action as rows and keeps them in step with the font
 * cubit. State flows one way: the constructor renders the cubit's current state, later states
 * arrive through its stream, and a choice calls the cubit without touching the labels. The font
 * picker's callback holds the cubit, not this widget. Import runs the file picker, passes name and
 * bytes to the cubit and reports the outcome in a snack bar.
 */
#include "features/settings/presentation/font_settings_tiles.h"
#include "core/theme/color_style.h"

#include "core/utils/app_snack_bar.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/presentation/font_picker_sheet.h"
#include "features/settings/presentation/settings_widgets.h"
#include "platform/fonts/icon_font.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tellwick {

namespace {

// Cancelling the dialog gives nullopt, while a file that cannot be opened gives its name with
// empty bytes, so a caller can tell the two apart.
std::optional<PickedFontFile> pickWithDialog(QWidget* parent) {
  const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Import Custom Font"), QString(),
                                                    QStringLiteral("Fonts (*.ttf *.otf)"));
  if (path.isEmpty()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return PickedFontFile{QFileInfo(path).fileName(), {}};
  return PickedFontFile{QFileInfo(path).fileName(), file.readAll()};
}

}  // namespace

// The title is kept twice: as the button's text, which paintEvent does not draw, and in the label
// that shows it.
FontSettingsTile::FontSettingsTile(const QString& icon, const QString& title, bool chevron, QWidget* parent)
    : QAbstractButton(parent) {
  setText(title);
  setAccessibleName(title);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->setSpacing(16);
  layout->addWidget(settings::settingsIconLabel(icon, this));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(title, this);
  QFont titleFont = title_->font();
  titleFont.setPixelSize(16);
  title_->setFont(titleFont);
  subtitle_ = new QLabel(this);
  // The subtitle shows family names; as plain text, one that looks like markup is displayed
  // literally.
  subtitle_->setTextFormat(Qt::PlainText);
  settings::muteSettingsText(subtitle_);
  for (QLabel* label : {title_, subtitle_}) {
    // The row itself is the target of mouse events over its labels, so they press and hover it as
    // a whole.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(label);
  }
  layout->addLayout(texts, 1);
  if (chevron) layout->addWidget(settings::settingsIconLabel(QStringLiteral("chevron_right"), this));
}

// 56 px is the least height; a taller layout wins, so a layout hint of 64 gives 64.
QSize FontSettingsTile::sizeHint() const { return {320, qMax(56, layout()->sizeHint().height())}; }

// Only the background tint is painted here. The labels are child widgets and draw themselves on
// top of it.
void FontSettingsTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor text = palette().color(QPalette::WindowText);
  if (isDown()) {
    painter.fillRect(rect(), withAlpha(text, 0x1F));
  } else if (underMouse() || hasFocus()) {
    painter.fillRect(rect(), withAlpha(text, 0x14));
  }
}

// The cubit is held by reference and must outlive this widget. An empty picker is replaced by the
// file dialog, so picker_ can be called without a check.
FontSettingsTiles::FontSettingsTiles(FontCubit& cubit, FontFilePicker picker, QWidget* parent)
    : QWidget(parent), cubit_(cubit), picker_(picker ? std::move(picker) : FontFilePicker(pickWithDialog)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  loading_ = new QWidget(this);
  auto* loadingLayout = new QHBoxLayout(loading_);
  loadingLayout->setContentsMargins(16, 8, 16, 8);
  loadingLayout->setSpacing(16);
  loadingLayout->addWidget(settings::settingsIconLabel(QStringLiteral("font_download"), loading_));
  auto* loadingTitle = new QLabel(QStringLiteral("Fonts"), loading_);
  loadingLayout->addWidget(loadingTitle, 1);
  auto* progress = new QProgressBar(loading_);
  // An empty range puts the bar in its busy state, as the font state tells only that it is loading
  // and not how far it has come.
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedSize(48, 4);
  loadingLayout->addWidget(progress);
  layout->addWidget(loading_);

  appFont_ = new FontSettingsTile(QStringLiteral("text_fields"), QStringLiteral("App Font"), true, this);
  writingFont_ = new FontSettingsTile(QStringLiteral("edit_note"), QStringLiteral("Writing Font"), true, this);
  import_ = new FontSettingsTile(QStringLiteral("upload_file"), QStringLiteral("Import Custom Font"), false, this);
  import_->subtitleLabel()->setText(QStringLiteral("Add a .ttf or .otf file"));
  for (FontSettingsTile* tile : {appFont_, writingFont_, import_}) layout->addWidget(tile);

  connect(appFont_, &QAbstractButton::clicked, this, [this] { openPicker(true); });
  connect(writingFont_, &QAbstractButton::clicked, this, [this] { openPicker(false); });
  connect(import_, &QAbstractButton::clicked, this, &FontSettingsTiles::importCustomFont);

  // The current state is rendered by hand, so the tiles are filled without waiting for the stream
  // to report a change.
  render(cubit_.state());
  subscription_ = cubit_.stream().listen([this](const FontState& state) { render(state); });
}

// A loading state returns before the labels are touched, so its families are not shown; the next
// state that is not loading fills them in.
void FontSettingsTiles::render(const FontState& state) {
  loading_->setVisible(state.isLoading);
  for (FontSettingsTile* tile : {appFont_, writingFont_, import_}) tile->setVisible(!state.isLoading);
  if (state.isLoading) return;
  // Each family's name is written in the family itself.
  const auto showFamily = [](FontSettingsTile* tile, const QString& family) {
    QLabel* label = tile->subtitleLabel();
    label->setText(family);
    QFont font = label->font();
    font.setFamily(family);
    label->setFont(font);
  };
  showFamily(appFont_, state.appFontFamily);
  showFamily(writingFont_, state.writingFontFamily);
}

// The callback captures the cubit's address and not `this`, so a choice does not depend on these
// tiles still existing when it is made. sheet_ is a QPointer and turns null by itself once the
// sheet is deleted.
void FontSettingsTiles::openPicker(bool appFont) {
  const FontState& state = cubit_.state();
  FontCubit* cubit = &cubit_;
  auto onSelected = appFont ? std::function<void(const QString&)>([cubit](const QString& f) { cubit->setAppFont(f); })
                            : std::function<void(const QString&)>([cubit](const QString& f) { cubit->setWritingFont(f); });
  sheet_ = showFontPickerSheet(this, appFont ? state.appFontFamily : state.writingFontFamily, std::move(onSelected),
                               appFont ? QStringLiteral("App Font") : QStringLiteral("Writing Font"),
                               state.customFonts);
}

void FontSettingsTiles::importCustomFont() {
  // The default picker runs a modal dialog with its own event loop, in which this widget may be
  // destroyed. No member may be used after the call until `alive` has been checked.
  const QPointer<FontSettingsTiles> alive(this);
  const std::optional<PickedFontFile> picked = picker_(this);
  // The order matters: `picked` is dereferenced only once it is known to hold a value.
  if (!alive || !picked || picked->bytes.isEmpty() || picked->name.isEmpty()) return;
  const std::optional<QString> family = cubit_.importCustomFont(picked->bytes, picked->name);
  // Checked again before `this` serves as the snack bar's context, in case the import led to the
  // tiles being destroyed.
  if (!alive) return;
  if (!family) {
    showAppSnackBar(this, QStringLiteral("Could not import font"));
    return;
  }
  showAppSnackBar(this, QStringLiteral("Font \"%1\" imported").arg(*family), SnackBarLevel::success);
}

}  // namespace tellwick
