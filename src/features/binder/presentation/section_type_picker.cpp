/*
 * Offers the section types as a scrolling list of rows with radio marks and reports the one
 * clicked. The picker builds its rows once, from ranges of the SectionType enum, and marks the
 * current type; a click sends the row's type out through picked, an empty type standing for the
 * default. Hover and focus aside, a row paints itself from values fixed when it is made. The
 * function at the end shows the picker in a modal layer and sees to it that the caller hears no
 * more than one answer, whether a row was picked or the layer finished without a pick.
 */
#include "features/binder/presentation/section_type_picker.h"

#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/text_theme.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"

namespace tellwick::binder {

QString sectionTypeDescription(SectionType type) {
  switch (type) {
    case SectionType::chapter:
      return QStringLiteral("Standard manuscript chapter");
    case SectionType::scene:
      return QStringLiteral("Scene within a chapter");
    case SectionType::beat:
      return QStringLiteral("Story structure marker");
    case SectionType::part:
      return QStringLiteral("Major division (Part I, II, ...)");
    case SectionType::prologue:
      return QStringLiteral("Opening section");
    case SectionType::epilogue:
      return QStringLiteral("Closing section");
    case SectionType::interlude:
      return QStringLiteral("Between-chapter break");
    case SectionType::asIs:
      return QStringLiteral("Preserve formatting as-is in compile");
    case SectionType::halfTitle:
      return QStringLiteral("Book title, no author");
    case SectionType::titlePage:
      return QStringLiteral("Full title and author");
    case SectionType::copyrightPage:
      return QStringLiteral("Legal and publication info");
    case SectionType::dedication:
      return QStringLiteral("\"For...\" page");
    case SectionType::epigraph:
      return QStringLiteral("Opening quote or excerpt");
    case SectionType::foreword:
      return QStringLiteral("Introductory essay");
    case SectionType::appendix:
      return QStringLiteral("Supplementary reference material");
    case SectionType::acknowledgments:
      return QStringLiteral("Thanks and credits");
    case SectionType::aboutAuthor:
      return QStringLiteral("Author biography");
    case SectionType::alsoBy:
      return QStringLiteral("Other works by author");
    case SectionType::glossary:
      return QStringLiteral("Term definitions");
    case SectionType::colophon:
      return QStringLiteral("Book production details");
  }
  // For a value no case names. A row with an empty description is laid out as a single line.
  return {};
}

SectionTypeChoice::SectionTypeChoice(const QString& label, const QString& description, bool selected, bool showsMark,
                                     const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent),
      label_(label),
      description_(description),
      selected_(selected),
      showsMark_(showsMark),
      theme_(theme) {
  setText(label);
  setAccessibleName(label);
  setAccessibleDescription(description);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Has to come before setChecked(), which does nothing on a button that is not checkable. A row
  // without a mark is therefore not checked, though selected_ still paints its label bolder and in
  // the primary colour.
  setCheckable(showsMark);
  setChecked(selected);
  setMinimumHeight(48);
}

QSize SectionTypeChoice::sizeHint() const { return QSize(320, description_.isEmpty() ? 48 : 56); }

void SectionTypeChoice::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SectionTypeChoice::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void SectionTypeChoice::paintEvent(QPaintEvent*) {
  const ColorScheme scheme = projects::schemeOf(theme_);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Focus wins over hover: a focused row gets the stronger wash wherever the pointer is.
  if (hovered_ || hasFocus()) {
    QColor wash = scheme.onSurface;
    wash.setAlphaF(hasFocus() ? 0.12 : 0.06);
    painter.fillRect(rect(), wash);
  }
  int x = 16;
  if (showsMark_) {
    // The box is 18 wide and centred: in a row 56 high it starts at 19. Taking 1 off each side
    // leaves room for the outer half of the 2 pixel pen; taking 5 off leaves a dot 8 wide.
    const QRectF ring(x, height() / 2.0 - 9, 18, 18);
    painter.setPen(QPen(selected_ ? scheme.primary : scheme.onSurfaceVariant, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring.adjusted(1, 1, -1, -1));
    if (selected_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(scheme.primary);
      painter.drawEllipse(ring.adjusted(5, 5, -5, -5));
    }
    // 18 for the ring and a gap of 16, so the text starts at 50 beside a mark and at 16 without
    // one.
    x += 34;
  }
  QFont labelFont = toFont(theme_.textTheme.bodyLarge);
  if (selected_) labelFont.setWeight(QFont::DemiBold);
  const QFontMetrics labelMetrics(labelFont);
  QFont smallFont = toFont(theme_.textTheme.bodySmall);
  const QFontMetrics smallMetrics(smallFont);
  const int textHeight = labelMetrics.height() + (description_.isEmpty() ? 0 : 2 + smallMetrics.height());
  int y = (height() - textHeight) / 2;
  // this-> is needed, since the new variable already hides the method in its own initialiser. A
  // marked row 320 wide leaves 320 - 50 - 16 = 254 for the text, and longer text is cut with an
  // ellipsis.
  const int width = this->width() - x - 16;
  painter.setFont(labelFont);
  painter.setPen(selected_ ? scheme.primary : scheme.onSurface);
  painter.drawText(QRect(x, y, width, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   labelMetrics.elidedText(label_, Qt::ElideRight, width));
  if (!description_.isEmpty()) {
    y += labelMetrics.height() + 2;
    painter.setFont(smallFont);
    painter.setPen(scheme.onSurfaceVariant);
    painter.drawText(QRect(x, y, width, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     smallMetrics.elidedText(description_, Qt::ElideRight, width));
  }
}

QWidget* sectionTypeGroupHeader(const QString& text, const ThemeData& theme, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  projects::styleLabel(label, theme.textTheme.labelSmall, projects::schemeOf(theme).onSurfaceVariant, QFont::DemiBold);
  label->setContentsMargins(16, 12, 16, 4);
  projects::markAsAccessibleHeading(label);
  return label;
}

namespace {

QFrame* sectionTypePickerDivider(const ThemeData& theme, QWidget* parent) {
  auto* rule = new QFrame(parent);
  rule->setFrameShape(QFrame::HLine);
  rule->setFixedHeight(1);
  rule->setStyleSheet(
      QStringLiteral("background: %1; border: none;").arg(projects::schemeOf(theme).outlineVariant.name()));
  return rule;
}

}  // namespace

SectionTypePicker::SectionTypePicker(std::optional<SectionType> current, const ThemeData& theme, QWidget* parent)
    : QWidget(parent) {
  setAccessibleName(QStringLiteral("Section Type"));
  auto* column = projects::dialogColumn(this);
  auto* title = new QLabel(QStringLiteral("Section Type"), this);
  projects::styleLabel(title, theme.textTheme.titleLarge, projects::schemeOf(theme).onSurface);
  projects::markAsAccessibleHeading(title);
  column->addWidget(title);

  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // An empty current type equals the empty type of the first row, so it marks "Default (Chapter)",
  // while a type set to chapter marks the row in the body group. The click handler copies type,
  // because it runs after this constructor's locals are gone.
  const auto add = [&](const QString& label, const QString& description, std::optional<SectionType> type) {
    auto* choice = new SectionTypeChoice(label, description, current == type, true, theme, list);
    choices_.push_back(choice);
    rows->addWidget(choice);
    connect(choice, &QAbstractButton::clicked, this, [this, type] { emit picked(type); });
  };
  add(QStringLiteral("Default (Chapter)"), QStringLiteral("Reset to standard chapter"), std::nullopt);
  const auto group = [&](const char* header, SectionType first, SectionType last) {
    rows->addWidget(sectionTypePickerDivider(theme, list));
    rows->addWidget(sectionTypeGroupHeader(QString::fromLatin1(header), theme, list));
    // Walks the enum by number, so the enum's order decides which rows a group holds: a value
    // added between first and last gets a row, one outside the three ranges does not.
    for (int i = static_cast<int>(first); i <= static_cast<int>(last); ++i) {
      const auto type = static_cast<SectionType>(i);
      add(QString::fromStdString(sectionTypeLabel(type)), sectionTypeDescription(type), type);
    }
  };
  group("BODY", SectionType::chapter, SectionType::asIs);
  group("FRONT MATTER", SectionType::halfTitle, SectionType::foreword);
  group("BACK MATTER", SectionType::appendix, SectionType::colophon);
  column->addWidget(projects::dialogScrollBody(list, 360, this), 1);
}

QPointer<ModalLayer> showSectionTypePicker(QWidget* context, std::optional<SectionType> current, const ThemeData& theme,
                                           std::function<void(std::optional<SectionTypePick>)> answer) {
  auto* picker = new SectionTypePicker(current, theme);
  auto* layer = new ModalLayer(context, picker, ModalLayer::Placement::center, theme);
  // Shared by the two handlers, which outlive this function. The flag is set before finish() is
  // called, so a finished signal that follows finds it set and does not answer a second time.
  auto answered = std::make_shared<bool>(false);
  QObject::connect(picker, &SectionTypePicker::picked, layer, [layer, answer, answered](std::optional<SectionType> t) {
    if (*answered) return;
    *answered = true;
    layer->finish();
    // Picking the default answers with a pick whose type is empty; finishing without a pick
    // answers with no pick at all. The caller has to keep the two apart.
    if (answer) answer(SectionTypePick{true, t});
  });
  QObject::connect(layer, &ModalLayer::finished, layer, [answer, answered] {
    if (*answered) return;
    *answered = true;
    if (answer) answer(std::nullopt);
  });
  return layer;
}

}  // namespace tellwick::binder
