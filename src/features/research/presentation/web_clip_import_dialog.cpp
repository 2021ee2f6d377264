/*
 * Lets the user type a web address, has the clipper service fetch that page, and shows its title
 * and length before handing it back to the caller. Enter or the fetch button runs fetch(), which
 * normalises the text through webClipAddressFor and starts one job at a time. The job's callback
 * stores either a result or an error, and refresh() then derives the state of the widgets from
 * fetching_, error_, result_ and the typed text. Code that changes those members has to call
 * refresh() afterwards, or the window shows the old state. Closing goes through done(), which
 * cancels a running job and keeps the result only when the dialog was accepted.
 */
#include "features/research/presentation/web_clip_import_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/utils/responsive.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "features/research/data/web_clipper_service.h"

namespace tellwick::research {

namespace {

// Whether the text starts with a scheme: letters, digits, "+", "-" or "." before a ":" that a port does not explain.
bool namesScheme(const QString& text) {
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  // No colon gives -1 and a leading colon gives 0; neither leaves room for a scheme name.
  if (colon <= 0 || !text.at(0).isLetter()) return false;
  for (qsizetype i = 0; i < colon; ++i) {
    const QChar c = text.at(i);
    // A colon further along does not count: in "localhost/a:b" the slash is met first, so the text
    // has no scheme.
    if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.'))) return false;
  }
  // "example.com:8080" is a host with a port, not a scheme.
  if (text.left(colon).contains(QLatin1Char('.'))) return false;
  // For "localhost:3000/x" the colon is at 9 and the digits stop at 14 on the slash, so this is a
  // port. "mailto:someone" has no digit after the colon, so it stays a scheme.
  qsizetype digits = colon + 1;
  while (digits < text.size() && text.at(digits).isDigit()) ++digits;
  const bool portFollows = digits > colon + 1 && (digits == text.size() || text.at(digits) == QLatin1Char('/'));
  return !portFollows;
}

}  // namespace

// Three outcomes: an empty string for blank input, nullopt for text that cannot be a web address,
// otherwise the address to fetch. Callers must tell the first two apart, since only nullopt is an
// error.
std::optional<QString> webClipAddressFor(const QString& typed) {
  QString text = typed.trimmed();
  if (text.isEmpty()) return QString();
  if (!namesScheme(text)) text = QStringLiteral("https://") + text;
  const QUrl url(text);
  if (!url.isValid() || url.scheme().isEmpty() || !url.host().contains(QLatin1Char('.'))) return std::nullopt;
  return text;
}

WebClipImportDialog::WebClipImportDialog(std::shared_ptr<WebClipperService> clipper, QWidget* parent)
    : QDialog(parent), clipper_(std::move(clipper)) {
  setWindowTitle(QStringLiteral("Import Web Page"));
  setObjectName(QStringLiteral("webClipImportDialog"));
  if (parent) applyResponsiveDialogConstraints(this, parent);
  const QPalette colors = palette();
  const QColor muted = colors.color(QPalette::PlaceholderText);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(12);
  auto* heading = new QLabel(QStringLiteral("Import Web Page"), this);
  QFont headingFont = heading->font();
  // A font sized in pixels reports a point size of -1, so its pixel size is scaled instead.
  if (headingFont.pointSizeF() > 0) headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
  else headingFont.setPixelSize(qRound(headingFont.pixelSize() * 1.4));
  heading->setFont(headingFont);
  layout->addWidget(heading);

  auto* label = new QLabel(QStringLiteral("URL"), this);
  layout->addWidget(label);
  auto* fieldRow = new QHBoxLayout();
  fieldRow->setSpacing(6);
  url_ = new QLineEdit(this);
  url_->setObjectName(QStringLiteral("webClipUrl"));
  url_->setPlaceholderText(QStringLiteral("https://example.com/article"));
  url_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
  url_->addAction(formIcon(QStringLiteral("link"), muted, 20), QLineEdit::LeadingPosition);
  label->setBuddy(url_);
  fieldRow->addWidget(url_, 1);
  fetchButton_ = new QToolButton(this);
  fetchButton_->setObjectName(QStringLiteral("webClipFetch"));
  fetchButton_->setToolTip(QStringLiteral("Fetch page"));
  fetchButton_->setAccessibleName(QStringLiteral("Fetch page"));
  fetchButton_->setIcon(formIcon(QStringLiteral("download"), colors.color(QPalette::ButtonText), 22));
  fetchButton_->setAutoRaise(true);
  fieldRow->addWidget(fetchButton_);
  spinner_ = new LoadingSpinner(colors.color(QPalette::Highlight), this, 20);
  spinner_->setObjectName(QStringLiteral("webClipSpinner"));
  fieldRow->addWidget(spinner_);
  layout->addLayout(fieldRow);

  errorLabel_ = new QLabel(this);
  errorLabel_->setObjectName(QStringLiteral("webClipError"));
  // QLabel guesses the format by default, and a message containing tags would be rendered as rich
  // text.
  errorLabel_->setTextFormat(Qt::PlainText);
  errorLabel_->setWordWrap(true);
  QPalette errorColors = errorLabel_->palette();
  errorColors.setColor(QPalette::WindowText, QColor(0xB3, 0x26, 0x1E));
  errorLabel_->setPalette(errorColors);
  layout->addWidget(errorLabel_);

  preview_ = new QFrame(this);
  preview_->setObjectName(QStringLiteral("webClipPreview"));
  static_cast<QFrame*>(preview_)->setFrameShape(QFrame::StyledPanel);
  auto* previewLayout = new QVBoxLayout(preview_);
  auto* titleRow = new QHBoxLayout();
  auto* check = new QLabel(preview_);
  check->setPixmap(formIcon(QStringLiteral("check_circle"), QColor(0x2E, 0x7D, 0x32), 20).pixmap(20, 20));
  titleRow->addWidget(check, 0, Qt::AlignTop);
  previewTitle_ = new QLabel(preview_);
  previewTitle_->setObjectName(QStringLiteral("webClipPreviewTitle"));
  // The title comes from the fetched page, so any markup in it is shown literally.
  previewTitle_->setTextFormat(Qt::PlainText);
  previewTitle_->setWordWrap(true);
  QFont titleFont = previewTitle_->font();
  titleFont.setBold(true);
  previewTitle_->setFont(titleFont);
  titleRow->addWidget(previewTitle_, 1);
  previewLayout->addLayout(titleRow);
  previewCount_ = new QLabel(preview_);
  previewCount_->setObjectName(QStringLiteral("webClipPreviewCount"));
  previewCount_->setTextFormat(Qt::PlainText);
  previewLayout->addWidget(previewCount_);
  layout->addWidget(preview_);

  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  import_ = new QPushButton(QStringLiteral("Import"), this);
  // Push buttons in a QDialog are auto-default, so Enter in the address field would also press one
  // of them. With both turned off, Enter there only fetches.
  cancel_->setAutoDefault(false);
  import_->setAutoDefault(false);
  actions->addWidget(cancel_);
  actions->addWidget(import_);
  layout->addLayout(actions);

  // textEdited fires for the user's typing, not for setText(), so an error disappears as soon as
  // the address is corrected.
  connect(url_, &QLineEdit::textEdited, this, [this] {
    if (!error_.isEmpty()) setError(QString());
    refresh();
  });
  connect(url_, &QLineEdit::returnPressed, this, &WebClipImportDialog::fetch);
  connect(fetchButton_, &QToolButton::clicked, this, &WebClipImportDialog::fetch);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(import_, &QPushButton::clicked, this, [this] {
    if (result_) accept();
  });
  // Nothing is fetched yet, so this first call hides the spinner, error and preview and disables
  // Import.
  refresh();
  url_->setFocus(Qt::OtherFocusReason);
}

// Covers a dialog destroyed without passing through done(), which would have cancelled and
// released the job.
WebClipImportDialog::~WebClipImportDialog() {
  if (job_) job_->cancel();
}

void WebClipImportDialog::fetch() {
  // The fetch button is hidden during a fetch, but Enter in the address field still arrives here.
  if (fetching_ || !clipper_) return;
  const auto address = webClipAddressFor(url_->text());
  if (address && address->isEmpty()) return;
  if (!address) {
    setError(kInvalidWebAddress);
    return;
  }
  fetching_ = true;
  error_.clear();
  // The earlier page is dropped before the new request, so a failed fetch leaves nothing to
  // import.
  result_.reset();
  refresh();
  // The callback can outlive the dialog; QPointer turns null when the dialog is destroyed, where a
  // captured this would dangle.
  QPointer<WebClipImportDialog> self(this);
  job_ = clipper_->clip(*address, [self](Result<WebClipResult, WebClipError> outcome) {
    if (!self) return;  // closed meanwhile: the outcome is dropped
    self->fetching_ = false;
    self->job_.reset();
    if (outcome.ok()) {
      const WebClipResult& page = outcome.value();
      self->result_ = WebClipImportResult{page.title, page.markdown, page.url};
      self->error_.clear();
    } else if (outcome.error().clipper) {
      // Errors flagged as the clipper's own are shown word for word; the others get a prefix
      // saying that the fetch failed.
      self->error_ = outcome.error().message;
    } else {
      self->error_ = QStringLiteral("Failed to fetch page: ") + outcome.error().message;
    }
    self->refresh();
  });
}

// accept() and reject() both end up here, and so do Escape and the window's close button, by way
// of reject().
void WebClipImportDialog::done(int result) {
  // Closing cancels the fetch and the conversion; nothing arrives afterwards.
  if (job_) {
    job_->cancel();
    job_.reset();
  }
  fetching_ = false;
  if (result != QDialog::Accepted) result_.reset();
  // Must come last: it emits accepted(), whose handler in showWebClipImportDialog reads the
  // result, so result_ has to be settled by then.
  QDialog::done(result);
}

void WebClipImportDialog::setError(const QString& error) {
  error_ = error;
  refresh();
}

void WebClipImportDialog::refresh() {
  fetchButton_->setVisible(!fetching_);
  fetchButton_->setEnabled(!url_->text().trimmed().isEmpty());
  spinner_->setVisible(fetching_);
  errorLabel_->setText(error_);
  errorLabel_->setVisible(!error_.isEmpty());
  preview_->setVisible(result_.has_value() && !fetching_);
  if (result_) {
    // At most two lines of title, cut with an ellipsis.
    const int width = std::max(120, previewTitle_->width());
    // A label 300 pixels wide allows 300 * 2 - 16 = 584 pixels of text; one narrower than 120 is
    // treated as 120 and allows 224.
    previewTitle_->setText(previewTitle_->fontMetrics().elidedText(result_->title, Qt::ElideRight, width * 2 - 16));
    // Counts the extracted Markdown, including its markup characters, not the text as a reader
    // would see it.
    previewCount_->setText(QStringLiteral("%1 characters extracted").arg(result_->markdown.size()));
  }
  import_->setEnabled(result_.has_value() && !fetching_);
}

// Blocks until the dialog closes and returns nullopt unless the user imported a page. Without both
// a context and a theme it falls back to an ordinary modal dialog.
std::optional<WebClipImportResult> showWebClipImportDialog(QWidget* context, std::shared_ptr<WebClipperService> clipper,
                                                           const ThemeData* theme) {
  if (context && theme) {
    // In the window's own layer: a press beside it closes it while nothing has been typed.
    auto* dialog = new WebClipImportDialog(std::move(clipper), context);
    std::optional<WebClipImportResult> picked;
    // The result is copied while the dialog is emitting accepted(), so the pointer is not used
    // after exec() returns. Capturing picked by reference relies on exec() keeping this frame
    // alive; on a cancel it stays empty.
    QObject::connect(dialog, &QDialog::accepted, dialog, [&picked, dialog] { picked = dialog->clipped(); });
    showInWindowDialog(context, dialog, *theme);
    dialog->exec();
    return picked;
  }
  WebClipImportDialog dialog(std::move(clipper), context);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.clipped();
}

}  // namespace tellwick::research
