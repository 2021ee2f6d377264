/*
 * Chooses an entity id once, in the constructor, and builds the panel around it: an id found in
 * the event's metadata wins, else one is derived from the trimmed title, else id_ stays empty.
 * That choice decides which widgets are made, so a later change of title or event does not reach a
 * panel already built. The chip's click and outside callers share copyId().
 */
#include "features/timeline/presentation/widgets/qob_timeline_section.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "features/timeline/presentation/widgets/event_edit_models.h"
#include "features/ttrpg/domain/ymra_slug.h"

namespace tellwick::timeline {

QLabel* timelineMutedText(const QString& text, const ThemeData& theme, QWidget* parent, bool italic) {
  QLabel* label = styledLabel(text, theme.textTheme.bodySmall, parent);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
  label->setPalette(pal);
  label->setWordWrap(true);
  if (italic) {
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
  }
  return label;
}

QobTimelineSection::QobTimelineSection(const std::optional<TimelineEventEntity>& event, const QString& eventTitle,
                                       const ThemeData& theme, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  QLabel* heading = styledLabel(QStringLiteral("QoB Module"), theme.textTheme.titleSmall, this);
  QPalette pal = heading->palette();
  pal.setColor(QPalette::WindowText, theme.colorScheme.primary);
  heading->setPalette(pal);
  column->addWidget(heading);

  // Without an event there is no metadata to read, so the title alone can supply an id.
  const std::optional<std::string> fixed = event ? fixedModuleEntityId(event->metadata) : std::nullopt;
  const QString title = eventTitle.trimmed();
  if (fixed) {
    id_ = QString::fromStdString(*fixed);
    stored_ = true;
  } else if (!title.isEmpty()) {
    // A preview only: stored_ stays false, which leaves out the note below about the id being
    // stable.
    id_ = QString::fromStdString(ttrpg::ymraEntityId("lore", title.toStdString()));
  }
  if (!id_.isEmpty()) {
    auto* chip = new ChoiceChip(id_, QStringLiteral("fingerprint"), this);
    chip->setToolTip(QStringLiteral("Click to copy entity ID"));
    chip->setAccessibleName(id_);
    connect(chip, &QAbstractButton::clicked, this, &QobTimelineSection::copyId);
    column->addWidget(chip, 0, Qt::AlignLeft);
    chip_ = chip;
  } else {
    column->addWidget(timelineMutedText(QStringLiteral("Entity ID will be generated when saved."), theme, this, true));
  }
  column->addWidget(timelineMutedText(QStringLiteral("Timeline events export as \"lore\" entities in QoB modules."), theme, this));
  if (stored_) {
    column->addWidget(
        timelineMutedText(QStringLiteral("This ID is stable and will not change if you rename the event."), theme, this));
  }
}

void QobTimelineSection::copyId() {
  // Also reachable without the chip, since it is public; with no id the clipboard keeps its
  // content and no snack bar appears.
  if (id_.isEmpty()) return;
  QApplication::clipboard()->setText(id_);
  showAppSnackBar(this, QStringLiteral("Entity ID copied"), SnackBarLevel::info);
}

}  // namespace tellwick::timeline
