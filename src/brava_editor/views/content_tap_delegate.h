#pragma once

// Features see taps on document content before the interactor selects, and
// choose the mouse cursor over content. The two link delegates open a
// link: the reader's on every click, the editor's only in interaction mode
// (Control held).

#include "brava_editor/core/change_notifier.h"
#include "brava_editor/core/document_selection.h"

#include <QPointF>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace tellwick::editor {

class DocumentLayout;
class MutableDocument;
class MutableDocumentComposer;
struct BravaEditorContext;

enum class TapHandlingInstruction { continueHandling, halt };
QString toString(TapHandlingInstruction instruction);

struct DocumentTapDetails {
  const DocumentLayout& documentLayout;
  QPointF layoutOffset;
};

// Notifies its listeners whenever the cursor it would choose may have changed.
class ContentTapDelegate : public ChangeNotifier {
 public:
  virtual TapHandlingInstruction onTap(const DocumentTapDetails&) { return TapHandlingInstruction::continueHandling; }
  virtual TapHandlingInstruction onDoubleTap(const DocumentTapDetails&) {
    return TapHandlingInstruction::continueHandling;
  }
  virtual TapHandlingInstruction onTripleTap(const DocumentTapDetails&) {
    return TapHandlingInstruction::continueHandling;
  }
  // None: no preference.
  virtual std::optional<Qt::CursorShape> mouseCursorForContentHover(const DocumentPosition&) { return std::nullopt; }
  virtual void dispose() {}
};
using ContentTapDelegatePtr = std::shared_ptr<ContentTapDelegate>;
using ContentTapDelegateFactory = std::function<ContentTapDelegatePtr(const BravaEditorContext&)>;

// Opens addresses from document content: http, https and mailto at once;
// anything else only after the question says yes; program files and
// network (UNC) paths never. A failed launch is logged, not reported.
class UrlLauncher {
 public:
  enum class Safety { openAtOnce, ask, never };
  using Opener = std::function<bool(const QUrl&)>;
  // Shows the whole address as plain text; true for "Open".
  using Question = std::function<bool(const QString& address)>;

  static UrlLauncher& instance();
  static Safety safetyOf(const QUrl& uri);
  // Whether the address went to the opener.
  bool launch(const QUrl& uri);
  // None: the system's (QDesktopServices, a message box).
  void setOpener(Opener opener) { opener_ = std::move(opener); }
  void setQuestion(Question question) { question_ = std::move(question); }

 private:
  Opener opener_;
  Question question_;
};

// The launchable address of the first link at a text position, or none.
std::optional<QUrl> linkAtPosition(const MutableDocument& document, const DocumentPosition& position,
                                   const QString& loggerName);

class BravaEditorLaunchLinkTapHandler final : public ContentTapDelegate {
 public:
  BravaEditorLaunchLinkTapHandler(const MutableDocument& document, MutableDocumentComposer& composer);
  ~BravaEditorLaunchLinkTapHandler() override;
  TapHandlingInstruction onTap(const DocumentTapDetails& details) override;
  std::optional<Qt::CursorShape> mouseCursorForContentHover(const DocumentPosition& position) override;
  void dispose() override;

 private:
  const MutableDocument& document_;
  MutableDocumentComposer* composer_;
  int listener_ = 0;
};

ContentTapDelegatePtr bravaEditorLaunchLinkTapHandlerFactory(const BravaEditorContext& context);

class BravaReaderLaunchLinkTapHandler final : public ContentTapDelegate {
 public:
  explicit BravaReaderLaunchLinkTapHandler(const MutableDocument& document) : document_(document) {}
  TapHandlingInstruction onTap(const DocumentTapDetails& details) override;
  std::optional<Qt::CursorShape> mouseCursorForContentHover(const DocumentPosition& position) override;

 private:
  const MutableDocument& document_;
};

}  // namespace tellwick::editor
