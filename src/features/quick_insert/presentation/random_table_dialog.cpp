/*
 * Builds the form that collects a die and an optional title for a random table. The current die is
 * kept in dieType_, and select() changes it together with the chips and the row caption so that
 * the three agree. Insert copies config() into result_ and accepts; Cancel rejects and leaves
 * result_ empty. The show function at the end hands result() back through a future.
 */
#include "features/quick_insert/presentation/random_table_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/widgets/form_controls.h"
#include "features/quick_insert/presentation/insert_dialog_fields.h"
#include "features/quick_insert/presentation/tabletop_dialog_frame.h"

namespace tellwick::quick_insert {

RandomTableDialog::RandomTableDialog(const ThemeData& theme, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("randomTableDialog"));
  TabletopDialogFrame frame(this, QStringLiteral("Insert Random Table"), theme, 380);
  QVBoxLayout* column = frame.column();
  QWidget* content = frame.content();

  column->addWidget(frame.caption(QStringLiteral("Die Type")));
  auto* dice = new QWidget(content);
  auto* flow = new FlowLayout(dice, 6, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const char* die : {"d4", "d6", "d8", "d10", "d12", "d20", "d100"}) {
    const QString text = QString::fromLatin1(die);
    // Each chip's handler captures its own copy of text, because the loop variable is gone by the
    // time a chip is pressed.
    auto* chip = new ChoiceChip(text, {}, dice);
    chip->setObjectName(QStringLiteral("die_") + text);
    // A press on the chosen die keeps it chosen.
    connect(chip, &QAbstractButton::clicked, this, [this, text] { select(text); });
    flow->addWidget(chip);
    chips_.emplace_back(text, chip);
  }
  column->addWidget(dice);
  rows_ = new QLabel(content);
  rows_->setObjectName(QStringLiteral("rowCount"));
  rows_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(theme.colorScheme.onSurfaceVariant.name()));
  column->addWidget(rows_);

  column->addWidget(frame.caption(QStringLiteral("Table Title (optional)")));
  title_ = new QLineEdit(content);
  title_->setObjectName(QStringLiteral("tableTitle"));
  title_->setAccessibleName(QStringLiteral("Table Title (optional)"));
  title_->setPlaceholderText(QStringLiteral("e.g., Random Encounters"));
  titleMessage_ = new FieldMessageLabel(theme.colorScheme, content);
  // The title becomes the compendium entry's title.
  limitLength(title_, titleMessage_);
  column->addWidget(title_);
  column->addWidget(titleMessage_);

  cancel_ = frame.addButton(QStringLiteral("Cancel"));
  insert_ = frame.addButton(QStringLiteral("Insert Table"));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // result_ is filled before accept(), since accept() emits the dialog's closing signals and a
  // listener may read result() there.
  connect(insert_, &QPushButton::clicked, this, [this] {
    result_ = config();
    accept();
  });
  // Comes last because select() writes to both the chips and rows_. With the initial dieType_ it
  // marks the d6 chip and fills in the caption.
  select(dieType_);
}

void RandomTableDialog::select(const QString& dieType) {
  dieType_ = dieType;
  for (const auto& [die, chip] : chips_) chip->setSelected(die == dieType_);
  rows_->setText(QString::number(randomTableRowCount(dieType_)) + QStringLiteral(" rows"));
}

// The row count comes from the same function as the caption, so the two can't differ. A title of
// blanks is trimmed to nothing and leaves config.title unset instead of storing an empty string.
RandomTableConfig RandomTableDialog::config() const {
  RandomTableConfig config;
  config.dieType = dieType_;
  config.rowCount = randomTableRowCount(dieType_);
  const QString title = title_->text().trimmed();
  if (!title.isEmpty()) config.title = title;
  return config;
}

// The match is exact and case-sensitive: "d6" finds its chip, while "D6" or "d7" gives null.
ChoiceChip* RandomTableDialog::dieChip(const QString& dieType) const {
  for (const auto& [die, chip] : chips_) {
    if (die == dieType) return chip;
  }
  return nullptr;
}

QString RandomTableDialog::titleMessage() const { return titleMessage_->message(); }

// The reader passed here takes result(), not config(): config() would report the current fields
// even after Cancel.
QFuture<std::optional<RandomTableConfig>> showRandomTableDialog(QWidget* context, const ThemeData& theme) {
  return showTabletopDialog<RandomTableDialog, RandomTableConfig>(context, new RandomTableDialog(theme), theme,
                                                                  [](const RandomTableDialog& d) { return d.result(); });
}

}  // namespace tellwick::quick_insert
