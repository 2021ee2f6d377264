/*
 * Fills a page that tells the user an update is needed, with the running and the required version
 * side by side in a box. Construction has two steps: build() creates the widgets and their texts,
 * then restyle() gives them fonts and colours from the stored theme. A theme change repeats only
 * the second step. Show and resize events refit the column's width, and the first show also queues
 * the tutorial callback. Both tutorial callbacks may be empty, in which case nothing is called.
 */
#include "features/update/presentation/force_update_screen.h"
#include "core/theme/color_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utils/responsive.h"
#include "core/versioning/version_check_repository.h"
#include "platform/fonts/icon_font.h"

namespace tellwick {

namespace {

constexpr int kPadding = 24;
constexpr char kVersionBoxName[] = "forceUpdateVersionBox";

// Covers a theme that leaves an optional colour unset: an invalid QColor gives way to the
// fallback.
QColor updateColourOr(const QColor& color, const QColor& fallback) { return color.isValid() ? color : fallback; }

QLabel* iconLabel(const QString& name, bool outlined, int size, QWidget* parent) {
  auto* label = new QLabel(name, parent);
  label->setFont(fonts::iconFont(outlined, size));
  label->setAlignment(Qt::AlignCenter);
  // Ties the label's height to the glyph size, so the font's own line spacing cannot widen the
  // gaps set in the column.
  label->setFixedHeight(size);
  label->setTextFormat(Qt::PlainText);
  label->setAccessibleName(QString());
  return label;
}

QLabel* textLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The style comes in by value, so replacing its weight leaves the theme's text style as it was.
// Without a weight the style's own one stays.
void applyTextStyle(QLabel* label, TextStyle textStyle, const QColor& color, std::optional<int> weight = std::nullopt) {
  if (weight) textStyle.fontWeight = *weight;
  label->setFont(toFont(textStyle));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

// Changes the colour and leaves the font alone: these labels need the icon font set in
// iconLabel(), and a text style would replace it.
void colorIcon(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

QString versionText(const std::optional<AppVersion>& version) {
  return version ? QStringLiteral("v") + version->toString() : QStringLiteral("unknown");
}

}  // namespace

ForceUpdateScreen::ForceUpdateScreen(const VersionCheckRepository& versions, const ThemeData& theme,
                                     ForceUpdateTutorial tutorial, QWidget* parent)
    : QWidget(parent), versions_(versions), theme_(theme), tutorial_(std::move(tutorial)) {
  setObjectName(QStringLiteral("forceUpdateScreen"));
  // The order matters: restyle() dereferences the labels that build() creates.
  build();
  restyle();
}

// Both getters return the text on screen, so the result carries the "v" prefix or is "unknown"; it
// is not a bare version number.
QString ForceUpdateScreen::currentVersionText() const { return yourValue_->text(); }
QString ForceUpdateScreen::requiredVersionText() const { return requiredValue_->text(); }

void ForceUpdateScreen::build() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* topBar = new QHBoxLayout;
  topBar->setContentsMargins(0, 0, 0, 0);
  topBar->addStretch();
  help_ = new QToolButton(this);
  help_->setObjectName(QStringLiteral("forceUpdateHelp"));
  help_->setText(QStringLiteral("help_outline"));
  help_->setFont(fonts::iconFont(false, 24));
  help_->setToolTip(QStringLiteral("Help"));
  help_->setAccessibleName(QStringLiteral("Help"));
  help_->setAutoRaise(true);
  help_->setFixedSize(48, 48);
  connect(help_, &QToolButton::clicked, this, [this] {
    // A click asks for the tutorial whether or not the first-visit request has already run;
    // tutorialAsked_ plays no part here.
    if (tutorial_.show) tutorial_.show(this);
  });
  topBar->addWidget(help_);
  root->addLayout(topBar);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  root->addWidget(scroll_, 1);

  // The scroll area stretches its content to the full width, so a wrapper takes that width and the
  // narrower column is centred inside it.
  auto* viewport = new QWidget;
  viewport->setAutoFillBackground(false);
  auto* centring = new QHBoxLayout(viewport);
  centring->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column_ = new QWidget(viewport);
  // The column, with stretch 1, grows first, up to the maximum set in constrainContent(); the two
  // plain stretches share the rest. With a limit of 400 in a wrapper 1000 wide, 952 remain inside
  // the padding and about 276 go to either side.
  centring->addStretch();
  centring->addWidget(column_, 1);
  centring->addStretch();
  scroll_->setWidget(viewport);
  scroll_->viewport()->setAutoFillBackground(false);

  auto* column = new QVBoxLayout(column_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Together with the stretch at the end, this centres the content vertically when there is height
  // to spare. On a low window both shrink to nothing and the page scrolls.
  column->addStretch();

  appIcon_ = iconLabel(QStringLiteral("edit_note"), false, 72, column_);
  column->addWidget(appIcon_);
  column->addSpacing(12);
  appName_ = textLabel(QStringLiteral("tellwick"), column_);
  appName_->setAlignment(Qt::AlignCenter);
  column->addWidget(appName_);
  column->addSpacing(32);

  updateIcon_ = iconLabel(QStringLiteral("system_update"), true, 48, column_);
  column->addWidget(updateIcon_);
  column->addSpacing(12);
  title_ = textLabel(QStringLiteral("Update Required"), column_);
  title_->setAlignment(Qt::AlignCenter);
  column->addWidget(title_);
  column->addSpacing(8);

  explanation_ = textLabel(QStringLiteral("A newer version of tellwick is required to continue. "
                                          "Please update to the latest version."),
                           column_);
  explanation_->setAlignment(Qt::AlignCenter);
  explanation_->setWordWrap(true);
  column->addWidget(explanation_);
  column->addSpacing(24);

  versionBox_ = new QWidget(column_);
  versionBox_->setObjectName(QLatin1String(kVersionBoxName));
  versionBox_->setAttribute(Qt::WA_StyledBackground);
  auto* rows = new QVBoxLayout(versionBox_);
  rows->setContentsMargins(16, 16, 16, 16);
  rows->setSpacing(8);
  // Creates one line of the version box, with the label at the left and the value at the right.
  // The new labels are handed back through the pointer references, so they land in the members
  // that restyle() colours later.
  const auto addRow = [&](const QString& label, const QString& value, QLabel*& labelOut, QLabel*& valueOut) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    labelOut = textLabel(label, versionBox_);
    valueOut = textLabel(value, versionBox_);
    row->addWidget(labelOut);
    row->addStretch();
    row->addWidget(valueOut);
    rows->addLayout(row);
  };
  addRow(QStringLiteral("Your version"), versionText(AppVersion::current()), yourLabel_, yourValue_);
  // The minimum version is read once, while the page is built. A value that changes afterwards
  // does not reach this label, as neither restyle() nor setTheme() touches the texts.
  addRow(QStringLiteral("Required version"), versionText(versions_.minVersion()), requiredLabel_, requiredValue_);
  column->addWidget(versionBox_);
  column->addSpacing(24);

  storeHint_ = textLabel(QStringLiteral("If you installed from an app store, check for updates there. "
                                        "Otherwise, download the latest version from our website."),
                         column_);
  storeHint_->setAlignment(Qt::AlignCenter);
  storeHint_->setWordWrap(true);
  column->addWidget(storeHint_);
  column->addStretch();
}

void ForceUpdateScreen::setTheme(const ThemeData& theme) {
  // Stored before restyling, because restyle() reads theme_ and takes no argument.
  theme_ = theme;
  restyle();
}

void ForceUpdateScreen::restyle() {
  const ColorScheme s = theme_.colorScheme.resolved();
  const TextTheme& text = theme_.textTheme;
  // The explanation and the store hint share this quieter colour; onSurface stands in when the
  // scheme has no onSurfaceVariant.
  const QColor secondaryText = updateColourOr(s.onSurfaceVariant, s.onSurface);

  colorIcon(appIcon_, s.primary);
  applyTextStyle(appName_, text.headlineLarge, s.primary, 700);
  colorIcon(updateIcon_, s.error);
  applyTextStyle(title_, text.headlineSmall, s.onSurface, 600);
  applyTextStyle(explanation_, text.bodyMedium, secondaryText);
  applyTextStyle(yourLabel_, text.bodyMedium, s.onSurface);
  // The user's own version takes the error colour and the required one the primary colour, which
  // sets the two numbers apart at the same weight.
  applyTextStyle(yourValue_, text.bodyMedium, s.error, 600);
  applyTextStyle(requiredLabel_, text.bodyMedium, s.onSurface);
  applyTextStyle(requiredValue_, text.bodyMedium, s.primary, 600);
  applyTextStyle(storeHint_, text.bodySmall, secondaryText);
  // The id selector keeps the background and the rounded corners on the box itself; a bare rule
  // would also apply to the labels inside it. The name must match the object name given in
  // build(), hence the shared constant.
  versionBox_->setStyleSheet(QStringLiteral("#%1 { background-color: %2; border-radius: 12px; }")
                                 .arg(QLatin1String(kVersionBoxName),
                                      cssColor(updateColourOr(s.surfaceContainerHighest, s.surface))));
}

void ForceUpdateScreen::constrainContent() {
  const DialogWidthConstraints limits = responsiveDialogConstraints(this);
  // The cast drops any fraction, so a limit of 560.8 becomes 560. As this is a maximum, the column
  // can still get narrower on a small window.
  column_->setMaximumWidth(static_cast<int>(limits.maxWidth));
}

void ForceUpdateScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  constrainContent();
}

void ForceUpdateScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  constrainContent();
  // The width is refitted on each show, but the tutorial is asked for once in the widget's life.
  // The flag is set before the timer fires, so a quick hide and show cannot queue a second
  // request.
  if (tutorialAsked_) return;
  tutorialAsked_ = true;
  // After the first frame, as the page's own content comes first.
  QTimer::singleShot(0, this, [this] {
    if (tutorial_.showIfNeeded) tutorial_.showIfNeeded(this);
  });
}

}  // namespace tellwick
