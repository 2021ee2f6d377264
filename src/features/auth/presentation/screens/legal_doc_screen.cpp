/*
 * Lays a page over a window and fills it with a text document, moving from a loading view to
 * either the text or a failure message. push() creates the page, PageCover keeps it as large as
 * the window and handles Escape, and the constructor starts the read and takes the result through
 * continueIn(). present() is the one place that switches views and tells screen readers. The views
 * must be added in the order of the Shown values, because the enum value is used as the layout
 * index.
 */
#include "features/auth/presentation/screens/legal_doc_screen.h"

#include <QAccessible>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "features/auth/presentation/widgets/auth_form_parts.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "platform/state/continue_in.h"

namespace tellwick::auth {

namespace {

// Reads at once and returns a finished future, so the caller handles it like an asynchronous
// reader. "docs/legal/privacy_policy.md" is opened as ":/docs/legal/privacy_policy.md". A failed
// open gives an empty optional; an empty file gives an empty byte array, which counts as a
// successful read.
QFuture<std::optional<QByteArray>> readResource(const QString& assetPath) {
  QFile file(QStringLiteral(":/") + assetPath);
  if (!file.open(QIODevice::ReadOnly)) return QtFuture::makeReadyFuture(std::optional<QByteArray>());
  return QtFuture::makeReadyFuture(std::optional<QByteArray>(file.readAll()));
}

// Keeps a pushed page over the whole of its window and closes it on Escape.
class PageCover final : public QObject {
 public:
  // The page is the parent, so the cover dies with it and needs no owner in push(). The geometry
  // is set here once because the filter reacts only to later resizes.
  PageCover(QWidget* page, QWidget* window) : QObject(page), page_(page), window_(window) {
    window->installEventFilter(this);
    page->installEventFilter(this);
    page->setGeometry(window->rect());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Resize && page_) page_->setGeometry(window_->rect());
    if (watched == page_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      // Queued, so the page closes after the key event has been dealt with and not in the middle
      // of its delivery. Returning true keeps the Escape from going any further.
      QMetaObject::invokeMethod(page_, "close", Qt::QueuedConnection);
      return true;
    }
    return false;
  }

 private:
  QPointer<QWidget> page_;
  QPointer<QWidget> window_;
};

// Without a context the page has no parent and opens as a window of its own, without a cover. It
// deletes itself on close, so callers should not keep the returned pointer beyond that. Focus goes
// to the page so that Escape reaches the cover's filter.
LegalDocScreen* push(QWidget* context, const QString& title, const QString& path, LegalDocDeps deps) {
  QWidget* window = context ? context->window() : nullptr;
  auto* page = new LegalDocScreen(title, path, std::move(deps), window);
  page->setAttribute(Qt::WA_DeleteOnClose);
  if (window) new PageCover(page, window);
  page->show();
  page->raise();
  page->setFocus();
  return page;
}

}  // namespace

LegalDocScreen::LegalDocScreen(QString title, QString assetPath, LegalDocDeps deps, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), deps_(std::move(deps)) {
  // The page lies over other widgets, which would show through if it did not paint its background.
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // title has been moved from by now, so the body uses title_ throughout. closed() is emitted
  // before close(), while the page is certain to exist.
  root->addWidget(makeAccountAppBar(this, title_, tutorials::TutorialId::legalDocs, [this] {
    emit closed();
    close();
  }));

  // Screen readers hear the loading and failure states through this label.
  status_ = new QLabel(this);
  status_->setFixedSize(0, 0);
  status_->setAccessibleDescription(QStringLiteral("live region"));

  auto* holder = new QWidget(this);
  body_ = new QStackedLayout(holder);
  loading_ = new QWidget(holder);
  auto* loadingColumn = new QVBoxLayout(loading_);
  auto* spinner = new LoadingSpinner(palette().color(QPalette::Highlight), loading_, 32);
  loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
  loading_->setAccessibleName(QStringLiteral("Loading ") + title_);
  text_ = new QTextEdit(holder);
  text_->setReadOnly(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setAcceptRichText(false);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_->document()->setDocumentMargin(24);
  text_->setAccessibleName(title_ + QStringLiteral(" document content"));
  text_->setAccessibleDescription(QStringLiteral("Scrollable text area"));
  failure_ = new QLabel(QStringLiteral("Unable to load document. Please try again later."), holder);
  failure_->setTextFormat(Qt::PlainText);
  failure_->setAlignment(Qt::AlignCenter);
  failure_->setWordWrap(true);
  body_->addWidget(loading_);
  body_->addWidget(text_);
  body_->addWidget(failure_);
  root->addWidget(holder, 1);
  present(Shown::loading);

  auto reading = deps_.read ? deps_.read(assetPath) : readResource(assetPath);
  QPointer<LegalDocScreen> self(this);
  continueIn(this, reading, [self](QFuture<std::optional<QByteArray>> done) {
    if (!self) return;
    // The order matters: result() may only be asked for once the future is known to be uncancelled
    // and to hold a result. An empty optional inside it means the read failed.
    if (done.isCanceled() || done.resultCount() == 0 || !done.result()) {
      self->present(Shown::failed);
      return;
    }
    // Set as plain text, so Markdown signs stay visible as written. The line height follows
    // afterwards, because setting the text replaces the contents it applies to; 160 percent gives
    // the factor 1.6.
    self->text_->setPlainText(QString::fromUtf8(*done.result()));
    QTextCursor all(self->text_->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(spacing);
    self->present(Shown::text);
  });
}

LegalDocScreen* LegalDocScreen::showTermsOfService(QWidget* context, LegalDocDeps deps) {
  return push(context, QStringLiteral("Terms of Service"), QString::fromLatin1(kTermsOfServicePath), std::move(deps));
}

LegalDocScreen* LegalDocScreen::showPrivacyPolicy(QWidget* context, LegalDocDeps deps) {
  return push(context, QStringLiteral("Privacy Policy"), QString::fromLatin1(kPrivacyPolicyPath), std::move(deps));
}

void LegalDocScreen::present(Shown state) {
  shown_ = state;
  body_->setCurrentIndex(static_cast<int>(state));
  const QString spoken = state == Shown::loading  ? QStringLiteral("Loading ") + title_
                         : state == Shown::failed ? failure_->text()
                                                  : QString();
  // The text state has nothing to announce, so the label keeps its last name and no event is sent.
  if (spoken.isEmpty()) return;
  status_->setAccessibleName(spoken);
  if (QAccessible::isActive()) {
    QAccessibleEvent event(status_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

void LegalDocScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  showTutorialAfterFirstFrame(this, tutorialShown_, deps_.tutorials, tutorials::TutorialId::legalDocs);
}

}  // namespace tellwick::auth
