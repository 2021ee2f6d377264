/*
 * Lets the user pick one string from a list, and bundles this dialog with the other insert dialogs
 * behind the QuickInsertPrompts interface. A press on a row stores the option in chosen_ and
 * accepts; the finished signal then settles a shared promise with that value, or with none when
 * the dialog was dismissed. DialogPrompts forwards each request to the matching show function,
 * with the host widget and the theme of that moment.
 */
#include "features/quick_insert/presentation/simple_choice_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/widgets/in_window_dialog.h"
#include "features/quick_insert/presentation/random_table_dialog.h"
#include "features/quick_insert/presentation/room_entry_dialog.h"
#include "features/quick_insert/presentation/skill_check_dialog.h"
#include "features/quick_insert/presentation/stat_block_dialog.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/ttrpg/presentation/widgets/compendium_picker_dialog.h"

namespace tellwick::quick_insert {

namespace {

// How wide an option's text may run before it is cut.
constexpr int kOptionTextWidth = 420;

// A stored name on one line: line breaks read as spaces, a long name ends
// in an ellipsis, and "&" is shown rather than taken for a shortcut mark.
QString oneLine(const QString& option, const QFontMetrics& metrics) {
  // Each break character becomes one space, so a "\r\n" pair leaves two.
  QString line = option;
  for (QChar& c : line) {
    if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
  }
  // The text is cut before "&" is doubled. The other way round, the cut could split a pair, and
  // the width would count characters that aren't drawn.
  return metrics.elidedText(line, Qt::ElideRight, kOptionTextWidth).replace(u'&', QStringLiteral("&&"));
}

// Holds no dialog state of its own: each call opens a new dialog and returns its future.
class DialogPrompts final : public QuickInsertPrompts {
 public:
  DialogPrompts(QWidget* host, std::function<ThemeData()> theme) : host_(host), theme_(std::move(theme)) {}

  QFuture<std::optional<QString>> chooseName(const QString& title, const QStringList& names) override {
    return showSimpleChoiceDialog(host_, title, names, theme());
  }
  QFuture<std::optional<QString>> skillCheck(StatBlockSystem system) override {
    return showSkillCheckDialog(host_, system, theme());
  }
  QFuture<std::optional<RoomEntryValues>> roomEntry() override { return showRoomEntryDialog(host_, theme()); }
  QFuture<std::optional<RandomTableConfig>> randomTable() override { return showRandomTableDialog(host_, theme()); }
  QFuture<std::optional<StatBlockDialogResult>> statBlock(const StatBlockDialogRequest& request) override {
    return showStatBlockDialog(host_, request, theme());
  }
  QFuture<std::optional<ttrpg::CompendiumPickerResult>> compendiumPicker(
      const QString& typeLabel, const std::vector<ttrpg::CompendiumEntryInfo>& entries) override {
    // A host that has been destroyed resolves to none at once, without opening the picker.
    if (!host_) return QtFuture::makeReadyFuture(std::optional<ttrpg::CompendiumPickerResult>());
    return ttrpg::showCompendiumPickerDialog(host_, typeLabel, entries);
  }

 private:
  // Asked anew for each dialog, so a theme change shows in the next one opened. Without a theme
  // function, a default ThemeData is used.
  ThemeData theme() const { return theme_ ? theme_() : ThemeData{}; }

  // Becomes null when the host widget is destroyed, so prompts that outlive the screen don't hold
  // a dangling pointer.
  QPointer<QWidget> host_;
  std::function<ThemeData()> theme_;
};

}  // namespace

SimpleChoiceDialog::SimpleChoiceDialog(const QString& title, const QStringList& options, const ThemeData& theme,
                                       QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("simpleChoiceDialog"));
  setAccessibleName(title);
  setMinimumWidth(280);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(8);
  auto* heading = new QLabel(title, this);
  heading->setObjectName(QStringLiteral("simpleChoiceTitle"));
  QFont font = heading->font();
  font.setPointSizeF(font.pointSizeF() * 1.25);
  heading->setFont(font);
  heading->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.onSurface.name()));
  layout->addWidget(heading);

  // A long cast scrolls.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Gives the list the width of the viewport, so the rows fill it.
  scroll->setWidgetResizable(true);
  // The keys land on the first option, not on the list around it.
  scroll->setFocusPolicy(Qt::NoFocus);
  // Ten rows of 40 make 400 and can fit under this cap; eleven make 440 and have to scroll.
  scroll->setMaximumHeight(420);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (const QString& option : options) {
    auto* button = new QPushButton(list);
    button->setText(oneLine(option, button->fontMetrics()));
    button->setFlat(true);
    // Push buttons in a dialog are auto-default unless told otherwise, and one of the rows would
    // then become the dialog's default button.
    button->setAutoDefault(false);
    button->setMinimumHeight(40);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 0 12px; color: %1;")
                              .arg(theme.colorScheme.onSurface.name()));
    // Captures the option as it was passed in, not the shortened label, so the caller gets back
    // the exact stored name with its line breaks. Two equal options give the same answer,
    // whichever is pressed.
    connect(button, &QPushButton::clicked, this, [this, option] {
      chosen_ = option;
      accept();
    });
    rows->addWidget(button);
    buttons_.push_back(button);
  }
  rows->addStretch();
  scroll->setWidget(list);
  layout->addWidget(scroll);
}

// The range is checked before the cast, because a negative index would turn into a huge unsigned
// one.
QAbstractButton* SimpleChoiceDialog::optionButton(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(index)] : nullptr;
}

QFuture<std::optional<QString>> showSimpleChoiceDialog(QWidget* context, const QString& title,
                                                       const QStringList& options, const ThemeData& theme) {
  // Shared, since the finished handler needs the promise after this function has returned. If the
  // dialog is destroyed without finishing, the handler goes with it, the last reference is dropped
  // and the future ends up cancelled.
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  QFuture<std::optional<QString>> future = promise->future();
  promise->start();
  // With nothing to choose from, the future is already finished with none when it is returned.
  if (!context || options.isEmpty()) {
    promise->addResult(std::nullopt);
    promise->finish();
    return future;
  }
  auto* dialog = new SimpleChoiceDialog(title, options, theme);
  // Connected before the dialog is shown, so no close can be missed. finished fires for accept and
  // reject alike; the exit code is ignored because chosen() already tells the two apart.
  QObject::connect(dialog, &QDialog::finished, dialog, [promise, dialog](int) {
    promise->addResult(dialog->chosen());
    promise->finish();
  });
  showInWindowDialog(context, dialog, theme, true);
  return future;
}

std::shared_ptr<QuickInsertPrompts> makeDialogPrompts(QWidget* host, std::function<ThemeData()> theme) {
  return std::make_shared<DialogPrompts>(host, std::move(theme));
}

}  // namespace tellwick::quick_insert
