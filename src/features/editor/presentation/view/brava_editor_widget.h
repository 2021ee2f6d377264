#pragma once

// The application's editor view: one stored document's content opened in the
// framework's editor view (or, read-only, its reader) with the app's
// stylesheet, reporting back to its owner the content as document JSON after
// every transaction that changed it (or, for an owner that reads it when it
// needs it, only that it changed, with the counts kept per node), the
// selected text, the formatting at the
// caret, the caret's estimated line, the heading above the caret and the
// entity reference under a pointer press. It keeps the caret line at a third
// of the viewport in typewriter mode.
//
// The one widget is re-parented by the screen between its columns and keeps
// its document, selection and undo history; new content from the owner that
// differs from the view's own serialisation rebuilds the document.

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/presentation/scrolling.h"
#include "brava_editor/views/brava_editor.h"
#include "features/editor/domain/live_content_counts.h"
#include "features/editor/domain/typewriter_sound_profile.h"
#include "features/documents/domain/usecases/document_json_writer.h"
#include "features/editor/presentation/view/editor_stylesheet.h"
#include "features/editor/presentation/view/editor_view_values.h"
#include "features/export/domain/entities/writing_layout_preset.h"

namespace tellwick {
struct ThemeData;
class Timer;
class TimerSource;
using EditorTimerSource = TimerSource;
}

namespace tellwick::editor {

class BravaEditorWidget;

// Where a read-only document is shown; the reader view takes this place.
class DocumentReadView {
 public:
  virtual ~DocumentReadView() = default;
  virtual QWidget* widget() = 0;
  virtual DocumentLayout* layout() = 0;
  virtual DocumentScrollable* scrollView() = 0;
};
using DocumentReadViewFactory =
    std::function<std::unique_ptr<DocumentReadView>(BravaEditorSettings settings, QWidget* parent)>;
// The reader view over the widget's editor.
DocumentReadViewFactory defaultDocumentReadViewFactory();

// Links open directly only for http, https and mailto.
bool linkOpensWithoutAsking(const QUrl& url);
// Opens a link: directly for those schemes, any other only after a question
// showing the whole address ("Open", "Cancel"). Nothing is run as a program.
void openDocumentLink(const QUrl& url, QWidget* parent);

struct BravaEditorWidgetInputs {
  // Stored content: document JSON, an older JSON shape, Markdown or plain text, or empty.
  std::string content;
  std::function<void(const std::string& content)> onContentChanged;
  // Set: each change is told here without writing the document out, and the
  // owner takes the content when it needs it (`takeContent`); a flush still
  // hands it to `onContentChanged`.
  std::function<void()> onContentEdited;
  double fontSize = 16;
  bool readOnly = false;
  std::function<void(const QString& selectedText)> onSelectionChanged;
  std::function<void(const FormattingState&)> onFormattingChanged;
  std::optional<settings::DyslexiaSettings> dyslexiaSettings;
  std::optional<QString> fontFamily;
  // With bionic reading on in `dyslexiaSettings`: the bionic preview in place of
  // the editor (read-only documents show the bionic reading view instead of the reader).
  bool showBionicPreview = false;
  std::function<void()> onBionicPreviewClosed;
  std::function<void(const CursorLineInfo&)> onCursorLineChanged;
  std::vector<BravaEditorLayerBuilderPtr> extraLayers;
  std::function<void(const EntityRefAttribution&)> onEntityRefActivated;
  std::function<void(const EntityRefAttribution&)> onEntityRefClicked;
  std::function<void(const QString& nodeId, QWidget* context)> onEditStatBlock;
  std::function<void(const QString& nodeId, QWidget* context)> onEditBlockNode;
  bool typewriterModeEnabled = false;
  std::optional<TypewriterSoundProfile> typewriterSoundProfile;
  bool typewriterBellEnabled = true;
  double typewriterSoundVolume = 0.5;
  bool entityHighlightEnabled = true;
  std::optional<exporting::WritingLayoutType> layoutType;
  std::optional<workspace::DesignTheme> designTheme;
  std::function<void(const std::optional<QString>& heading)> onActiveHeadingChanged;
  NamedStyleList namedStyles;  // compared by identity
  // App key actions, run before the framework's default keyboard actions.
  std::vector<KeyboardAction> appKeyActions;
  // The look; none: the application's current theme. Compared by value, so
  // only a look that differs rebuilds the view.
  std::shared_ptr<const ThemeData> theme;
  // The clock double and triple clicks are timed by; none: the system's.
  std::shared_ptr<EditorTimerSource> timers;
  DocumentReadViewFactory readViewFactory;  // none: the default one
  // Opens a link under a Control/Meta press (a plain press read-only); none: openDocumentLink.
  std::function<void(const QUrl& url)> openLink;
  // The preference "editor_text_input": "automatic", "ime" or "keyboard".
  QString textInput = QStringLiteral("automatic");
  // The preference "editor_touch_profile": "android" (handles and a toolbar), "iOS"
  // (magnifier and bubble toolbar) or "off".
  QString touchProfile = QStringLiteral("android");
};

inline const QString kTextInputPreference = QStringLiteral("editor_text_input");
// "ime" and "keyboard" force a source; "automatic" (or anything else) takes the
// input method when the session names an input-method plugin Qt loads
// (QT_IM_MODULE, XMODIFIERS: ibus, fcitx, fcitx5, qtvirtualkeyboard), else the keyboard.
TextInputSource textInputSourceFor(const QString& preference);

inline const QString kTouchProfilePreference = QStringLiteral("editor_touch_profile");
// "off" keeps the mouse mode; "iOS" edits by touch in the iOS style; "android" (or anything else) edits by touch
// while Qt knows a touchscreen (`hasTouchscreen`), and changes nothing without one.
DocumentGestureMode gestureModeFor(const QString& profile, bool hasTouchscreen);
bool hasTouchscreen();

class BravaEditorWidget final : public QWidget {
  Q_OBJECT
 public:
  explicit BravaEditorWidget(BravaEditorWidgetInputs inputs, QWidget* parent = nullptr);
  ~BravaEditorWidget() override;

  // A new set of inputs from the owner.
  void setInputs(BravaEditorWidgetInputs inputs);
  const BravaEditorWidgetInputs& inputs() const { return inputs_; }

  MutableDocument& document() const { return *document_; }
  // The same, for holders that must not outlive it: new content replaces it.
  std::weak_ptr<MutableDocument> sharedDocument() const { return document_; }
  MutableDocumentComposer& composer() const { return *composer_; }
  Editor& editor() const { return *editor_; }
  // The editable view, none while read-only or while a bionic view shows.
  BravaEditor* editorView() const { return editorView_; }
  // What shows now: the editor, the reader or a bionic view.
  QWidget* shownView() const { return shownView_; }
  DocumentLayout* documentLayout() const;
  ScrollController& scrollController() { return scrollController_; }
  int editorGeneration() const { return editorGeneration_; }

  void scrollToNode(const QString& nodeId);
  int getCursorCharacterOffset() const;
  void requestFocus();
  QString getPlainText() const;
  FormattingState getFormattingState() const;
  std::shared_ptr<const EntityRefAttribution> getEntityRefAtCursor() const;
  // Reports at once a change not yet reported (without an open composition's text).
  void flushContent();
  // The document JSON and its counts when the document changed since the
  // content was last handed over, else none (an open composition's text left
  // out). The one serialization of a burst of edits.
  struct TakenContent {
    std::string content;
    ContentCounts counts;
  };
  std::optional<TakenContent> takeContent();
  // The words and characters of the document as it is now, kept per node.
  ContentCounts contentCounts() const;
  // The times the whole document was written out as JSON since the view was made.
  int contentWrites() const { return contentWrites_; }
  // An input-method composition is open: its preedit is in the document.
  bool isComposing() const;
  // The stylesheet for the current inputs and theme (built once per theme object).
  std::shared_ptr<const Stylesheet> stylesheet();

  // Formatting operations.
  void toggleBold();
  void toggleItalic();
  void toggleUnderline();
  void toggleStrikethrough();
  void toggleAnnotation(const QString& colorKey);
  void insertLink(const QString& url);
  void removeLink();
  std::optional<QString> getEntityRefDisplayText() const;
  void removeEntityRef();
  void setHeading(int level);
  void toggleBulletList();
  void toggleNumberedList();
  void toggleBlockquote();
  void setTextAlignment(const QString& alignment);
  void setExportBlockType(const std::optional<QString>& exportBlockType);
  void applyNamedParagraphStyle(const std::optional<QString>& styleId);
  void togglePreserveFormatting();
  void toggleDualDialogue();
  void undo();
  void redo();

  // Handed to the block cards.
  void handleStatBlockToggleCollapse(const QString& nodeId);
  void handleBlockNodeToggleCollapse(const QString& nodeId);
  // A click at a layout point on a link or a reference: places the caret
  // there; the reference is activated with Control or Meta held (or
  // read-only), else the pop-over is asked for. Answers whether the click was
  // taken; any other click is the framework's to place the caret or select.
  bool handlePointerPress(const QPointF& layoutPoint, Qt::KeyboardModifiers modifiers);
  // A double press at a layout point: opens a block card's editor. Answers
  // whether a card took it.
  bool handleDoubleTap(const QPointF& layoutPoint);
  // A plain press in the reader on a link or a reference; true when it acted.
  bool handleReaderPress(const QPointF& layoutPoint);

 signals:
  // New content from the owner replaced the document (and its composer).
  void documentReplaced();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void initializeEditor(const std::string& content);
  std::shared_ptr<MutableDocument> createDocumentFromText(const std::string& content) const;
  void buildView();
  // Drops the shown views; `withEditor` hands the editor, document and
  // composer over to the view that goes (editor_ is null after it).
  void retireViews(bool withEditor);
  void detachListeners();
  std::string extractTextFromDocument();
  void onDocumentContentChanged();
  void onSelectionOrContentChanged();
  void onDocumentChanged();
  void report();
  // An open composition holds the report back, at most the readers' wait;
  // then the content goes out without the composing text and the wait starts again.
  void holdForComposition();
  void reportWithoutComposition();
  void notifySelectionChanged();
  void notifyFormattingChanged();
  void notifyCursorLineChanged();
  void notifyActiveHeadingChanged();
  void checkEntityRefActivation();
  void scheduleTypewriterScroll();
  // The caret's rectangle in the document, when the view can scroll to it.
  std::optional<QRectF> caretRectForScrolling() const;
  void typewriterScroll();
  // After an edit typed in the view: a caret scrolled out of sight (Ctrl+End
  // scrolls without moving it) comes back into view, a line's room around it.
  void scheduleCaretIntoView();
  void bringCaretIntoView();
  void toggleAttribution(const QString& name);
  void toggleListType(ListItemType type);
  // Every span in the caret's node of the attribution `find` picks at the caret loses it.
  void removeAttributionsLikeCaret(const std::function<AttributionPtr(const TextNode& node, int caretOffset)>& find);
  void setCaretParagraphMetadata(const QString& key, MetadataValue value);
  // The caret's node when it is a paragraph (a list item, task or block does not count).
  std::shared_ptr<const ParagraphNode> caretParagraph() const;
  const ThemeData& theme() const;
  // A link or a reference in the character before the position (as the caret reads it).
  bool linkOrReferenceAt(const DocumentPosition& position) const;

  BravaEditorWidgetInputs inputs_;
  std::shared_ptr<MutableDocument> document_;
  std::shared_ptr<MutableDocumentComposer> composer_;
  std::unique_ptr<Editor> editor_;
  ScrollController scrollController_;
  std::shared_ptr<DocumentLayoutKey> documentLayoutKey_ = std::make_shared<DocumentLayoutKey>();
  QPointer<BravaEditor> editorView_;
  std::unique_ptr<DocumentReadView> readView_;
  QPointer<QWidget> shownView_;
  DocumentJsonWriter jsonWriter_;
  // What the owner was last handed (or the opened content): handed back, it is the view's own.
  std::string lastContent_;
  editing::LiveContentCounts counts_;
  // A change not yet handed over as JSON, for owners that take the content.
  bool contentPending_ = false;
  int contentWrites_ = 0;
  int lastNodeCount_ = 0;
  bool contentDirty_ = false;
  std::unique_ptr<tellwick::Timer> compositionWait_;
  // Set by a report since the last selection notification: the sound and
  // typewriter scroll follow it.
  bool reportedSinceSelection_ = false;
  bool nodeAddedSinceSelection_ = false;
  int editorGeneration_ = 0;
  std::shared_ptr<const Stylesheet> cachedStylesheet_;
  std::shared_ptr<const ThemeData> cachedTheme_;
  std::unique_ptr<GestureClock> gestureClock_;
  std::shared_ptr<const ThemeData> fallbackTheme_;
  std::optional<std::optional<QString>> lastActiveHeading_;  // outer none: nothing reported yet
  // The heading above the caret's node, kept while the edits touch that node
  // alone (a keystroke), so a letter does not walk back through the chapter.
  struct HeadingAbove {
    QString nodeId;
    int nodeCount = 0;
    std::optional<QString> heading;
    bool valid = false;
  };
  HeadingAbove headingAbove_;
  void followHeadingAbove(const DocumentChangeLog& log);
  int documentListener_ = 0;
  int selectionListener_ = 0;
  int composingListener_ = 0;
  // The pointer press the current selection change comes from.
  bool pointerPressInProgress_ = false;
  bool selectionNotified_ = false;
  // Reports made, so an operation that already reported through the
  // document listener does not report twice.
  int reports_ = 0;
  int reportsBeforeOperation_ = 0;
  Qt::KeyboardModifiers pointerModifiers_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
