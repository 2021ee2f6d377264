/*
 * Lets the user put a project into a series, either by picking one from a list or by filling in a
 * small form for a new one. Both views are built up front in the constructor, and showCreateForm_
 * decides which of them is visible. Every switch goes through refreshButtons(), which derives the
 * title, the visible view and the button states from that flag, isSubmitting_ and the name field.
 * A choice or a creation closes the dialog first and runs the caller's callback afterwards.
 */
#include "features/projects/presentation/add_to_series_dialog.h"
#include "core/widgets/button_icon.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/apply_theme.h"
#include "core/utils/responsive.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/home_style.h"

namespace tellwick::projects {

namespace {

constexpr int kListMaxHeight = 300;

// One row of the list: an icon, a title and an optional one-line subtitle.
class ChoiceRow : public QAbstractButton {
 public:
  ChoiceRow(const QString& icon, const QString& title, const QString& subtitle, const QColor& iconColor,
            const QColor& titleColor, const ThemeData& theme, QWidget* parent)
      : QAbstractButton(parent),
        icon_(icon),
        subtitle_(subtitle),
        iconColor_(iconColor),
        titleColor_(titleColor),
        scheme_(resolvedScheme(theme)),
        titleFont_(homeFont(theme.textTheme.bodyLarge)),
        subtitleFont_(homeFont(theme.textTheme.bodySmall)) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // The two heights match the two branches of paintEvent(): 48 for a lone centred title, 60 for
    // a title and subtitle stacked from y = 10.
    setFixedHeight(subtitle.isEmpty() ? 48 : 60);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus() || isDown()) {
      painter.setPen(Qt::NoPen);
      // Pressing gives the stronger tint, while hover and keyboard focus share the weaker one, so
      // the focused row stays visible without a mouse.
      painter.setBrush(withOpacity(scheme_.onSurface, isDown() ? 0.12 : 0.08));
      painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    paintHomeIcon(painter, QRectF(12, (height() - 24) / 2.0, 24, 24), icon_, iconColor_);
    // Text starts after the 12 px margin, the 24 px icon and a 16 px gap, and stops 12 px before
    // the right edge. A row 300 px wide leaves 300 - 52 - 12 = 236 px, and longer text is elided
    // to that width.
    const int x = 52;
    const int w = width() - x - 12;
    painter.setPen(titleColor_);
    painter.setFont(titleFont_);
    const QFontMetrics tm(titleFont_);
    if (subtitle_.isEmpty()) {
      painter.drawText(QRect(x, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft,
                       tm.elidedText(text(), Qt::ElideRight, w));
      return;
    }
    painter.drawText(QRect(x, 10, w, tm.height()), Qt::AlignLeft, tm.elidedText(text(), Qt::ElideRight, w));
    painter.setFont(subtitleFont_);
    painter.setPen(scheme_.onSurfaceVariant);
    const QFontMetrics sm(subtitleFont_);
    // Line breaks in a description become spaces so that it stays on its single line. The
    // replacement works on a copy, which leaves subtitle_ as it was passed in.
    painter.drawText(QRect(x, 10 + tm.height() + 2, w, sm.height()), Qt::AlignLeft,
                     sm.elidedText(QString(subtitle_).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, w));
  }

 private:
  QString icon_;
  QString subtitle_;
  QColor iconColor_;
  QColor titleColor_;
  ColorScheme scheme_;
  QFont titleFont_;
  QFont subtitleFont_;
};

}  // namespace

AddToSeriesDialog::AddToSeriesDialog(std::vector<series::SeriesEntity> series, OnSelect onSelect, OnCreate onCreate,
                                     const ThemeData& theme, QWidget* parent)
    : HomeDialog(theme, parent), onSelect_(std::move(onSelect)), onCreate_(std::move(onCreate)) {
  const ColorScheme s = resolvedScheme(theme);

  listView_ = new QWidget(this);
  auto* list = new QVBoxLayout(listView_);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(8);
  // The two branches fill different members. Without series, entries_ stays empty and createEntry_
  // null; with series, empty_ and createFirst_ stay null. Code using the matching getters has to
  // allow for that.
  if (series.empty()) {
    empty_ = new QLabel(QStringLiteral("No series yet. Create your first series to organize your books."), listView_);
    empty_->setTextFormat(Qt::PlainText);
    empty_->setWordWrap(true);
    empty_->setFont(homeFont(theme.textTheme.bodyMedium));
    setForeground(empty_, s.onSurfaceVariant);
    list->addWidget(empty_);
    createFirst_ = new QPushButton(QStringLiteral("Create your first series"), listView_);
    createFirst_->setProperty(kButtonVariantProperty, QStringLiteral("outlined"));
    setLabelledButtonIcon(createFirst_, homeIcon(QStringLiteral("add"), s.primary, 18), 18);
    // Push buttons in a QDialog are auto-default unless told otherwise, which would let Enter
    // press this one.
    createFirst_->setAutoDefault(false);
    createFirst_->setMinimumHeight(40);
    connect(createFirst_, &QPushButton::clicked, this, &AddToSeriesDialog::openCreateForm);
    list->addWidget(createFirst_, 0, Qt::AlignLeft);
  } else {
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (const series::SeriesEntity& entry : series) {
      auto* row = new ChoiceRow(QStringLiteral("collections_bookmark"), QString::fromStdString(entry.name),
                                QString::fromStdString(entry.description), s.tertiary.isValid() ? s.tertiary : s.secondary,
                                s.onSurface, theme, rows);
      // The id is copied into the lambda because the series vector is gone once the constructor
      // returns.
      const QString id = QString::fromStdString(entry.id);
      connect(row, &QAbstractButton::clicked, this, [this, id] { select(id); });
      rowsLayout->addWidget(row);
      entries_ << row;
    }
    auto* scroll = new QScrollArea(listView_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    scroll->setWidget(rows);
    // Cleared again because QScrollArea::setWidget() switches the background fill on, which would
    // hide the dialog's own surface behind the rows.
    rows->setAutoFillBackground(false);
    scroll->setMaximumHeight(kListMaxHeight);
    // The list asks for the full height of its rows up to the cap. Three rows of 48 need 144 px
    // and fit without scrolling; seven rows of 60 would need 420 px, so they get 300 and scroll.
    scroll->setMinimumHeight(std::min(kListMaxHeight, rows->sizeHint().height()));
    list->addWidget(scroll);
    auto* divider = new QFrame(listView_);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, ruleColor(theme));
    divider->setPalette(dividerPalette);
    list->addWidget(divider);
    createEntry_ = new ChoiceRow(QStringLiteral("add_circle"), QStringLiteral("Create new series"), QString(),
                                 s.primary, s.primary, theme, listView_);
    connect(createEntry_, &QAbstractButton::clicked, this, &AddToSeriesDialog::openCreateForm);
    list->addWidget(createEntry_);
  }
  bodyLayout()->addWidget(listView_);

  formView_ = new QWidget(this);
  auto* form = new QVBoxLayout(formView_);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(8);
  addFieldLabel(QStringLiteral("Series name"), form);
  name_ = new QLineEdit(formView_);
  name_->setPlaceholderText(QStringLiteral("e.g. The Chronicles of\u2026"));
  name_->setAccessibleName(QStringLiteral("Series name"));
  name_->setMinimumHeight(44);
  form->addWidget(name_);
  form->addSpacing(8);
  addFieldLabel(QStringLiteral("Description (optional)"), form);
  description_ = new DoneTextEdit(1, 2, true, formView_);
  description_->setPlaceholderText(QStringLiteral("A brief description of the series"));
  description_->setAccessibleName(QStringLiteral("Description (optional)"));
  form->addWidget(description_);
  formView_->hide();
  bodyLayout()->addWidget(formView_);
  connect(name_, &QLineEdit::textChanged, this, &AddToSeriesDialog::refreshButtons);
  // Return in the name field, and the done signal of the description below, take the same path as
  // the button, so submitCreate() must do its own checking.
  connect(name_, &QLineEdit::returnPressed, this, &AddToSeriesDialog::submitCreate);
  connect(description_, &DoneTextEdit::done, this, &AddToSeriesDialog::submitCreate);

  cancel_ = addTextButton(QStringLiteral("Cancel"));
  back_ = addTextButton(QStringLiteral("Back"));
  createAndAdd_ = addFilledButton(QStringLiteral("Create & Add"));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(back_, &QPushButton::clicked, this, &AddToSeriesDialog::backToList);
  connect(createAndAdd_, &QPushButton::clicked, this, &AddToSeriesDialog::submitCreate);
  setTitle(QStringLiteral("Add to Series"));
  // Has to come after both views and all three buttons exist, since it touches them without null
  // checks.
  refreshButtons();
}

QList<QAbstractButton*> AddToSeriesDialog::seriesEntries() const { return entries_; }

// Safe to call repeatedly: it only reads the flags and the name field, and runs again on each text
// change so that the create button follows whether the trimmed name is empty.
void AddToSeriesDialog::refreshButtons() {
  setTitle(showCreateForm_ ? QStringLiteral("New Series") : QStringLiteral("Add to Series"));
  setShown(listView_, !showCreateForm_);
  setShown(formView_, showCreateForm_);
  setShown(cancel_, !showCreateForm_);
  setShown(back_, showCreateForm_);
  setShown(createAndAdd_, showCreateForm_);
  back_->setEnabled(!isSubmitting_);
  createAndAdd_->setEnabled(!isSubmitting_ && !name_->text().trimmed().isEmpty());
  createAndAdd_->setText(isSubmitting_ ? QStringLiteral("\u2026") : buttonLabel(QStringLiteral("Create & Add")));
}

void AddToSeriesDialog::openCreateForm() {
  showCreateForm_ = true;
  refreshButtons();
  // Focus is set on the next pass of the event loop, after the click that opened the form has been
  // handled. With name_ as context object, the call is dropped if the field is destroyed first.
  QTimer::singleShot(0, name_, [field = QPointer<QLineEdit>(name_)] {
    if (field) field->setFocus(Qt::OtherFocusReason);
  });
}

void AddToSeriesDialog::backToList() {
  if (isSubmitting_) return;
  showCreateForm_ = false;
  refreshButtons();
}

void AddToSeriesDialog::select(const QString& seriesId) {
  // The callback is copied to a local before closing, so calling it does not depend on this
  // dialog's members after accept().
  OnSelect onSelect = onSelect_;
  accept();
  if (onSelect) onSelect(seriesId);
}

void AddToSeriesDialog::submitCreate() {
  // Surrounding blanks are dropped before the test: "  Dune " is passed on as "Dune", while a name
  // of blanks alone leaves the form open.
  const QString name = name_->text().trimmed();
  const QString description = description_->toPlainText().trimmed();
  if (name.isEmpty() || isSubmitting_) return;
  // Set before closing so that a second Return or click arriving meanwhile stops at the check
  // above instead of creating the series twice.
  isSubmitting_ = true;
  refreshButtons();
  OnCreate onCreate = onCreate_;
  accept();
  if (onCreate) onCreate(name, description);
}

AddToSeriesDialog* showAddToSeriesDialog(QWidget* context, const ThemeData& theme,
                                         std::vector<series::SeriesEntity> series, AddToSeriesDialog::OnSelect onSelect,
                                         AddToSeriesDialog::OnCreate onCreate) {
  // Created without a parent; the size limits are applied before the dialog is shown over the
  // context's window. The returned pointer is that of the dialog just shown.
  auto* dialog = new AddToSeriesDialog(std::move(series), std::move(onSelect), std::move(onCreate), theme);
  applyResponsiveDialogConstraints(dialog, context);
  showHomeDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::projects
