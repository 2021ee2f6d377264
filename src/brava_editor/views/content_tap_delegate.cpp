/*
 * Turns a tap or hover over document content into a link, and a tapped link into an opened
 * address. A tap goes from its layout offset to the nearest document position, through
 * linkAtPosition to a QUrl, and on to the shared UrlLauncher, which sorts it into open, ask or
 * refuse before anything is opened. Both handlers take this path. The editor's also needs the
 * composer in interaction mode, and it passes changes of that mode on to its own listeners until
 * dispose() cuts the tie.
 */
#include "brava_editor/views/content_tap_delegate.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/default_editor/common_editor_operations.h"
#include "platform/log/logger.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace tellwick::editor {

namespace {

// Judges by name first, so a listed suffix counts even when the file does not exist. Only then is
// the file system asked.
bool tapDelegateIsProgramPath(const QString& path) {
  static const QStringList programSuffixes{
      QStringLiteral("exe"), QStringLiteral("com"),  QStringLiteral("bat"), QStringLiteral("cmd"),
      QStringLiteral("msi"), QStringLiteral("ps1"),  QStringLiteral("vbs"), QStringLiteral("vbe"),
      QStringLiteral("js"),  QStringLiteral("jse"),  QStringLiteral("wsf"), QStringLiteral("scr"),
      QStringLiteral("pif"), QStringLiteral("lnk"),  QStringLiteral("jar"), QStringLiteral("sh"),
      QStringLiteral("run"), QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("app"),
      QStringLiteral("hta"), QStringLiteral("cpl"),  QStringLiteral("reg"), QStringLiteral("py")};
  // suffix() is the part after the last dot, and it is lowered before the lookup: "report.pdf.EXE"
  // gives "exe" and counts as a program.
  const QFileInfo info(path);
  if (programSuffixes.contains(info.suffix().toLower())) return true;
  // Directories are left out because on Unix their execute bit only means they may be entered.
  return info.exists() && !info.isDir() && info.isExecutable();
}

bool tapDelegateAskToOpen(const QString& address) {
  QMessageBox box;
  box.setIcon(QMessageBox::Question);
  // Plain text keeps markup inside the address from being rendered, so the user reads the address
  // as it is.
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(QStringLiteral("Open link"));
  box.setText(QStringLiteral("Open this address?\n\n") + address);
  QPushButton* open = box.addButton(QStringLiteral("Open"), QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  box.exec();
  // Only a click on Open counts as yes; Cancel or closing the box gives false.
  return box.clickedButton() == open;
}

std::optional<DocumentPosition> tapDelegateNearest(const DocumentTapDetails& details) {
  return details.documentLayout.getDocumentPositionNearestToOffset(details.layoutOffset);
}

}  // namespace

QString toString(TapHandlingInstruction instruction) {
  return instruction == TapHandlingInstruction::halt ? QStringLiteral("TapHandlingInstruction.halt")
                                                     : QStringLiteral("TapHandlingInstruction.continueHandling");
}

// One launcher serves both handlers, so an opener or question set on it holds for the editor and
// the reader alike.
UrlLauncher& UrlLauncher::instance() {
  static UrlLauncher launcher;
  return launcher;
}

UrlLauncher::Safety UrlLauncher::safetyOf(const QUrl& uri) {
  if (!uri.isValid() || uri.isEmpty() || uri.scheme().isEmpty()) return Safety::never;
  const QString scheme = uri.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    return uri.host().isEmpty() ? Safety::never : Safety::openAtOnce;
  }
  if (scheme == QLatin1String("mailto")) return Safety::openAtOnce;
  if (scheme == QLatin1String("file")) {
    // A network share, or a file that runs, is never opened from a document.
    const QString path = uri.path();
    if (!uri.host().isEmpty() || path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\"))) {
      return Safety::never;
    }
    return tapDelegateIsProgramPath(uri.toLocalFile()) ? Safety::never : Safety::ask;
  }
  if (scheme == QLatin1String("smb")) return Safety::never;
  return Safety::ask;
}

bool UrlLauncher::launch(const QUrl& uri) {
  static const Logger& log = Logger::get(QStringLiteral("editor.gestures"));
  switch (safetyOf(uri)) {
    case Safety::never:
      log.info(QStringLiteral("Refused to open a link with the scheme '%1'").arg(uri.scheme()));
      return false;
    case Safety::ask: {
      const QString address = uri.toString();
      const bool yes = question_ ? question_(address) : tapDelegateAskToOpen(address);
      if (!yes) return false;
      break;
    }
    case Safety::openAtOnce:
      break;
  }
  // True is returned below even if the opener fails; false means that the address was refused or
  // the user declined.
  const bool opened = opener_ ? opener_(uri) : QDesktopServices::openUrl(uri);
  // Only the scheme: the address is document content.
  if (!opened) log.warning(QStringLiteral("Could not open a link with the scheme '%1'").arg(uri.scheme()));
  return true;
}

// Gives none for a position that is not in text, for a node that is missing or no TextNode, and
// for text without a link. The logger name lets the editor and the reader report under their own
// channels.
std::optional<QUrl> linkAtPosition(const MutableDocument& document, const DocumentPosition& position,
                                   const QString& loggerName) {
  const auto* text = position.nodePositionAs<TextNodePosition>();
  if (!text) return std::nullopt;
  const NodePtr node = document.getNodeById(position.nodeId());
  const auto* textNode = dynamic_cast<const TextNode*>(node.get());
  if (!textNode) {
    Logger::get(loggerName)
        .shout(QStringLiteral("Received a report of a tap on a TextNodePosition, but the node with that ID is a: ") +
               (node ? QStringLiteral("node ") + node->id() : QStringLiteral("null")));
    return std::nullopt;
  }
  // The first link attribution decides: if its address is unusable the search ends there, and
  // later links are not tried.
  for (const AttributionPtr& attribution : textNode->text().getAllAttributionsAt(text->offset())) {
    const auto* link = dynamic_cast<const LinkAttribution*>(attribution.get());
    if (!link) continue;
    // An address that is no URL is no link.
    const QUrl uri = link->launchableUri();
    if (!uri.isValid() || uri.isEmpty()) return std::nullopt;
    return uri;
  }
  return std::nullopt;
}

BravaEditorLaunchLinkTapHandler::BravaEditorLaunchLinkTapHandler(const MutableDocument& document,
                                                                 MutableDocumentComposer& composer)
    : document_(document), composer_(&composer) {
  // The callback captures this, so it has to be removed before the handler dies; the destructor
  // sees to that through dispose().
  listener_ = composer_->isInInteractionMode().addListener([this] { notifyListeners(); });
}

BravaEditorLaunchLinkTapHandler::~BravaEditorLaunchLinkTapHandler() { dispose(); }

// May run twice, by hand and again from the destructor: the null composer_ makes the second call
// do nothing. The composer must still exist at the first call.
void BravaEditorLaunchLinkTapHandler::dispose() {
  if (composer_) composer_->isInInteractionMode().removeListener(listener_);
  composer_ = nullptr;
}

TapHandlingInstruction BravaEditorLaunchLinkTapHandler::onTap(const DocumentTapDetails& details) {
  const std::optional<DocumentPosition> position = tapDelegateNearest(details);
  // composer_ is null after dispose(), so a late tap falls through instead of reaching the
  // composer.
  if (!position || !composer_ || !composer_->interactionMode()) return TapHandlingInstruction::continueHandling;
  const std::optional<QUrl> link = linkAtPosition(document_, *position, QStringLiteral("editor.gestures"));
  if (!link) return TapHandlingInstruction::continueHandling;
  // The result is dropped on purpose of the flow: a tap on a link halts even when the address was
  // refused or declined, so it does not go on to other tap handling.
  UrlLauncher::instance().launch(*link);
  return TapHandlingInstruction::halt;
}

std::optional<Qt::CursorShape> BravaEditorLaunchLinkTapHandler::mouseCursorForContentHover(const DocumentPosition& position) {
  // Uses the same conditions as onTap, so the hand shows only where a tap would be taken as a
  // link.
  if (!composer_ || !composer_->interactionMode()) return std::nullopt;
  if (!linkAtPosition(document_, position, QStringLiteral("editor.gestures"))) return std::nullopt;
  return Qt::PointingHandCursor;
}

ContentTapDelegatePtr bravaEditorLaunchLinkTapHandlerFactory(const BravaEditorContext& context) {
  return std::make_shared<BravaEditorLaunchLinkTapHandler>(context.document, context.composer);
}

// Has no mode to check, so a tap near a link is enough; a tap elsewhere is left to others.
TapHandlingInstruction BravaReaderLaunchLinkTapHandler::onTap(const DocumentTapDetails& details) {
  const std::optional<DocumentPosition> position = tapDelegateNearest(details);
  if (!position) return TapHandlingInstruction::continueHandling;
  const std::optional<QUrl> link = linkAtPosition(document_, *position, QStringLiteral("reader.gestures"));
  if (!link) return TapHandlingInstruction::continueHandling;
  UrlLauncher::instance().launch(*link);
  return TapHandlingInstruction::halt;
}

std::optional<Qt::CursorShape> BravaReaderLaunchLinkTapHandler::mouseCursorForContentHover(const DocumentPosition& position) {
  if (!linkAtPosition(document_, position, QStringLiteral("reader.gestures"))) return std::nullopt;
  return Qt::PointingHandCursor;
}

}  // namespace tellwick::editor
