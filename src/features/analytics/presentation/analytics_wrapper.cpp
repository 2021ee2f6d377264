/*
 * Runs two loads side by side and decides which page of a stack shows. The constructor builds the
 * loading and the failed page and then starts loadData(); each future that finishes stores its
 * result in an optional and calls settle(), which waits for the second one and then shows the
 * error or a new screen. loading_ and error_ carry the state between these steps: settle() waits
 * only while loading_ is set, and an error_ still empty after that means success.
 */
#include "features/analytics/presentation/analytics_wrapper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "platform/log/debug_log.h"
#include "platform/state/continue_in.h"

namespace tellwick::analytics {

namespace {

// The bar of the loading and the failed view: back and the title.
QWidget* titleBar(const ThemeData& look, const std::function<void()>& onBack, QWidget* parent) {
  auto* bar = new QWidget(parent);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(8);
  auto* back = new IconButton(QStringLiteral("arrow_back"), false, QStringLiteral("Back"), look, bar);
  // The handler keeps its own copy of onBack, so the caller's reference need not outlive this
  // call. With bar as the context object, the connection ends with the bar.
  QObject::connect(back, &QAbstractButton::clicked, bar, [onBack] {
    if (onBack) onBack();
  });
  row->addWidget(back);
  QLabel* title = styledLabel(QStringLiteral("Writing Analytics"), look.textTheme.titleLarge, bar);
  title->setTextFormat(Qt::PlainText);
  row->addWidget(title, 1);
  return bar;
}

}  // namespace

AnalyticsWrapper::AnalyticsWrapper(QString projectId, AnalyticsWrapperServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), services_(std::move(services)) {
  setObjectName(QStringLiteral("analyticsWrapper"));
  const ThemeData look = currentAppTheme(services_.screen.theme);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The order of adding counts: retry() and settle() pick the first two pages by index, 0 for
  // loading and 1 for failed. The screen comes after them and is picked by pointer.
  stack_ = new QStackedWidget(this);
  auto* loading = new QWidget(stack_);
  auto* loadingColumn = new QVBoxLayout(loading);
  loadingColumn->setContentsMargins(0, 0, 0, 0);
  loadingColumn->addWidget(titleBar(look, services_.screen.onBack, loading));
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new LoadingSpinner(look.colorScheme.primary, loading), 0, Qt::AlignCenter);
  loadingColumn->addStretch(1);
  stack_->addWidget(loading);  // 0
  auto* failed = new QWidget(stack_);
  auto* failedColumn = new QVBoxLayout(failed);
  failedColumn->setContentsMargins(0, 0, 0, 0);
  failedColumn->addWidget(titleBar(look, services_.screen.onBack, failed));
  failedColumn->addStretch(1);
  QLabel* errorIcon = formIconLabel(QStringLiteral("error_outline"), 64, failed);
  QPalette iconPalette = errorIcon->palette();
  iconPalette.setColor(QPalette::WindowText, look.colorScheme.error);
  errorIcon->setPalette(iconPalette);
  failedColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
  errorLabel_ = styledLabel(QString(), look.textTheme.bodyMedium, failed);
  errorLabel_->setObjectName(QStringLiteral("analyticsError"));
  errorLabel_->setTextFormat(Qt::PlainText);
  errorLabel_->setWordWrap(true);
  errorLabel_->setAlignment(Qt::AlignCenter);
  failedColumn->addWidget(errorLabel_);
  auto* retryButton = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::filled, look, failed);
  connect(retryButton, &QPushButton::clicked, this, &AnalyticsWrapper::retry);
  failedColumn->addWidget(retryButton, 0, Qt::AlignHCenter);
  failedColumn->addStretch(1);
  stack_->addWidget(failed);  // 1
  outer->addWidget(stack_);
  // Last, because without a repository or a tree loader this settles at once and needs stack_ and
  // errorLabel_ in place.
  loadData();
}

AnalyticsWrapper::~AnalyticsWrapper() {
  // The workers stop between their passes; their results go nowhere.
  analyticsFuture_.cancel();
  treeFuture_.cancel();
}

// loading_ is asked first, since error_ is empty during a load as well as after a good one.
QString AnalyticsWrapper::view() const {
  if (loading_) return QStringLiteral("loading");
  return error_.isEmpty() ? QStringLiteral("loaded") : QStringLiteral("error");
}

// Both fields go back to their starting values before the load: an old error_ would send settle()
// to the failed page even if the new load succeeds.
void AnalyticsWrapper::retry() {
  error_.clear();
  loading_ = true;
  stack_->setCurrentIndex(0);
  loadData();
}

void AnalyticsWrapper::loadData() {
  // Each load gets its own number, which its callbacks capture. If load 2 starts while load 1
  // still runs, the callbacks of load 1 hold 1, find 2 in generation_ and drop their results.
  const int generation = ++generation_;
  analytics_.reset();
  tree_.reset();
  const std::string project = projectId_.toStdString();
  if (!services_.repository || !services_.loadTree) {
    // With loading_ cleared, settle() skips the wait for results that will not come and goes
    // straight to the error page.
    error_ = QStringLiteral("Failed to load analytics: the library is not open");
    loading_ = false;
    settle();
    return;
  }
  analyticsFuture_ = services_.repository->loadAnalytics(project);
  treeFuture_ = services_.loadTree(project);
  // Both continue here, on the UI thread, and only while this view lives.
  continueIn(this, analyticsFuture_, [this, generation](auto finished) {
    // result() needs a result to be there, and a cancelled future may have none.
    if (generation != generation_ || finished.isCanceled() || finished.resultCount() == 0) return;
    analytics_ = finished.result();
    settle();
  });
  continueIn(this, treeFuture_, [this, generation](auto finished) {
    if (generation != generation_ || finished.isCanceled() || finished.resultCount() == 0) return;
    tree_ = finished.result();
    settle();
  });
}

void AnalyticsWrapper::settle() {
  if (loading_) {
    // The first of the two results to arrive ends here; the second one carries on, whichever it
    // is.
    if (!analytics_ || !tree_) return;
    loading_ = false;
    // Nothing is shown partly: either failure fails the whole load.
    for (const database::DatabaseError* e : {analytics_->ok() ? nullptr : &analytics_->error(),
                                             tree_->ok() ? nullptr : &tree_->error()}) {
      // Only the first failure is logged and shown. The figures are checked before the tree, so
      // their message wins when both fail.
      if (e && error_.isEmpty()) {
        logDebug(QStringLiteral("AnalyticsWrapper"), QStringLiteral("load failed: ") + QString::fromStdString(e->logText()));
        error_ = QStringLiteral("Failed to load analytics: %1").arg(QString::fromStdString(e->message()));
      }
    }
  }
  if (!error_.isEmpty()) {
    errorLabel_->setText(error_);
    stack_->setCurrentIndex(1);
    return;
  }
  if (screen_) {
    // removeWidget() takes the page out of the stack but does not delete it; deleteLater() does so
    // once control is back in the event loop.
    stack_->removeWidget(screen_);
    screen_->deleteLater();
  }
  // The loaded values are moved into the screen, while services_.screen is copied because a later
  // retry() needs it again.
  screen_ = new AnalyticsScreen(std::move(analytics_->value()), std::move(tree_->value()), services_.screen, stack_);
  stack_->addWidget(screen_);
  stack_->setCurrentWidget(screen_);
  // What is left in the optionals has been moved from, so they are emptied.
  analytics_.reset();
  tree_.reset();
}

}  // namespace tellwick::analytics
