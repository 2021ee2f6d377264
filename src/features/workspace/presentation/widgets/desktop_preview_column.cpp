/*
 * Shows either the live preview or a customization overlay in one stacked layout, and moves
 * between the two. The preview's state decides whether the buttons under the page are visible and
 * which page a click works on. startCustomizing turns that page into the id of a layout page,
 * stores the id and the page index, and openOverlay then builds the overlay from both. The overlay
 * reports back through callbacks that end in finishCustomizing, which drops the stored pair,
 * brings the preview back and asks for a new compile.
 */
#include "features/workspace/presentation/widgets/desktop_preview_column.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/workspace/presentation/page_promotion_service.h"
#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "features/workspace/presentation/widgets/design_preview_viewer.h"
#include "features/workspace/presentation/widgets/page_customization_overlay.h"
#include "platform/log/debug_log.h"

namespace tellwick::workspace {

namespace {

QPushButton* columnOutlinedButton(const QString& icon, const QString& text, const ThemeData& look, QWidget* parent) {
  auto* button = new QPushButton(formIcon(icon, look.colorScheme.primary, 18), text, parent);
  button->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %2;border-radius:18px;"
                                       "padding:6px 16px;background:transparent;}"
                                       "QPushButton:disabled{color:%3;}")
                            .arg(look.colorScheme.primary.name(), look.colorScheme.outline.name(),
                                 look.colorScheme.onSurfaceVariant.name()));
  return button;
}

}  // namespace

DesktopPreviewColumn::DesktopPreviewColumn(DesignPreviewCubit& preview, DesignThemeCubit& theme, const ThemeData& look,
                                           Services services, QWidget* parent)
    : QWidget(parent), preview_(preview), theme_(theme), look_(look), services_(std::move(services)) {
  setObjectName(QStringLiteral("desktopPreviewColumn"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  previewPage_ = new QWidget(this);
  auto* rows = new QVBoxLayout(previewPage_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  viewer_ = new DesignPreviewViewer(preview_, theme_, look, previewPage_);
  rows->addWidget(viewer_, 1);
  // With neither service there is no button row at all, so the viewer gets the whole height.
  // Otherwise each button exists only if its own service is given, and the pointers of absent ones
  // stay null.
  if (services_.layouts || services_.openLayoutEditor) {
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 8);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    if (services_.layouts) {
      customize_ = columnOutlinedButton(QStringLiteral("tune"), QStringLiteral("Customize Page"), look, previewPage_);
      customize_->setObjectName(QStringLiteral("customizePageButton"));
      // The spinner is a child of the button and takes the place of the icon: x 16 equals the left
      // padding in the button's style sheet. setBusy shows one or the other.
      spinner_ = new LoadingSpinner(look.colorScheme.primary, customize_, 16);
      spinner_->move(16, 10);
      spinner_->hide();
      connect(customize_, &QPushButton::clicked, this, &DesktopPreviewColumn::startCustomizing);
      buttons->addWidget(customize_);
    }
    if (services_.openLayoutEditor) {
      advanced_ = columnOutlinedButton(QStringLiteral("dashboard_customize"), QStringLiteral("Advanced Layout"), look,
                                 previewPage_);
      connect(advanced_, &QPushButton::clicked, this, [this] { services_.openLayoutEditor(); });
      buttons->addWidget(advanced_);
    }
    buttons->addStretch(1);
    rows->addLayout(buttons);
  }
  stack_->addWidget(previewPage_);
  // The present state is applied by hand before listening, so the buttons start with the right
  // visibility whether or not the stream repeats its latest state to a new listener. Both calls
  // need the buttons to exist.
  showState(preview_.state());
  states_ = preview_.stream().listen([this](const DesignPreviewState& state) { showState(state); });
}

// The listener holds a plain `this`, so it has to be cancelled before the column goes away.
DesktopPreviewColumn::~DesktopPreviewColumn() { states_.cancel(); }

void DesktopPreviewColumn::showState(const DesignPreviewState& state) {
  // Only under a compiled page.
  const bool ready = std::holds_alternative<DesignPreviewReady>(state);
  if (customize_) customize_->setVisible(ready);
  if (advanced_) advanced_->setVisible(ready);
}

void DesktopPreviewColumn::setBusy(bool busy) {
  busy_ = busy;
  // The flag is set even without a button. The spinner is made together with customize_, so this
  // one check covers both pointers.
  if (!customize_) return;
  customize_->setEnabled(!busy);
  customize_->setIcon(busy ? QIcon() : formIcon(QStringLiteral("tune"), look_.colorScheme.primary, 18));
  spinner_->setVisible(busy);
}

// Runs from the click to the open overlay in one go: check the state, find what the page contains,
// reuse or make its layout page, then open. Each early return leaves the column on the preview
// with nothing stored, so the user can simply try again.
void DesktopPreviewColumn::startCustomizing() {
  if (busy_ || !services_.layouts) return;
  const auto* ready = std::get_if<DesignPreviewReady>(&preview_.state());
  if (!ready) return;
  if (ready->snapshot.isEmpty()) {
    showAppSnackBar(this, QStringLiteral("Preview is still loading. Try again in a moment."));
    return;
  }
  const int page = ready->currentPage;
  const std::optional<exporting::PageContentRange> range = ready->snapshot.getContentRange(page);
  // A layout page is anchored at the node where the preview page starts. Without a range or a
  // start node there is nothing to anchor it to.
  if (!range || range->startNodeId.isEmpty()) {
    showAppSnackBar(this, QStringLiteral("This page cannot be customized (title/TOC page)"));
    return;
  }
  setBusy(true);
  PagePromotionService promotion(*services_.layouts,
                                 services_.now ? services_.now : std::function<DateTime()>([] { return DateTime::now(); }));
  // There are three outcomes. A page that was found is reused, a successful search without a
  // result promotes the page, and a failed search only logs. Promoting after a failed search could
  // create a second layout page for the same anchor.
  auto found = promotion.findPage(*range);
  std::optional<QString> pageId;
  if (found && found.value()) {
    pageId = found.value()->id;
  } else if (found) {
    auto made = promotion.promotePage(*range, theme_.state().activeTheme, preview_.projectId(), theme_.isTtrpg());
    if (made) {
      pageId = made.value();
    } else {
      logDebug(QStringLiteral("DesktopPreviewColumn: promotion failed: ") + made.error().message());
    }
  } else {
    logDebug(QStringLiteral("DesktopPreviewColumn: layout pages unreadable: ") + found.error().message());
  }
  // Cleared before the result is checked, so that the failure path leaves the button usable too.
  setBusy(false);
  if (!pageId) {
    showAppErrorSnackBar(this, QStringLiteral("Failed to open page customization"));
    return;
  }
  // Both values must be set before openOverlay, which dereferences them without a check.
  layoutPageId_ = pageId;
  customizedPage_ = page;
  openOverlay();
}

void DesktopPreviewColumn::openOverlay() {
  // The state is read again only for the page count. If it is no longer a compiled preview, the
  // overlay is told there is 1 page.
  const auto* ready = std::get_if<DesignPreviewReady>(&preview_.state());
  PageCustomizationOverlay::Services parts;
  parts.preview = &preview_;
  parts.theme = &theme_;
  parts.layouts = services_.layouts;
  parts.now = services_.now;
  // The callbacks live in the overlay, so they hold a guarded pointer to the column and do nothing
  // once it is destroyed.
  QPointer<DesktopPreviewColumn> self(this);
  overlay_ = new PageCustomizationOverlay(
      std::move(parts), look_, *customizedPage_, *layoutPageId_, ready ? ready->totalPages : 1,
      [self] {
        if (self) self->finishCustomizing();
      },
      [self](const QString& id) {
        if (self) self->resetToAuto(id);
      },
      this);
  stack_->addWidget(overlay_);
  stack_->setCurrentWidget(overlay_);
}

// Ends customizing, whether through the overlay's done callback or after a successful reset. It
// can also be called with no overlay open: the optionals are already empty, the preview is already
// current, and only the compile request has an effect.
void DesktopPreviewColumn::finishCustomizing() {
  layoutPageId_.reset();
  customizedPage_.reset();
  if (overlay_) {
    stack_->removeWidget(overlay_);
    // Called from the overlay's own buttons: it goes once they return.
    overlay_->hide();
    // removeWidget only takes the overlay out of the layout and does not delete it. Clearing the
    // pointer right after makes overlay() report null at once, although the object lives until
    // control returns to the event loop.
    overlay_->deleteLater();
    overlay_ = nullptr;
  }
  stack_->setCurrentWidget(previewPage_);
  preview_.requestCompile();
}

void DesktopPreviewColumn::resetToAuto(const QString& layoutPageId) {
  if (!services_.layouts) return;
  auto reset = PagePromotionService(*services_.layouts).resetToAuto(layoutPageId);
  // A failed reset keeps the overlay open with its layout page, so nothing on screen claims that
  // the page went back to automatic layout.
  if (!reset) {
    logDebug(QStringLiteral("DesktopPreviewColumn: reset failed: ") + reset.error().message());
    showAppErrorSnackBar(this, QStringLiteral("Failed to reset page"));
    return;
  }
  finishCustomizing();
}

}  // namespace tellwick::workspace
