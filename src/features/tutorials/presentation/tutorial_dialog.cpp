/*
 * Builds the tutorial's dialog in one pass from a TutorialData: icon, title, scrolling paragraphs
 * and a closing button, stacked from top to bottom. The texts go into labels, and title() and
 * paragraphs() read them back from there, so the data is not needed after construction. The button
 * ends the dialog through accept(), which emits finished() for whoever opened it.
 */
#include "features/tutorials/presentation/tutorial_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/apply_theme.h"
#include "core/utils/responsive.h"
#include "features/tutorials/domain/tutorial_content.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::tutorials {

namespace {

constexpr int kTutorialIconSize = 40;
constexpr int kParagraphGap = 12;
constexpr int kPadding = 24;
const QString kOutlinedSuffix = QStringLiteral("_outlined");

QLabel* tutorialIconLabel(const QString& icon, QWidget* parent) {
  // The suffix picks the font set and is then cut from the name: "folder_outlined" loses its last
  // 9 characters and becomes "folder" in the outlined font. A name without the suffix is passed on
  // whole.
  const bool outlined = icon.endsWith(kOutlinedSuffix);
  auto* label = new QLabel(outlined ? icon.chopped(kOutlinedSuffix.size()) : icon, parent);
  label->setObjectName(QStringLiteral("tutorialIcon"));
  label->setFont(fonts::iconFont(outlined, kTutorialIconSize));
  label->setAlignment(Qt::AlignCenter);
  label->setTextFormat(Qt::PlainText);
  label->setForegroundRole(QPalette::Highlight);
  label->setAccessibleName(QString());
  return label;
}

}  // namespace

TutorialDialog::TutorialDialog(const TutorialData& data, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("tutorialDialog"));
  setWindowTitle(data.title);
  setAccessibleName(data.title);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  root->setSpacing(16);

  root->addWidget(tutorialIconLabel(data.icon, this));

  title_ = new QLabel(data.title, this);
  title_->setObjectName(QStringLiteral("tutorialTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  QFont titleFont = font();
  titleFont.setPixelSize(24);
  title_->setFont(titleFont);
  root->addWidget(title_);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The body is read with the dialog, not a nameless Tab stop of its own.
  scroll->setFocusPolicy(Qt::NoFocus);
  // The column follows the viewport's width, which lets the word-wrapped labels break their lines
  // instead of running out sideways, where no scroll bar would reach them.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QWidget;
  column->setAutoFillBackground(false);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(kParagraphGap);
  QFont bodyFont = font();
  bodyFont.setPixelSize(14);
  for (const QString& text : data.paragraphs) {
    auto* paragraph = new QLabel(text, column);
    paragraph->setTextFormat(Qt::PlainText);
    paragraph->setWordWrap(true);
    paragraph->setFont(bodyFont);
    paragraph->setForegroundRole(QPalette::WindowText);
    columnLayout->addWidget(paragraph);
    paragraphs_.append(paragraph);
  }
  // Takes up the spare height, so a short text stays at the top instead of its paragraphs being
  // spread apart.
  columnLayout->addStretch();
  // The scroll area becomes the column's owner here and switches its background filling on, so the
  // reset has to come after this call.
  scroll->setWidget(column);
  // The scroll area fills what it holds with the window's colour, a darker
  // band on the card that reads as a selection: the body lies on the card.
  column->setAutoFillBackground(false);
  // The stretch of 1 gives spare height to the body; a long text scrolls while the title and the
  // button stay in view.
  root->addWidget(scroll, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  gotIt_ = new QPushButton(QStringLiteral("Got it"), this);
  gotIt_->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
  gotIt_->setDefault(true);
  connect(gotIt_, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(gotIt_);
  root->addLayout(buttons);

  applyResponsiveDialogConstraints(this, parent ? parent : this);
}

QString TutorialDialog::title() const { return title_->text(); }

QStringList TutorialDialog::paragraphs() const {
  QStringList texts;
  for (const QLabel* label : paragraphs_) texts << label->text();
  return texts;
}

}  // namespace tellwick::tutorials
