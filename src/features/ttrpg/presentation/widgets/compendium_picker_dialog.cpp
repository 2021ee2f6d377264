/*
 * Shows a modal list of radio buttons, one for a new entry and one for each existing entry, and
 * turns the confirmed choice into a CompendiumPickerResult. A button's id in group_ ties it to the
 * data: -2 is the create-new option and i stands for entries_[i]. A click writes selected_, which
 * onInsert() reads to build the result. showCompendiumPickerDialog puts the widget into a
 * ModalLayer and answers through a future: a choice is stored first and the layer is then
 * finished, while cancelling finishes it with nothing stored.
 */
#include "features/ttrpg/presentation/widgets/compendium_picker_dialog.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <memory>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/modal_layer.h"
#include "features/ttrpg/domain/compendium_field_bridge.h"
#include "features/ttrpg/data/services/compendium_link_service.h"

namespace tellwick::ttrpg {
namespace {

// A title on one line, cut with an ellipsis when the dialog is narrower.
class ElidedRadio : public QRadioButton {
 public:
  // The whole title goes into the tooltip and the accessible name, as the visible text may be cut.
  // The Ignored width policy lets the layout make the button narrower than its text.
  ElidedRadio(QString full, QWidget* parent) : QRadioButton(parent), full_(std::move(full)) {
    setText(full_);
    setToolTip(full_);
    setAccessibleName(full_);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  QSize minimumSizeHint() const override { return {48, QRadioButton::minimumSizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QRadioButton::resizeEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, this) +
                          style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, this);
    // Cuts from full_ and not from text(), so a wider dialog brings the lost letters back. At a
    // width of 300 with 20 for indicator and spacing, 300 - 20 - 4 leaves 276 pixels for the
    // title; a negative rest counts as 0.
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, event->size().width() - indicator - 4));
    if (shown != text()) setText(shown);
  }

 private:
  QString full_;
};

}  // namespace

CompendiumPickerDialog::CompendiumPickerDialog(const QString& typeLabel, std::vector<CompendiumEntryInfo> entries,
                                               QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)) {
  setObjectName(QStringLiteral("compendiumPickerDialog"));
  const QString title = QStringLiteral("Insert ") + typeLabel;
  setAccessibleName(title);
  const ThemeData theme = currentAppTheme();
  const ColorScheme& s = theme.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 16);
  column->setSpacing(12);
  QLabel* heading = styledLabel(title, theme.textTheme.headlineSmall, this);
  heading->setTextFormat(Qt::PlainText);
  heading->setObjectName(QStringLiteral("compendiumPickerTitle"));
  column->addWidget(heading);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget(scroll);
  list->setObjectName(QStringLiteral("compendiumPickerList"));
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(4);
  group_ = new QButtonGroup(this);
  auto* createNew = new ElidedRadio(QStringLiteral("Create new ") + typeLabel.toLower(), list);
  createNew->setChecked(true);
  // To QButtonGroup an id of -1 means that none was given or found, so the option takes -2. A
  // negative id stays clear of the entry indices, which start at 0.
  group_->addButton(createNew, -2);
  rows->addWidget(createNew);
  auto* divider = new QFrame(list);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(s.outlineVariant.name()));
  rows->addWidget(divider);
  QLabel* from = styledLabel(QStringLiteral("FROM COMPENDIUM"), theme.textTheme.labelSmall, list, true, 0.6);
  QFont spaced = from->font();
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  from->setFont(spaced);
  rows->addWidget(from);
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    auto* option = new ElidedRadio(entries_[i].title, list);
    group_->addButton(option, i);
    rows->addWidget(option);
  }
  rows->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  // Starts in agreement with the buttons: create-new is checked above and selected_ is empty.
  // Checking a button from code sends no idClicked, so code that does so must set selected_ too.
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
    if (id >= 0) selected_ = id;
    else selected_.reset();
  });

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("compendiumPickerCancel"));
  connect(cancel_, &QPushButton::clicked, this, &CompendiumPickerDialog::cancelled);
  actions->addWidget(cancel_);
  insert_ = new QPushButton(QStringLiteral("Insert"), this);
  insert_->setObjectName(QStringLiteral("compendiumPickerInsert"));
  insert_->setDefault(true);
  connect(insert_, &QPushButton::clicked, this, &CompendiumPickerDialog::onInsert);
  actions->addWidget(insert_);
  column->addLayout(actions);
  insert_->setProperty("initialFocus", true);
}

// Defined here because the header merely declares CompendiumEntryInfo, and destroying the vector
// of entries needs the complete type.
CompendiumPickerDialog::~CompendiumPickerDialog() = default;

QList<QAbstractButton*> CompendiumPickerDialog::options() const {
  QList<QAbstractButton*> buttons{group_->button(-2)};
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) buttons << group_->button(i);
  return buttons;
}

void CompendiumPickerDialog::onInsert() {
  // No selection, or an index past the entries, counts as create-new.
  if (!selected_ || *selected_ >= static_cast<int>(entries_.size())) {
    emit inserted(CompendiumPickerResult::createNewResult());
    return;
  }
  const CompendiumEntryInfo& entry = entries_[*selected_];
  // Metadata that holds null or another non-object is replaced by {}, so the conversion below is
  // given an object in either case.
  const Json fields = entry.metadata.customFields.is_object() ? entry.metadata.customFields : Json::object();
  emit inserted(CompendiumPickerResult::existing(entry.documentId, customFieldsToFields(fields), entry.title));
}

QFuture<std::optional<CompendiumPickerResult>> showCompendiumPickerDialog(
    QWidget* context, const QString& typeLabel, const std::vector<CompendiumEntryInfo>& entries) {
  // Shared with the handler on finished, because this function returns before the user has
  // answered. If the last holder goes away without finish(), QPromise cancels the future.
  auto promise = std::make_shared<QPromise<std::optional<CompendiumPickerResult>>>();
  QFuture<std::optional<CompendiumPickerResult>> future = promise->future();
  promise->start();
  if (entries.empty()) {
    promise->addResult(CompendiumPickerResult::createNewResult());
    promise->finish();
    return future;
  }
  auto* dialog = new CompendiumPickerDialog(typeLabel, entries);
  auto* layer = new ModalLayer(context, dialog, ModalLayer::Placement::center, currentAppTheme());
  auto outcome = std::make_shared<std::optional<CompendiumPickerResult>>();
  QObject::connect(dialog, &CompendiumPickerDialog::inserted, layer,
                   [layer, outcome](const CompendiumPickerResult& result) {
                     *outcome = result;
                     // Comes after the assignment, since the finished handler reads outcome.
                     layer->finish();
                   });
  QObject::connect(dialog, &CompendiumPickerDialog::cancelled, layer, &ModalLayer::finish);
  QObject::connect(layer, &ModalLayer::finished, layer, [promise, outcome] {
    promise->addResult(*outcome);
    promise->finish();
  });
  return future;
}

}  // namespace tellwick::ttrpg
