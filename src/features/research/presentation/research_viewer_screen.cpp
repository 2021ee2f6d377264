/*
 * Puts a bar with back, title and help above a stack that starts with one message label, then
 * reads the document on the first turn of the event loop. The read either adds a viewer on top of
 * the message or changes the message and stops. viewer_ stays null until a viewer is built, and
 * message() depends on that. A path outside the research folder is the one metadata error that
 * still gets a viewer, given an empty path so that it reports the file as missing.
 */
#include "features/research/presentation/research_viewer_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/widgets/form_controls.h"
#include "features/research/data/research_file_storage.h"
#include "features/research/domain/research_metadata.h"
#include "features/research/presentation/research_viewers.h"
#include "platform/json/json.h"

namespace tellwick::research {

ResearchViewerScreen::ResearchViewerScreen(QString projectId, QString documentId, ResearchViewerDeps deps,
                                           QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), documentId_(std::move(documentId)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("researchViewerScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 8);
  back_ = new QToolButton(this);
  back_->setIcon(formIcon(QStringLiteral("arrow_back"), palette().color(QPalette::WindowText), 22));
  back_->setToolTip(QStringLiteral("Back"));
  back_->setAccessibleName(QStringLiteral("Back"));
  back_->setAutoRaise(true);
  title_ = new QLabel(QStringLiteral("Research"), this);
  title_->setObjectName(QStringLiteral("researchViewerTitle"));
  // The title is the writer's own text; as plain text, a name such as "<b>Notes</b>" shows as
  // typed.
  title_->setTextFormat(Qt::PlainText);
  QFont big = title_->font();
  big.setPixelSize(20);
  title_->setFont(big);
  help_ = new QToolButton(this);
  help_->setIcon(formIcon(QStringLiteral("help_outline"), palette().color(QPalette::WindowText), 22));
  help_->setToolTip(QStringLiteral("Help"));
  help_->setAccessibleName(QStringLiteral("Help"));
  help_->setAutoRaise(true);
  bar->addWidget(back_);
  bar->addWidget(title_, 1);
  bar->addWidget(help_);
  column->addLayout(bar);
  auto* body = new QWidget(this);
  body_ = new QStackedLayout(body);
  message_ = new QLabel(QStringLiteral("Loading research item"), body);
  message_->setObjectName(QStringLiteral("researchMessage"));
  message_->setTextFormat(Qt::PlainText);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  body_->addWidget(message_);
  column->addWidget(body, 1);
  connect(back_, &QToolButton::clicked, this, [this] {
    if (deps_.back) deps_.back();
  });
  connect(help_, &QToolButton::clicked, this, [this] {
    if (deps_.showTutorial) deps_.showTutorial(this);
  });
  // Waits for the event loop, so the caller can finish placing the screen before the read and the
  // tutorial. With this screen as context, the call is dropped if the screen is destroyed first.
  // The tutorial is offered even when the load ended in a message.
  QTimer::singleShot(0, this, [this] {
    load();
    if (deps_.showTutorialIfNeeded) deps_.showTutorialIfNeeded(this);
  });
}

QString ResearchViewerScreen::title() const { return title_->text(); }

// The label keeps its old text under a viewer, so the test is on viewer_. An "Unsupported media
// type" label from buildResearchViewer counts as a viewer too and gives an empty message here.
QString ResearchViewerScreen::message() const { return viewer_ ? QString() : message_->text(); }

void ResearchViewerScreen::showMessage(const QString& text) {
  message_->setText(text);
  body_->setCurrentWidget(message_);
}

void ResearchViewerScreen::load() {
  // load() is public and may run before the timer does. The first call does the work and later
  // ones return, also after a failure: there is no second try.
  if (loaded_) return;
  loaded_ = true;
  if (!deps_.database) {
    showMessage(kResearchItemNotFound);
    return;
  }
  auto row = database::DocumentOperations(*deps_.database).getDocumentById(documentId_.toStdString());
  if (!row.ok()) {
    showMessage(researchLoadFailedText(QStringLiteral("the library could not be read")));
    return;
  }
  // No row, a deleted one and one of another project get the same answer. The test for a row comes
  // first because the other two read through it.
  if (!row.value() || row.value()->isDeleted || row.value()->projectId != projectId_.toStdString()) {
    showMessage(kResearchItemNotFound);
    return;
  }
  const auto& document = *row.value();
  // Set before the metadata is checked, so the item's name stands above any message that follows.
  title_->setText(toQString(document.title));
  auto metadata = ResearchMetadata::read(toQString(document.metadata.value_or(std::string())), projectId_);
  if (!metadata.ok()) {
    // A path that leaves the research folder opens nothing: the file is not found.
    if (metadata.error() == ResearchMetadataError::pathOutsideFolder) {
      // The metadata was refused as a whole, so the type alone is taken from the raw JSON. With
      // "image/png" the viewer says "Image file not found"; if the JSON gives no type, the
      // unsupported label appears.
      auto typeOnly = parseJson(document.metadata.value_or(std::string()));
      const QString type = typeOnly.ok() ? jsonString(typeOnly.value(), "mediaType") : QString();
      viewer_ = buildResearchViewer(type, QString(), toQString(document.title), QString(), this);
      body_->addWidget(viewer_);
      body_->setCurrentWidget(viewer_);
      return;
    }
    showMessage(researchLoadFailedText(researchMetadataErrorText(metadata.error())));
    return;
  }
  if (!metadata.value().mediaType) {
    showMessage(kResearchMissingMedia);
    return;
  }
  const QString type = *metadata.value().mediaType;
  QString path;
  QString content;
  if (metadata.value().localFilePath) {
    // Without a storage, or when the path does not resolve, the path stays empty and the viewer
    // reports a missing file. The document's own text is not used instead: content is filled only
    // when no file is named.
    if (deps_.storage) path = deps_.storage->resolveResearchFile(*metadata.value().localFilePath, projectId_).value_or(QString());
  } else {
    content = toQString(document.content);
    if (content.isEmpty() || !type.startsWith(QLatin1String("text/"))) {
      showMessage(kNoMediaToDisplay);
      return;
    }
  }
  viewer_ = buildResearchViewer(type, path, toQString(document.title), content, this);
  body_->addWidget(viewer_);
  body_->setCurrentWidget(viewer_);
}

}  // namespace tellwick::research
