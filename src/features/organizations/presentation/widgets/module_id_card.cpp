/*
 * Works out the id an entity carries in an exported module and builds the card that shows it. The
 * id lives under one key of the entity's custom fields: a text there that is not empty is final,
 * and anything else yields an id derived from the name. The preview for the card and the fixing of
 * the id both ask the same test first, so an id once stored survives a rename. The card takes the
 * finished result, copies the id on a click and adds a pending mark and another note while it is
 * not fixed.
 */
#include "features/organizations/presentation/widgets/module_id_card.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/dialog_parts.h"
#include "features/ttrpg/domain/ymra_slug.h"

namespace tellwick::organizations {

namespace {

QColor moduleMuted(const ColorScheme& s) {
  QColor c = s.onSurfaceVariant;
  c.setAlphaF(0.8f);
  return c;
}

QLabel* moduleIcon(const QString& name, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(formIcon(name, color, size).pixmap(size, size));
  return label;
}

}  // namespace

// Custom fields that are not an object, a missing key, a value of another type and an empty text
// all count as not fixed.
bool hasFixedModuleId(const Json& customFields) {
  if (!customFields.is_object()) return false;
  const auto found = customFields.find("ymraEntityId");
  return found != customFields.end() && found->is_string() && !found->get<std::string>().empty();
}

// Gives a stored id back unchanged with fixed = true and ignores the name. With the prefix "org"
// and a name of spaces only, trimming leaves nothing and the result is "org_..." with fixed =
// false; this placeholder is for display and is not written to the fields here.
ModuleId moduleIdOf(const Json& customFields, const std::string& prefix, const std::string& name) {
  if (hasFixedModuleId(customFields)) return {customFields.at("ymraEntityId").get<std::string>(), true};
  const QString trimmed = QString::fromStdString(name).trimmed();
  if (trimmed.isEmpty()) return {prefix + "_...", false};
  return {ttrpg::ymraEntityId(prefix, trimmed.toStdString()), false};
}

// Works on a copy and keeps the other keys; fields that are not an object are replaced by a new
// one. A second call finds the id already there and changes nothing, whatever the name is by then.
Json withFixedModuleId(const Json& customFields, const std::string& prefix, const std::string& name) {
  if (hasFixedModuleId(customFields)) return customFields;
  Json fields = customFields.is_object() ? customFields : Json::object();
  fields["ymraEntityId"] = ttrpg::ymraEntityId(prefix, name);
  return fields;
}

ModuleIdCard::ModuleIdCard(const ModuleId& id, const ModuleIdCardTexts& texts, const ThemeData& theme,
                           QWidget* parent)
    : QFrame(parent), id_(QString::fromStdString(id.id)) {
  const ColorScheme& s = theme.colorScheme;
  setObjectName(QStringLiteral("moduleIdCard"));
  // The selector names this one widget, so the border and background do not spread to the labels
  // inside, which would inherit a rule without a selector.
  setStyleSheet(QStringLiteral("#moduleIdCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                    .arg(s.surfaceContainerLow.name(), s.outlineVariant.name()));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 12, 16, 12);
  column_->setSpacing(8);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  heading->addWidget(moduleIcon(QStringLiteral("auto_awesome"), s.primary, 20, this));
  auto* title = new QLabel(QStringLiteral("QoB Module"), this);
  projects::styleLabel(title, theme.textTheme.titleSmall, s.onSurface, 600);
  heading->addWidget(title);
  info_ = moduleIcon(QStringLiteral("info_outline"), s.onSurfaceVariant, 18, this);
  info_->setToolTip(QStringLiteral("Tales of Dunmarrow module settings.\n") + texts.entityLine +
                    QStringLiteral("\nexported to the .ymra format."));
  heading->addWidget(info_);
  heading->addStretch(1);
  column_->addLayout(heading);

  auto* idRow = new QHBoxLayout;
  idRow->setSpacing(8);
  auto* label = new QLabel(QStringLiteral("Entity ID:"), this);
  projects::styleLabel(label, theme.textTheme.bodyMedium, s.onSurfaceVariant);
  idRow->addWidget(label);
  auto* chip = new ChoiceChip(id_, id.fixed ? QStringLiteral("lock") : QStringLiteral("lock_open"), this);
  chip->setObjectName(QStringLiteral("moduleIdChip"));
  chip->setLabelFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  chip->setToolTip(id_);
  chip->setMinimumWidth(0);
  chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  chip_ = chip;
  // The card is the connection's context object, so the handler that reads id_ goes away with it.
  connect(chip, &QAbstractButton::clicked, this, [this] {
    QGuiApplication::clipboard()->setText(id_);
    showAppSnackBar(this, QStringLiteral("ID copied"));
  });
  idRow->addWidget(chip, 1, Qt::AlignLeft);
  // For a fixed id the mark is not built and pending_ stays null, so callers of pendingMark() must
  // check for that.
  if (!id.fixed) {
    pending_ = moduleIcon(QStringLiteral("pending"), s.onSurfaceVariant, 18, this);
    pending_->setObjectName(QStringLiteral("modulePendingMark"));
    pending_->setToolTip(QStringLiteral("ID will be locked on save"));
    idRow->addWidget(pending_);
  }
  idRow->addStretch(1);
  column_->addLayout(idRow);

  note_ = new QLabel(id.fixed ? texts.fixedNote
                              : QStringLiteral("A stable ID will be generated from the current name when you save."),
                     this);
  note_->setWordWrap(true);
  projects::styleLabel(note_, theme.textTheme.bodySmall, moduleMuted(s));
  // Starts from the font the label has now, so that only the slant changes.
  note_->setFont([&] {
    QFont f = note_->font();
    f.setItalic(true);
    return f;
  }());
  column_->addWidget(note_);

  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(s.outlineVariant.name()));
  column_->addWidget(divider);
}

// The card becomes the row's owner. The row is appended and replaces nothing, so a second call
// would leave two rows below the divider.
void ModuleIdCard::setLastRow(QWidget* row) {
  row->setParent(this);
  column_->addWidget(row);
}

}  // namespace tellwick::organizations
