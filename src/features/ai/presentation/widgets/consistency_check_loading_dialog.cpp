/*
 * Builds a small waiting panel and puts it on a modal layer that refuses the usual ways of being
 * dismissed. The panel is a plain column of spinner, title and note, and it also serves as event
 * filter for the layer that holds it. The caller keeps the returned layer and finishes it once the
 * check is over, since nothing here does so.
 */
#include "features/ai/presentation/widgets/consistency_check_loading_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/modal_layer.h"

namespace tellwick::ai {

ConsistencyCheckLoadingDialog::ConsistencyCheckLoadingDialog(const ThemeData& theme, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("consistencyCheckLoadingDialog"));
  const ColorScheme& scheme = theme.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  column->addWidget(new LoadingSpinner(scheme.primary, this, 36), 0, Qt::AlignHCenter);
  column->addSpacing(24);
  TextStyle titleStyle = theme.textTheme.titleMedium;
  titleStyle.color = scheme.onSurface;
  QLabel* title = styledLabel(QStringLiteral("Checking consistency..."), titleStyle, this);
  title->setObjectName(QStringLiteral("title"));
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  column->addSpacing(8);
  TextStyle noteStyle = theme.textTheme.bodySmall;
  noteStyle.color = scheme.onSurfaceVariant;
  QLabel* note = styledLabel(QStringLiteral("Analyzing your document against characters, locations,\n"
                                            "plot points, and previous chapters."),
                             noteStyle, this);
  note->setObjectName(QStringLiteral("note"));
  note->setAlignment(Qt::AlignHCenter);
  note->setWordWrap(true);
  column->addWidget(note);
}

// Runs for events sent to the layer, because the show function installs the dialog as the layer's
// filter; Qt calls a filter before the watched object. Returning true ends the delivery there,
// while other keys and events go on through the base class.
bool ConsistencyCheckLoadingDialog::eventFilter(QObject* watched, QEvent* event) {
  // The layer would close on Escape; the check is still running.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

ModalLayer* showConsistencyCheckLoadingDialog(QWidget* context, const ThemeData& theme) {
  auto* dialog = new ConsistencyCheckLoadingDialog(theme);
  auto* layer = new ModalLayer(context, nullptr, ModalLayer::Placement::center, theme);
  layer->setSizedByContent(true);
  applyResponsiveDialogConstraints(dialog, context);
  // The guard answers false unconditionally, so a dismissal that asks it is refused. Escape is
  // caught separately by the filter installed next.
  layer->setDismissGuard([] { return false; });
  layer->installEventFilter(dialog);
  layer->setContent(dialog);
  layer->open();
  return layer;
}

}  // namespace tellwick::ai
