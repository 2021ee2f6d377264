/*
 * Checks a typed address and runs the small form that inserts, changes or removes a link.
 * LinkDialog neither touches the editor nor closes itself: it turns clicks and Enter into signals,
 * and confirm() passes the field's text through checkLinkUrl first. showLinkDialog puts the form
 * in a ModalLayer and ties those signals to the caller's functions, so closing and acting are put
 * in order there.
 */
#include "features/editor/presentation/dialogs/link_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/modal_layer.h"
#include "features/editor/presentation/dialogs/dialog_heading.h"

namespace tellwick::editor {

LinkCheck checkLinkUrl(const QString& input) {
  QString text = input.trimmed();
  if (text.isEmpty()) return {};
  if (text.startsWith(QStringLiteral("//"))) text = text.mid(2);
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) {
    if (!text.startsWith(QStringLiteral("mailto:"))) text.prepend(QStringLiteral("https://"));
    return {.url = text};
  }
  const QString scheme = url.scheme().toLower();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https") && scheme != QStringLiteral("mailto")) {
    return {.warning = QStringLiteral("Only http, https, and mailto links are allowed")};
  }
  // A mailto link has no host, so it is exempt. "https:page" parses with a scheme but no host and
  // is refused here.
  if (scheme != QStringLiteral("mailto") && url.host().isEmpty()) {
    return {.warning = QStringLiteral("Please enter a valid URL")};
  }
  return {.url = text};
}

LinkDialog::LinkDialog(const std::optional<QString>& currentUrl, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("linkDialog"));
  setMinimumWidth(360);
  setMaximumWidth(560);
  auto* column = new QVBoxLayout(this);
  heading_ = editorDialogHeading(currentUrl ? tr("Edit Link") : tr("Insert Link"), this);
  column->addWidget(heading_);
  // note_ stays null when a link is being edited, so callers of note() must allow for that.
  if (!currentUrl) {
    note_ = new QLabel(tr("Select text in the editor first, then enter a URL."), this);
    note_->setStyleSheet(QStringLiteral("color: gray;"));
    QFont small = note_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    note_->setFont(small);
    column->addWidget(note_);
  }
  column->addWidget(new QLabel(tr("URL"), this));
  url_ = new QLineEdit(currentUrl.value_or(QString()), this);
  url_->setMaxLength(kUrlLimit);
  url_->setPlaceholderText(QStringLiteral("https://example.com"));
  url_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
  column->addWidget(url_);

  auto* actions = new QHBoxLayout;
  if (currentUrl) {
    remove_ = new QPushButton(tr("Remove Link"), this);
    remove_->setFlat(true);
    actions->addWidget(remove_);
    connect(remove_, &QPushButton::clicked, this, &LinkDialog::removeRequested);
  }
  actions->addStretch();
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setFlat(true);
  confirm_ = new QPushButton(currentUrl ? tr("Update") : tr("Insert"), this);
  confirm_->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
  confirm_->setDefault(true);
  actions->addWidget(cancel_);
  actions->addWidget(confirm_);
  column->addLayout(actions);
  connect(cancel_, &QPushButton::clicked, this, &LinkDialog::cancelled);
  connect(confirm_, &QPushButton::clicked, this, &LinkDialog::confirm);
  // This widget is not a QDialog, so Enter in the field needs its own connection to confirm().
  connect(url_, &QLineEdit::returnPressed, this, &LinkDialog::confirm);
  setFocusProxy(url_);
}

QString LinkDialog::title() const { return heading_->text(); }

void LinkDialog::confirm() {
  const LinkCheck check = checkLinkUrl(url_->text());
  if (check.warning) emit rejected(*check.warning);
  if (check.url) emit accepted(*check.url);
}

QPointer<ModalLayer> showLinkDialog(QWidget* context, const std::optional<QString>& currentUrl,
                                    const ThemeData& theme, std::function<void(const QString&)> insertLink,
                                    std::function<void()> removeLink) {
  auto* dialog = new LinkDialog(currentUrl);
  auto* layer = new ModalLayer(context, dialog, ModalLayer::Placement::center, theme);
  layer->setSizedByContent(true);
  // The context may be destroyed while the dialog is open; the guarded pointer then turns the
  // warning into a no-op.
  QPointer<QWidget> host(context);
  // The layer is the receiver in each of these connections, so the handlers go when it is
  // destroyed.
  QObject::connect(dialog, &LinkDialog::accepted, layer, [layer, insertLink = std::move(insertLink)](const QString& url) {
    layer->finish();
    if (insertLink) insertLink(url);
  });
  QObject::connect(dialog, &LinkDialog::rejected, layer, [host](const QString& warning) {
    if (host) showAppSnackBar(host, warning, SnackBarLevel::warning);
  });
  QObject::connect(dialog, &LinkDialog::removeRequested, layer, [layer, removeLink = std::move(removeLink)] {
    layer->finish();
    if (removeLink) removeLink();
  });
  QObject::connect(dialog, &LinkDialog::cancelled, layer, [layer] { layer->finish(); });
  return layer;
}

}  // namespace tellwick::editor
