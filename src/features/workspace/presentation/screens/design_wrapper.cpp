/*
 * Puts the design workspace together and ties its parts to one another. The theme holder is made
 * and loaded first, then the panel over it, then the live preview, which compiles again when the
 * holder's preview generation changes; document rows are turned into chapters on a worker thread.
 * Missing services leave their parts out or fall back to defaults. Requests for the advanced
 * layout end in openLayoutForCurrentPage(), which opens the focused document or lets the writer
 * pick one. The destructor takes the parts down in a fixed order, as they refer to one another.
 */
#include "features/workspace/presentation/screens/design_wrapper.h"

#include "features/workspace/presentation/widgets/design_panel.h"
#include "features/workspace/presentation/widgets/page_layout_panel.h"

#include <QFutureWatcher>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "features/documents/domain/document_type.h"
#include "core/widgets/dialog_parts.h"
#include "platform/log/debug_log.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "features/workspace/presentation/widgets/design_panel.h"
#include "features/workspace/presentation/widgets/design_preview_viewer.h"
#include "features/workspace/presentation/widgets/desktop_preview_column.h"

namespace tellwick::workspace {

DesignWrapper::DesignWrapper(QString projectId, DesignWrapperServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), services_(std::move(services)) {
  setObjectName(QStringLiteral("designWorkspace"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const ThemeData look = currentAppTheme(services_.theme);
  bool tabletop = false;
  if (services_.isTabletop) tabletop = services_.isTabletop(projectId_);
  if (services_.themes) {
    cubit_ = std::make_unique<DesignThemeCubit>(projectId_.toStdString(), *services_.themes, tabletop,
                                                services_.timers ? services_.timers : makeQtTimerSource(),
                                                services_.clock ? services_.clock : makeSystemWallClock());
    // The callbacks are kept by other objects, so they check a QPointer, which turns null when the
    // wrapper is destroyed.
    QPointer<DesignWrapper> self(this);
    cubit_->setStoreFailureReporter([self](const QString& message) {
      if (self) showAppErrorSnackBar(self, message);
    });
    // Before the panel is made, so that its controls can start from the project's stored theme and
    // not from the placeholder state.
    cubit_->load();
    panel_ = new DesignPanel(*cubit_, look, this, services_.images);
    column->addWidget(panel_);
    // The handler is set even without a layout editor service; openLayoutForCurrentPage() then
    // returns at once.
    if (StylePropertiesPanel* style = panel_->findChild<StylePropertiesPanel*>()) {
      style->pageLayout()->setOpenLayoutEditor([self] {
        if (self) self->openLayoutForCurrentPage();
      });
    }
    if (services_.previewCompiler && services_.rasterizer) {
      preview_ = std::make_unique<DesignPreviewCubit>(projectId_, services_.previewCompiler(), services_.rasterizer,
                                                      services_.timers ? services_.timers : makeQtTimerSource());
      DesktopPreviewColumn::Services columnParts;
      columnParts.layouts = services_.layouts;
      if (services_.openLayoutEditor) {
        columnParts.openLayoutEditor = [self] {
          if (self) self->openLayoutForCurrentPage();
        };
      }
      auto* previewColumn = new DesktopPreviewColumn(*preview_, *cubit_, look, std::move(columnParts));
      previewColumn_ = previewColumn;
      viewer_ = previewColumn->viewer();
      advanced_ = previewColumn->advancedLayoutButton();
      if (services_.previewCompiled) {
        // The listener keeps `last` between calls, so a ready state that still carries the PDF
        // already handed on is passed over.
        previewStates_ = preview_->stream().listen([this, last = PdfBytes()](const DesignPreviewState& state) mutable {
          if (!std::holds_alternative<DesignPreviewReady>(state)) return;
          const PdfBytes& pdf = preview_->rasterCache().pdfBytes();
          if (!pdf || pdf == last) return;
          last = pdf;
          services_.previewCompiled(*pdf);
        });
      }
      panel_->setPreviewColumn(previewColumn);
      panel_->setPreviewDialogContent([this, look] { return new DesignPreviewViewer(*preview_, *cubit_, look); });
      // A theme edit emits its state at once with the old number, and the higher number follows
      // after the quiet time. With 0 remembered, the edit's own state still says 0 and is skipped;
      // the later one says 1 and asks for one compile.
      int generation = cubit_->state().previewGeneration;
      generations_ = cubit_->stream().listen([this, generation](const DesignThemeState& state) mutable {
        if (state.previewGeneration == generation) return;
        generation = state.previewGeneration;
        preview_->requestCompile();
      });
      // The first compile does not wait for a generation change, and the listeners above are in
      // place by then.
      preview_->compileNow();
    }
  }
  if (services_.readDocuments) {
    // The rows are read here and copied into a worker: a project of large
    // documents never holds up the first frame.
    auto rows = services_.readDocuments(projectId_);
    // A failed read is passed over and leaves chapters_ empty.
    if (rows) {
      auto* watcher = new QFutureWatcher<Result<std::vector<PreviewChapter>, QString>>(this);
      // The wrapper is both parent and context, so no result is written into chapters_ once the
      // wrapper is gone.
      connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const auto chapters = watcher->future().result();
        if (chapters) chapters_ = chapters.value();
        else logDebug(QStringLiteral("DesignWrapper: preview chapters unavailable: ") + chapters.error());
      });
      // Set after the connection, or a worker that ends at once could finish unheard.
      watcher->setFuture(QtConcurrent::run(&PreviewContentExtractor::extract, std::move(rows.value())));
    }
  }
  if (services_.showTutorialIfNeeded) {
    // After the first frame, over the shown workspace.
    QTimer::singleShot(0, this, [this] { services_.showTutorialIfNeeded(this); });
  }
}

void DesignWrapper::openLayoutForCurrentPage() {
  if (!services_.openLayoutEditor) return;
  if (services_.focusedDocument) {
    if (const std::optional<QString> focused = services_.focusedDocument(this)) {
      services_.openLayoutEditor(projectId_, *focused);
      return;
    }
  }
  const ThemeData look = currentAppTheme(services_.theme);
  // The documents by kind (in the kinds' own order), then by title.
  std::vector<PreviewSourceDocument> documents;
  if (services_.readDocuments) {
    if (auto rows = services_.readDocuments(projectId_)) documents = std::move(rows.value());
  }
  // Taken out before the empty check, so a project of nothing but folders shows the text for no
  // documents, as a failed read does.
  std::erase_if(documents, [](const PreviewSourceDocument& d) { return d.isFolder || d.isDeleted; });
  // Titles compare without case, so "apple" comes before "Banana" within a kind; documents equal
  // in both keep the order they were read in.
  std::stable_sort(documents.begin(), documents.end(), [](const PreviewSourceDocument& a, const PreviewSourceDocument& b) {
    const auto ta = binder::documentTypeFromString(a.documentType), tb = binder::documentTypeFromString(b.documentType);
    if (ta != tb) return ta < tb;
    return QString::fromStdString(a.title).compare(QString::fromStdString(b.title), Qt::CaseInsensitive) < 0;
  });
  auto* dialog = new QDialog;
  dialog->setObjectName(QStringLiteral("layoutDocumentPicker"));
  dialog->setAccessibleName(QStringLiteral("Open Page Layout Editor"));
  QVBoxLayout* column = projects::dialogColumn(dialog);
  column->addWidget(formIconLabel(QStringLiteral("dashboard_customize"), 36, dialog), 0, Qt::AlignHCenter);
  column->addWidget(projects::dialogTitle(QStringLiteral("Open Page Layout Editor"), look, dialog));
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(2);
  if (documents.empty()) {
    auto* none = new QLabel(QStringLiteral("No documents found in this project."), list);
    none->setObjectName(QStringLiteral("emptyText"));
    rows->addWidget(none);
  }
  // Empty at the start, so the first row gets a heading. One heading per kind depends on the sort
  // above: kinds A, A, B give two headings, while A, B, A would give three.
  std::optional<binder::DocumentType> group;
  QPointer<DesignWrapper> self(this);
  for (const PreviewSourceDocument& d : documents) {
    const binder::DocumentType type = binder::documentTypeFromString(d.documentType);
    const QString word = QString::fromLatin1(binder::documentTypeWord(type));
    if (group != type) {
      group = type;
      auto* heading = new QLabel(word.toUpper(), list);
      heading->setObjectName(QStringLiteral("groupHeading"));
      QFont font = heading->font();
      font.setBold(true);
      font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
      font.setPointSizeF(font.pointSizeF() * 0.85);
      heading->setFont(font);
      rows->addWidget(heading);
    }
    auto* row = new QPushButton(formIcon(QString::fromLatin1(binder::documentTypeIcon(type)), look.colorScheme.primary, 20),
                                QString::fromStdString(d.title) + '\n' + word, list);
    row->setObjectName(QStringLiteral("documentRow"));
    row->setFlat(true);
    row->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:6px 8px;}"));
    // The id is copied into the handler, since `documents` ends with this call. The picker closes
    // before the editor opens.
    connect(row, &QPushButton::clicked, dialog, [dialog, self, id = QString::fromStdString(d.id)] {
      dialog->accept();
      if (self) self->services_.openLayoutEditor(self->projectId_, id);
    });
    rows->addWidget(row);
  }
  rows->addStretch(1);
  QWidget* body = projects::dialogScrollBody(list, 360, dialog);
  body->setFixedHeight(300);
  column->addWidget(body);
  QHBoxLayout* actions = projects::dialogActions(column);
  QPushButton* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, look, dialog);
  actions->addWidget(cancel);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  applyResponsiveDialogConstraints(dialog, this);
  showInWindowDialog(this, dialog, look, true);
}

DesignWrapper::~DesignWrapper() {
  // The panels listen to the holder: they go before it closes.
  generations_.cancel();
  // Both listeners use preview_, so they stop before it closes.
  previewStates_.cancel();
  // Deleted by hand: the base class would delete its child widgets only after the members are
  // gone, and the panel's widgets refer to both cubits.
  delete panel_;
  panel_ = nullptr;
  if (preview_) preview_->close();
  if (cubit_) cubit_->close();
}

}  // namespace tellwick::workspace
