#include "features/editor/presentation/view/brava_editor_widget.h"

#include "brava_editor/views/brava_reader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QInputDevice>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <map>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/document_ime/composition_text.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"
#include "core/theme/current_theme.h"
#include "core/theme/theme_data.h"
#include "features/annotations/domain/annotation_attribution.h"
#include "features/editor/data/services/typewriter_sound_service.h"
#include "platform/time/timer_source.h"
#include "features/documents/domain/entities/stat_block_node.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/documents/domain/usecases/stored_document_content.h"
#include "features/editor/presentation/view/design_page_look.h"
#include "features/editor/presentation/view/document_clipboard_format.h"
#include "features/editor/presentation/view/bionic_views.h"
#include "features/editor/presentation/widgets/custom_block_builders.h"
#include "features/editor/presentation/widgets/editor_commands.h"

namespace tellwick::editor {

namespace {

// The frame keeps its focus policy so a focus given to it reaches the text,
// but a reader meets the named text it hands the keys to, not a nameless
// focusable frame.
class ManuscriptFrameAccessible : public QAccessibleWidget {
 public:
  explicit ManuscriptFrameAccessible(QWidget* frame) : QAccessibleWidget(frame, QAccessible::Client) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (widget()->focusProxy()) {
      state.focusable = false;
      state.focused = false;
    }
    return state;
  }
};

QAccessibleInterface* manuscriptFrameAccessibleFactory(const QString&, QObject* object) {
  if (auto* frame = qobject_cast<BravaEditorWidget*>(object)) return new ManuscriptFrameAccessible(frame);
  return nullptr;
}

// The read-only view: the reader over the same editor, builders, styles and look.
class ReaderAsReadView final : public DocumentReadView {
 public:
  ReaderAsReadView(BravaEditorSettings settings, QWidget* parent) {
    BravaReaderSettings reader;
    reader.editor = settings.editor;
    reader.componentBuilders = std::move(settings.componentBuilders);
    reader.gestureMode = settings.gestureMode;
    reader.selectionStyles = settings.selectionStyles;
    reader.stylesheet = std::move(settings.stylesheet);
    reader.platform = settings.platform;
    reader.gestureClock = settings.gestureClock;
    reader.haptics = settings.haptics;
    reader.clipboardFormat = settings.clipboardFormat;
    reader.androidToolbarCopies = true;
    view_ = new BravaReader(std::move(reader), parent);
    view_->setAttribute(Qt::WA_InputMethodEnabled, false);
  }
  ~ReaderAsReadView() override { delete view_.data(); }
  QWidget* widget() override { return view_; }
  DocumentLayout* layout() override { return view_ ? &view_->layout() : nullptr; }
  DocumentScrollable* scrollView() override { return view_ ? &view_->view() : nullptr; }

 private:
  QPointer<BravaReader> view_;
};

// A bionic view in the read view's place: it draws its own column, so there
// is no layout to ask and no caret to place.
class BionicAsReadView final : public DocumentReadView {
 public:
  // `closing`: set while the preview's own close button runs; the view then goes later.
  BionicAsReadView(QWidget* view, std::shared_ptr<const bool> closing) : view_(view), closing_(std::move(closing)) {}
  ~BionicAsReadView() override {
    if (!view_) return;
    if (*closing_) {
      view_->hide();
      view_->deleteLater();
    } else {
      delete view_.data();
    }
  }
  QWidget* widget() override { return view_; }
  DocumentLayout* layout() override { return nullptr; }
  DocumentScrollable* scrollView() override { return nullptr; }

 private:
  QPointer<QWidget> view_;
  std::shared_ptr<const bool> closing_;
};

// The strength of bionic reading, none while it is off (settings absent or
// disabled, or the mode off).
std::optional<settings::BionicReadingMode> viewBionicMode(const std::optional<settings::DyslexiaSettings>& reading) {
  if (!reading || !reading->enabled || reading->bionicReading == settings::BionicReadingMode::off) return std::nullopt;
  return reading->bionicReading;
}

// Content that parses as one of the JSON shapes the document reader knows.
bool viewIsJsonDocumentShape(const std::string& content) { return DocumentSerializer::holdsNodeList(content); }

// Clicks timed by the editor's timers, so tests drive double clicks by hand.
class TimerSourceGestureClock final : public GestureClock {
 public:
  explicit TimerSourceGestureClock(std::shared_ptr<EditorTimerSource> timers) : timers_(std::move(timers)) {}
  qint64 nowMs() const override { return timers_->nowMs(); }
  int startTimer(int ms, std::function<void()> fire) override {
    dropSpent();
    const int handle = next_++;
    // A timer is not destroyed from inside its own callback; it goes at the next start or cancel.
    running_[handle] = timers_->startSingleShot(ms, [this, handle, fire = std::move(fire)] {
      spent_.push_back(handle);
      fire();
    });
    return handle;
  }
  void cancelTimer(int handle) override {
    dropSpent();
    running_.erase(handle);
  }

 private:
  void dropSpent() {
    for (const int handle : spent_) running_.erase(handle);
    spent_.clear();
  }

  std::shared_ptr<EditorTimerSource> timers_;
  std::map<int, std::unique_ptr<EditorTimer>> running_;
  std::vector<int> spent_;
  int next_ = 1;
};

// Sees each single click before the framework places the caret.
class ClickWatch final : public ContentTapDelegate {
 public:
  explicit ClickWatch(std::function<TapHandlingInstruction(const DocumentTapDetails&)> onTap) : onTap_(std::move(onTap)) {}
  TapHandlingInstruction onTap(const DocumentTapDetails& details) override { return onTap_(details); }

 private:
  std::function<TapHandlingInstruction(const DocumentTapDetails&)> onTap_;
};

std::shared_ptr<const TextNode> viewTextNode(const NodePtr& node) {
  return std::dynamic_pointer_cast<const TextNode>(node);
}

int viewEstimateNodeLines(const DocumentNode& node, int charsPerLine) {
  const auto* text = dynamic_cast<const TextNode*>(&node);
  if (!text || text->text().isEmpty()) return 1;
  if (charsPerLine <= 0) return 1;
  return static_cast<int>(std::ceil(static_cast<double>(text->text().length()) / charsPerLine));
}

}  // namespace

bool linkOpensWithoutAsking(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

void openDocumentLink(const QUrl& url, QWidget* parent) {
  if (!url.isValid()) return;
  if (!linkOpensWithoutAsking(url)) {
    QMessageBox question(QMessageBox::Question, QObject::tr("Open link?"), QString(), QMessageBox::NoButton, parent);
    question.setTextFormat(Qt::PlainText);
    question.setText(url.toString());
    QPushButton* open = question.addButton(QObject::tr("Open"), QMessageBox::AcceptRole);
    question.addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    question.exec();
    if (question.clickedButton() != open) return;
  }
  QDesktopServices::openUrl(url);
}

DocumentReadViewFactory defaultDocumentReadViewFactory() {
  return [](BravaEditorSettings settings, QWidget* parent) -> std::unique_ptr<DocumentReadView> {
    return std::make_unique<ReaderAsReadView>(std::move(settings), parent);
  };
}

BravaEditorWidget::BravaEditorWidget(BravaEditorWidgetInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
  static const bool installed = [] {
    QAccessible::installFactory(manuscriptFrameAccessibleFactory);
    return true;
  }();
  (void)installed;
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  setFocusPolicy(Qt::StrongFocus);
  initializeEditor(inputs_.content);
  if (inputs_.typewriterSoundProfile) {
    auto& sounds = editing::TypewriterSoundService::instance();
    sounds.init(*inputs_.typewriterSoundProfile);
    sounds.setBellEnabled(inputs_.typewriterBellEnabled);
    sounds.setVolume(inputs_.typewriterSoundVolume);
  }
  buildView();
}

BravaEditorWidget::~BravaEditorWidget() {
  detachListeners();
  // The views hold the editor; they go first.
  delete editorView_.data();
  readView_.reset();
}

const ThemeData& BravaEditorWidget::theme() const {
  if (inputs_.theme) return *inputs_.theme;
  if (!fallbackTheme_)
    const_cast<BravaEditorWidget*>(this)->fallbackTheme_ = std::make_shared<ThemeData>(currentAppTheme());
  return *fallbackTheme_;
}

std::shared_ptr<MutableDocument> BravaEditorWidget::createDocumentFromText(const std::string& content) const {
  if (content.empty()) {
    const bool script = inputs_.layoutType && *inputs_.layoutType != exporting::WritingLayoutType::prose;
    MetadataMap metadata;
    if (script) metadata.set(QStringLiteral("exportBlockType"), MetadataValue(QStringLiteral("sceneHeading")));
    return std::make_shared<MutableDocument>(
        std::vector<NodePtr>{ParagraphNode::make(Editor::createNodeId(), SpannedText(), 0, metadata)});
  }
  // Older JSON shapes go to the flexible reader too; only other text is Markdown.
  const std::string json = viewIsJsonDocumentShape(content)
                               ? DocumentSerializer::migrateEntityRefs(content)
                               : DocumentSerializer::fromMarkdown(std::string_view(content));
  if (auto read = DocumentSerializer::fromJsonFlexible(std::string_view(json))) return std::move(read).value();
  // Refused (nested too deep): shown as its text, so nothing is hidden from the writer.
  if (auto read = DocumentSerializer::fromJsonFlexible(
          std::string_view(DocumentSerializer::fromMarkdown(QString::fromStdString(content).toHtmlEscaped()))))
    return std::move(read).value();
  return std::make_shared<MutableDocument>(
      std::vector<NodePtr>{ParagraphNode::make(Editor::createNodeId(), SpannedText(QString::fromStdString(content)))});
}

void BravaEditorWidget::initializeEditor(const std::string& content) {
  document_ = createDocumentFromText(content);
  composer_ = std::make_shared<MutableDocumentComposer>();
  editor_ = createTellwickDocumentEditor(document_, composer_);
  // The screens' requests never take the writer's text down, even before the
  // editor view exists or while only the reader shows it.
  editor_->setContainFailures(true);
  jsonWriter_.clear();
  // Content of an older stored form (plain text, Markdown, another writer's
  // JSON) is read into the current form here, in memory only: what counts as
  // a change is a change from that form, so opening a chapter and leaving it
  // writes nothing; the first edit stores the current form.
  lastContent_ = extractTextFromDocument();
  counts_.reset(*document_);
  lastNodeCount_ = document_->nodeCount();
  contentDirty_ = false;
  contentPending_ = false;
  reportedSinceSelection_ = false;
  nodeAddedSinceSelection_ = false;
  headingAbove_ = {};
  documentListener_ = document_->addListener([this](const DocumentChangeLog& log) {
    counts_.apply(*document_, log);
    followHeadingAbove(log);
    onDocumentContentChanged();
  });
  selectionListener_ = composer_->selectionNotifier().addListener([this] { onSelectionOrContentChanged(); });
  // A commit of the very text the preedit showed changes no node: the end of
  // the composition itself lets the held report go.
  composingListener_ = composer_->composingRegion().addListener([this] {
    if (!composer_->composingRegionValue()) report();
  });
}

void BravaEditorWidget::detachListeners() {
  if (document_) document_->removeListener(documentListener_);
  if (composer_) composer_->selectionNotifier().removeListener(selectionListener_);
  if (composer_) composer_->composingRegion().removeListener(composingListener_);
}

std::shared_ptr<const Stylesheet> BravaEditorWidget::stylesheet() {
  const ThemeData& current = theme();
  if (cachedStylesheet_ && cachedTheme_ && *cachedTheme_ == current) return cachedStylesheet_;
  EditorStylesheetInputs in;
  in.fontSize = inputs_.fontSize;
  in.fontFamily = inputs_.fontFamily;
  in.dyslexiaSettings = inputs_.dyslexiaSettings;
  in.designTheme = inputs_.designTheme;
  in.entityHighlightEnabled = inputs_.entityHighlightEnabled;
  in.namedStyles = inputs_.namedStyles;
  // Room below the last line, so the caret line can stay at a third of the view at the end too.
  if (inputs_.typewriterModeEnabled) {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    in.bottomRoom = 0.67 * (screen ? screen->availableGeometry().height() : 1000);
  }
  cachedStylesheet_ = buildEditorStylesheet(in, current);
  cachedTheme_ = std::make_shared<const ThemeData>(current);
  return cachedStylesheet_;
}

void BravaEditorWidget::buildView() {
  // The focus sits on the view's text input child, not on the view itself.
  QWidget* focused = QApplication::focusWidget();
  const bool hadFocus = focused && (focused == this || isAncestorOf(focused));
  retireViews(false);

  BravaEditorSettings settings;
  settings.editor = editor_.get();
  settings.scrollController = &scrollController_;
  settings.documentLayoutKey = documentLayoutKey_;
  settings.stylesheet = stylesheet();
  settings.clipboardFormat = documentClipboardFormat();
  const QColor primary = theme().colorScheme.primary.isValid() ? theme().colorScheme.primary : QColor(Qt::blue);
  std::shared_ptr<const workspace::DesignTheme> design;
  if (inputs_.designTheme) design = std::make_shared<const workspace::DesignTheme>(*inputs_.designTheme);
  std::weak_ptr<const int> alive = alive_;
  if (inputs_.readOnly) {
    settings.componentBuilders = customBlockComponentBuilders({}, {}, design);
  } else {
    settings.componentBuilders = customBlockComponentBuilders(
        [this, alive](const QString& id) {
          if (alive.expired()) return;
          if (std::dynamic_pointer_cast<const StatBlockNode>(document_->getNodeById(id)))
            handleStatBlockToggleCollapse(id);
          else
            handleBlockNodeToggleCollapse(id);
        },
        [this, alive](const QString& id, QWidget* context) {
          if (alive.expired()) return;
          auto& callback = std::dynamic_pointer_cast<const StatBlockNode>(document_->getNodeById(id))
                               ? inputs_.onEditStatBlock
                               : inputs_.onEditBlockNode;
          if (callback) callback(id, context);
        },
        design);
  }
  for (const auto& builder : defaultComponentBuilders()) settings.componentBuilders.push_back(builder);
  QColor selection = primary;
  if (inputs_.readOnly) {
    selection.setAlpha(51);
  } else {
    selection.setAlphaF(0.3F);
  }
  settings.selectionStyles = SelectionStyles{selection};
  settings.overlayLayerBuilders.push_back(std::make_shared<CaretOverlayLayerBuilder>(
      DefaultCaretOverlayBuilder{CaretStyle{primary, 2, 0}, BlinkTimingMode::ticker}));
  for (const auto& layer : inputs_.extraLayers) settings.overlayLayerBuilders.push_back(layer);
  // The read-only view follows "Touch gestures" as the editor does.
  settings.gestureMode = gestureModeFor(inputs_.touchProfile, hasTouchscreen());
  settings.inputSource = textInputSourceFor(inputs_.textInput);
  settings.imeConfiguration.darkKeyboard = theme().brightness() == Brightness::dark;
  // Made afresh once the old view (whose clicks it timed) has gone.
  gestureClock_.reset();
  if (inputs_.timers) gestureClock_ = std::make_unique<TimerSourceGestureClock>(inputs_.timers);
  settings.gestureClock = gestureClock_.get();
  settings.contentTapDelegateFactories.push_back([this, alive](const BravaEditorContext&) -> ContentTapDelegatePtr {
    return std::make_shared<ClickWatch>([this, alive](const DocumentTapDetails& tap) {
      if (alive.expired() || !editorView_) return TapHandlingInstruction::continueHandling;
      if (pointerModifiers_ & Qt::ShiftModifier) return TapHandlingInstruction::continueHandling;
      const auto position = tap.documentLayout.getDocumentPositionNearestToOffset(tap.layoutOffset);
      if (!position || !linkOrReferenceAt(*position)) return TapHandlingInstruction::continueHandling;
      return handlePointerPress(tap.layoutOffset, pointerModifiers_) ? TapHandlingInstruction::halt
                                                                    : TapHandlingInstruction::continueHandling;
    });
  });
  settings.platform = theme().platform;
  if (!inputs_.appKeyActions.empty()) {
    std::vector<KeyboardAction> actions = inputs_.appKeyActions;
    const auto& defaults =
        settings.inputSource == TextInputSource::ime ? defaultImeKeyboardActions() : defaultKeyboardActions();
    for (const auto& action : defaults) actions.push_back(action);
    settings.keyboardActions = std::move(actions);
  }

  DocumentScrollable* scroll = nullptr;
  QWidget* shown = nullptr;
  const std::optional<settings::BionicReadingMode> bionic = viewBionicMode(inputs_.dyslexiaSettings);
  const bool preview = bionic && inputs_.showBionicPreview;
  if (preview || (bionic && inputs_.readOnly)) {
    // The bionic views only show the document; it stays the widget's, with its history.
    editing::BionicViewInputs in;
    in.mode = *bionic;
    in.highlightEntities = inputs_.entityHighlightEnabled;
    in.dyslexia = inputs_.dyslexiaSettings;
    in.editorFontSize = inputs_.fontSize;
    QWidget* view = nullptr;
    if (preview) {
      std::weak_ptr<const int> alive = alive_;
      auto closing = std::make_shared<bool>(false);
      view = new editing::BionicPreviewOverlay(document_, in, theme(), [this, alive, closing] {
        if (alive.expired()) return;
        // A copy: the owner may hand over new inputs, and so drop the preview, from inside it.
        const auto closed = inputs_.onBionicPreviewClosed;
        *closing = true;
        if (closed) closed();
        *closing = false;
      }, this);
      readView_ = std::make_unique<BionicAsReadView>(view, closing);
    } else {
      view = new editing::BionicReadOnlyView(document_, in, theme(), this);
      readView_ = std::make_unique<BionicAsReadView>(view, std::make_shared<const bool>(false));
    }
    shown = view;
  } else if (inputs_.readOnly) {
    auto factory = inputs_.readViewFactory ? inputs_.readViewFactory : defaultDocumentReadViewFactory();
    readView_ = factory(std::move(settings), this);
    shown = readView_->widget();
    scroll = readView_->scrollView();
  } else {
    editorView_ = new BravaEditor(std::move(settings), this);
    editorView_->setObjectName(QStringLiteral("editor_gen_%1").arg(editorGeneration_));
    // What a reader says when the caret comes into the manuscript.
    editorView_->setAccessibleName(QStringLiteral("Document text"));
    shown = editorView_;
    scroll = &editorView_->view();
    setFocusProxy(editorView_);
  }
  layout()->addWidget(shown);
  shownView_ = shown;
  if (scroll && scroll->viewport()) scroll->viewport()->installEventFilter(this);
  // Reading settings with a tinted page put the view on that colour, a design
  // whose styles apply on its page (its text colours are chosen for it, not
  // for the look's surface); the preview keeps its own background.
  std::optional<QBrush> ground;
  if (inputs_.dyslexiaSettings && !preview) {
    if (const auto tint = settings::activeTintColor(*inputs_.dyslexiaSettings)) ground = QColor::fromRgba(*tint);
  }
  const bool readingOn = inputs_.dyslexiaSettings && inputs_.dyslexiaSettings->enabled;
  if (!ground && !preview && inputs_.designTheme && !readingOn) {
    ground = designPageBrush(*inputs_.designTheme, theme().colorScheme.surface);
  }
  if (ground) {
    QPalette palette = shown->palette();
    palette.setBrush(QPalette::Base, *ground);
    // The bionic column fills its background from the window role.
    if (bionic) palette.setBrush(QPalette::Window, *ground);
    shown->setPalette(palette);
    // The application's style sheet may re-polish the palette away; the view's own ground stays.
    if (scroll) scroll->setGround(*ground);
  }
  if (hadFocus && editorView_) editorView_->requestFocus();
}

void BravaEditorWidget::retireViews(bool withEditor) {
  readView_.reset();
  BravaEditor* view = editorView_.data();
  editorView_.clear();
  if (!view || !editor_ || !editor_->isInCall()) {
    delete view;
    return;
  }
  // Asked for inside the view's own key, press or input-method call (a key
  // that opened another document): the call ends against the view and the
  // editor it began with, which go once it has returned to the event loop.
  view->hide();
  view->deleteLater();
  if (!withEditor) return;
  std::shared_ptr<Editor> editor = std::move(editor_);
  QObject::connect(view, &QObject::destroyed, [editor, document = document_, composer = composer_] {});
}

DocumentLayout* BravaEditorWidget::documentLayout() const {
  if (editorView_) return &editorView_->layout();
  if (readView_) return readView_->layout();
  return nullptr;
}

void BravaEditorWidget::setInputs(BravaEditorWidgetInputs next) {
  const BravaEditorWidgetInputs previous = std::move(inputs_);
  inputs_ = std::move(next);
  bool rebuildView = false;
  bool replaced = false;
  if (previous.dyslexiaSettings != inputs_.dyslexiaSettings || previous.fontSize != inputs_.fontSize ||
      previous.fontFamily != inputs_.fontFamily || previous.designTheme != inputs_.designTheme ||
      previous.entityHighlightEnabled != inputs_.entityHighlightEnabled ||
      previous.namedStyles != inputs_.namedStyles || previous.typewriterModeEnabled != inputs_.typewriterModeEnabled) {
    cachedStylesheet_.reset();
    rebuildView = true;
  }
  // Owners hand a new pointer with each set of inputs; only another look counts.
  const bool sameTheme = previous.theme == inputs_.theme ||
                         (previous.theme && inputs_.theme && *previous.theme == *inputs_.theme);
  if (!sameTheme) rebuildView = true;
  if (previous.timers != inputs_.timers) rebuildView = true;
  if (previous.textInput != inputs_.textInput) rebuildView = true;
  if (previous.touchProfile != inputs_.touchProfile) rebuildView = true;
  if (previous.readOnly != inputs_.readOnly || previous.showBionicPreview != inputs_.showBionicPreview)
    rebuildView = true;
  if (inputs_.content != previous.content) {
    // Content the view reported itself, handed back, rebuilds nothing: the
    // owner that takes content when it needs it may hand back what it took
    // while the view has changed since.
    if (inputs_.content != lastContent_ && extractTextFromDocument() != inputs_.content) {
      detachListeners();
      ++editorGeneration_;
      retireViews(true);
      initializeEditor(inputs_.content);
      rebuildView = true;
      replaced = true;
    }
  }
  if (rebuildView) buildView();
  if (replaced) emit documentReplaced();
  if (!previous.typewriterModeEnabled && inputs_.typewriterModeEnabled) scheduleTypewriterScroll();
  if (inputs_.typewriterSoundProfile) {
    auto& sounds = editing::TypewriterSoundService::instance();
    if (previous.typewriterSoundProfile != inputs_.typewriterSoundProfile)
      sounds.setProfile(*inputs_.typewriterSoundProfile);
    sounds.setBellEnabled(inputs_.typewriterBellEnabled);
    if (previous.typewriterSoundVolume != inputs_.typewriterSoundVolume)
      sounds.setVolume(inputs_.typewriterSoundVolume);
  }
}

DocumentGestureMode gestureModeFor(const QString& profile, bool touchscreen) {
  if (!touchscreen || profile == QLatin1String("off")) return DocumentGestureMode::mouse;
  if (profile == QLatin1String("iOS")) return DocumentGestureMode::iOS;
  return DocumentGestureMode::android;
}

bool hasTouchscreen() {
  for (const QInputDevice* device : QInputDevice::devices()) {
    if (device->type() == QInputDevice::DeviceType::TouchScreen) return true;
  }
  return false;
}

TextInputSource textInputSourceFor(const QString& preference) {
  if (preference == QLatin1String("ime")) return TextInputSource::ime;
  if (preference == QLatin1String("keyboard")) return TextInputSource::keyboard;
  const QString module = qEnvironmentVariable("QT_IM_MODULE").trimmed().toLower();
  static const QStringList plugins = {QStringLiteral("ibus"), QStringLiteral("fcitx"), QStringLiteral("fcitx5"),
                                      QStringLiteral("qtvirtualkeyboard")};
  if (plugins.contains(module)) return TextInputSource::ime;
  if (module.isEmpty()) {
    const QString modifiers = qEnvironmentVariable("XMODIFIERS").remove(QLatin1Char(' ')).toLower();
    if (modifiers == QLatin1String("@im=ibus") || modifiers == QLatin1String("@im=fcitx")) return TextInputSource::ime;
  }
  return TextInputSource::keyboard;
}

std::string BravaEditorWidget::extractTextFromDocument() {
  ++contentWrites_;
  return jsonWriter_.write(*document_);
}

void BravaEditorWidget::onDocumentContentChanged() {
  // Reported from here, once per transaction, so an edit that moves no
  // caret (a collapse, a block edit, a shortcut) is known before any save.
  contentDirty_ = true;
  contentPending_ = true;
  report();
}

void BravaEditorWidget::report() {
  if (!contentDirty_) return;
  if (composer_->composingRegionValue()) {
    holdForComposition();
    return;
  }
  compositionWait_.reset();
  contentDirty_ = false;
  if (inputs_.onContentEdited) {
    // The owner reads the content when it needs it: nothing is written out here.
    const int count = document_->nodeCount();
    nodeAddedSinceSelection_ = nodeAddedSinceSelection_ || lastNodeCount_ < count;
    lastNodeCount_ = count;
    reportedSinceSelection_ = true;
    ++reports_;
    inputs_.onContentEdited();
    return;
  }
  std::string text = extractTextFromDocument();
  if (text == lastContent_) return;
  const int count = document_->nodeCount();
  nodeAddedSinceSelection_ = nodeAddedSinceSelection_ || lastNodeCount_ < count;
  lastNodeCount_ = count;
  lastContent_ = std::move(text);
  reportedSinceSelection_ = true;
  ++reports_;
  if (inputs_.onContentChanged) inputs_.onContentChanged(lastContent_);
}

void BravaEditorWidget::flushContent() {
  if (!document_) return;
  if (composer_->composingRegionValue()) {
    reportWithoutComposition();
    return;
  }
  if (inputs_.onContentEdited) {
    report();  // an edit held back and not told yet
    if (auto taken = takeContent(); taken && inputs_.onContentChanged) inputs_.onContentChanged(taken->content);
    return;
  }
  contentDirty_ = true;
  report();
}

std::optional<BravaEditorWidget::TakenContent> BravaEditorWidget::takeContent() {
  if (!document_ || !contentPending_) return std::nullopt;
  if (const auto composing = composer_->composingRegionValue()) {
    // Still pending: the commit may change no node, and then only its end tells.
    const MutableDocument settled(nodesWithoutComposingText(*document_, composing));
    ++contentWrites_;
    std::string text = jsonWriter_.write(settled);
    if (text == lastContent_) return std::nullopt;
    lastContent_ = std::move(text);
    return TakenContent{lastContent_, countPlainText(DocumentSerializer::documentToPlainText(settled))};
  }
  contentPending_ = false;
  std::string text = extractTextFromDocument();
  if (text == lastContent_) return std::nullopt;
  lastContent_ = std::move(text);
  // Once per save: a node some edit replaced without naming it is counted again here.
  counts_.resync(*document_);
  return TakenContent{lastContent_, counts_.counts(*document_)};
}

ContentCounts BravaEditorWidget::contentCounts() const {
  return document_ ? counts_.counts(*document_) : ContentCounts{};
}

void BravaEditorWidget::holdForComposition() {
  if (compositionWait_) return;
  if (!inputs_.timers) {
    reportWithoutComposition();
    return;
  }
  compositionWait_ = inputs_.timers->startSingleShot(kCompositionReaderWaitMs, [this] {
    compositionWait_.reset();
    if (!composer_->composingRegionValue()) {
      report();
      return;
    }
    reportWithoutComposition();
    holdForComposition();
  });
}

void BravaEditorWidget::reportWithoutComposition() {
  const MutableDocument settled(nodesWithoutComposingText(*document_, composer_->composingRegionValue()));
  ++contentWrites_;
  std::string text = jsonWriter_.write(settled);
  if (text == lastContent_) return;
  lastContent_ = std::move(text);
  ++reports_;
  if (inputs_.onContentChanged) inputs_.onContentChanged(lastContent_);
}

bool BravaEditorWidget::isComposing() const { return composer_ && composer_->composingRegionValue().has_value(); }

void BravaEditorWidget::onSelectionOrContentChanged() {
  selectionNotified_ = true;
  report();
  const bool contentChanged = reportedSinceSelection_;
  const bool nodeAdded = nodeAddedSinceSelection_;
  reportedSinceSelection_ = false;
  nodeAddedSinceSelection_ = false;
  notifySelectionChanged();
  notifyFormattingChanged();
  notifyCursorLineChanged();
  notifyActiveHeadingChanged();
  checkEntityRefActivation();
  if (inputs_.typewriterModeEnabled && contentChanged) {
    scheduleTypewriterScroll();
  } else if (contentChanged && editorView_) {
    // Only what the writer typed here: a change from elsewhere leaves the view where the writer put it.
    const QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == editorView_ || editorView_->isAncestorOf(focused))) scheduleCaretIntoView();
  }
  if (inputs_.typewriterSoundProfile && contentChanged) {
    auto& sounds = editing::TypewriterSoundService::instance();
    if (nodeAdded)
      sounds.playReturn();
    else
      sounds.play();
  }
}

void BravaEditorWidget::onDocumentChanged() {
  // The formatting operations report even when nothing changed, once.
  if (reports_ == reportsBeforeOperation_ && !isComposing() && inputs_.onContentEdited) {
    ++reports_;
    inputs_.onContentEdited();
  } else if (reports_ == reportsBeforeOperation_ && !isComposing()) {
    lastContent_ = extractTextFromDocument();
    ++reports_;
    if (inputs_.onContentChanged) inputs_.onContentChanged(lastContent_);
  }
  notifyFormattingChanged();
}

void BravaEditorWidget::notifySelectionChanged() {
  if (!inputs_.onSelectionChanged) return;
  const auto& selection = composer_->selection();
  if (!selection || selection->isCollapsed()) {
    inputs_.onSelectionChanged(QString());
    return;
  }
  const DocumentRange range = selection->normalize(*document_);
  const auto* start = range.start().nodePositionAs<TextNodePosition>();
  const auto* end = range.end().nodePositionAs<TextNodePosition>();
  QString out;
  bool inside = false;
  for (const NodePtr& node : *document_) {
    const bool isStart = node->id() == range.start().nodeId();
    const bool isEnd = node->id() == range.end().nodeId();
    if (isStart) inside = true;
    if (!inside) continue;
    if (const auto* text = dynamic_cast<const TextNode*>(node.get())) {
      const QString& all = text->text().textWithPlaceholders();
      const int from = isStart && start ? start->offset() : 0;
      const int to = isEnd && end ? end->offset() : static_cast<int>(all.size());
      if (to > from) out += all.mid(from, to - from);
    }
    if (isEnd) break;
  }
  inputs_.onSelectionChanged(out);
}

std::shared_ptr<const EntityRefAttribution> BravaEditorWidget::getEntityRefAtCursor() const {
  const auto& selection = composer_->selection();
  if (!selection) return nullptr;
  const auto text = viewTextNode(document_->getNodeById(selection->extent().nodeId()));
  const auto* position = selection->extent().nodePositionAs<TextNodePosition>();
  if (!text || !position || text->text().isEmpty()) return nullptr;
  const int offset = std::min(std::max(position->offset() - 1, 0), text->text().length() - 1);
  for (const AttributionPtr& a : text->text().getAllAttributionsAt(offset)) {
    if (auto ref = std::dynamic_pointer_cast<const EntityRefAttribution>(a)) return ref;
  }
  return nullptr;
}

FormattingState BravaEditorWidget::getFormattingState() const {
  const auto& selection = composer_->selection();
  if (!selection) return FormattingState::defaults();
  const NodePtr node = document_->getNodeById(selection->extent().nodeId());
  const auto text = viewTextNode(node);
  const auto* position = selection->extent().nodePositionAs<TextNodePosition>();
  if (!text || !position) return FormattingState::defaults();
  FormattingState state;
  AttributionSet attributions;
  if (!text->text().isEmpty()) {
    const int offset = std::min(std::max(position->offset() - 1, 0), text->text().length() - 1);
    attributions = text->text().getAllAttributionsAt(offset);
  }
  for (const AttributionPtr& a : attributions) {
    if (const auto* named = dynamic_cast<const NamedTextAttribution*>(a.get())) {
      const QString& n = named->name();
      if (n == QLatin1String("bold")) state.isBold = true;
      if (n == QLatin1String("italics")) state.isItalic = true;
      if (n == QLatin1String("underline")) state.isUnderline = true;
      if (n == QLatin1String("strikethrough")) state.isStrikethrough = true;
    } else if (const auto* link = dynamic_cast<const LinkAttribution*>(a.get())) {
      if (!state.linkUrl) state.linkUrl = link->url();
    } else if (annotations::asAnnotation(*a)) {
      state.hasAnnotation = true;
    }
  }
  if (const auto* paragraph = dynamic_cast<const ParagraphNode*>(node.get())) {
    const QString type = blockTypeOf(*paragraph);
    state.blockType = (type == QLatin1String("header1") || type == QLatin1String("header2") ||
                       type == QLatin1String("header3") || type == QLatin1String("blockquote"))
                          ? type
                          : QStringLiteral("paragraph");
    // Read at every letter: the keys are literals, nothing is allocated for them.
    const MetadataMap& m = paragraph->metadata();
    auto flag = [&](const QString& key) {
      const MetadataValue* v = m.find(key);
      return v && v->asBool() && *v->asBool();
    };
    auto text = [&](const QString& key) -> std::optional<QString> {
      const MetadataValue* v = m.find(key);
      if (v && v->asString()) return *v->asString();
      return std::nullopt;
    };
    state.isDualDialogue = flag(QStringLiteral("isDualDialogue"));
    state.exportBlockType = text(QStringLiteral("exportBlockType"));
    state.textAlign = text(QStringLiteral("textAlign")).value_or(QStringLiteral("left"));
    state.preserveFormatting = flag(QStringLiteral("preserveFormatting"));
    state.namedStyleId = text(QStringLiteral("namedStyleId"));
  } else if (const auto* item = dynamic_cast<const ListItemNode*>(node.get())) {
    state.blockType =
        item->type() == ListItemType::ordered ? QStringLiteral("orderedList") : QStringLiteral("unorderedList");
  }
  // The reference at the caret, from the attributions read above.
  for (const AttributionPtr& a : attributions) {
    if (auto ref = std::dynamic_pointer_cast<const EntityRefAttribution>(a)) {
      state.entityRef = std::move(ref);
      break;
    }
  }
  return state;
}

void BravaEditorWidget::notifyFormattingChanged() {
  if (inputs_.onFormattingChanged) inputs_.onFormattingChanged(getFormattingState());
}

void BravaEditorWidget::notifyCursorLineChanged() {
  if (!inputs_.onCursorLineChanged) return;
  const auto& selection = composer_->selection();
  if (!selection) return;
  const QString& extentId = selection->extent().nodeId();
  const bool reading = inputs_.dyslexiaSettings && inputs_.dyslexiaSettings->enabled;
  const double f = reading ? inputs_.dyslexiaSettings->fontSize : inputs_.fontSize;
  const double k = reading ? inputs_.dyslexiaSettings->lineHeight : 1.6;
  const double lineHeight = k * f + 16;
  const int c = f * 0.55 > 0 ? static_cast<int>(std::floor(600 / (f * 0.55))) : 60;
  CursorLineInfo info;
  info.nodeIndex = document_->getNodeIndexById(extentId);
  info.estimatedTop = info.nodeIndex * lineHeight;
  info.lineHeight = lineHeight;
  double top = 0;
  bool met = false;
  for (const NodePtr& node : *document_) {
    const int lines = viewEstimateNodeLines(*node, c);
    if (node->id() != extentId) {
      top += lines * lineHeight;
      continue;
    }
    met = true;
    info.paragraphTop = top;
    info.paragraphHeight = lines * lineHeight;
    if (const auto* text = dynamic_cast<const TextNode*>(node.get())) {
      const QString& all = text->text().textWithPlaceholders();
      const auto* position = selection->extent().nodePositionAs<TextNodePosition>();
      const int o = std::clamp(position ? position->offset() : 0, 0, static_cast<int>(all.size()));
      const auto [s, e] = sentenceBoundsAt(all, o);
      int sentenceLines = 1;
      if (c >= 1) sentenceLines = std::clamp(static_cast<int>(std::ceil(double(e - s) / c)), 1, std::max(1, lines));
      info.sentenceTop = (c >= 1 ? double(s) / c : 0.0) * lineHeight + top;
      info.sentenceHeight = sentenceLines * lineHeight;
    }
    break;
  }
  if (!met) {
    info.paragraphTop = 0;
    info.paragraphHeight = lineHeight;
  }
  inputs_.onCursorLineChanged(info);
}

namespace {

// The heading a node starts (a second or third level heading, a scene
// heading), none for any other node.
std::optional<QString> headingOf(const DocumentNode* node) {
  const auto* paragraph = dynamic_cast<const ParagraphNode*>(node);
  if (!paragraph) return std::nullopt;
  const QString type = blockTypeOf(*paragraph);
  const MetadataValue* kind = paragraph->metadata().find(QStringLiteral("exportBlockType"));
  const bool scene = kind && kind->asString() && *kind->asString() == QLatin1String("sceneHeading");
  if (type != QLatin1String("header2") && type != QLatin1String("header3") && !scene) return std::nullopt;
  const QString text = paragraph->text().textWithPlaceholders().trimmed();
  return text.isEmpty() ? QStringLiteral("Untitled") : text;
}

}  // namespace

void BravaEditorWidget::followHeadingAbove(const DocumentChangeLog& log) {
  if (!headingAbove_.valid) return;
  // An undo's log may be empty; any other node changed, added or removed may
  // be or move a heading above the caret.
  if (log.changes.empty()) headingAbove_.valid = false;
  for (const auto& edit : log.changes) {
    const auto* change = edit ? dynamic_cast<const NodeChangeEvent*>(edit->change().get()) : nullptr;
    if (!change || change->nodeId() != headingAbove_.nodeId) headingAbove_.valid = false;
  }
}

void BravaEditorWidget::notifyActiveHeadingChanged() {
  if (!inputs_.onActiveHeadingChanged) return;
  std::optional<QString> heading;
  if (const auto& selection = composer_->selection()) {
    const QString& nodeId = selection->extent().nodeId();
    const bool kept = headingAbove_.valid && headingAbove_.nodeId == nodeId &&
                      headingAbove_.nodeCount == document_->nodeCount();
    if (!kept) headingAbove_.valid = false;
    const int index = kept ? -1 : document_->getNodeIndexById(nodeId);
    const NodePtr node = kept ? document_->getNodeById(nodeId) : document_->getNodeAt(index);
    if (kept || index >= 0) heading = headingOf(node.get());
    if (!kept && index >= 0) {
      std::optional<QString> above;
      for (int i = index - 1; i >= 0 && !above; --i) above = headingOf(document_->getNodeAt(i).get());
      headingAbove_ = {nodeId, document_->nodeCount(), above, true};
    }
    if (!heading && headingAbove_.valid && headingAbove_.nodeId == nodeId) heading = headingAbove_.heading;
  }
  if (lastActiveHeading_ && *lastActiveHeading_ == heading) return;
  lastActiveHeading_ = heading;
  inputs_.onActiveHeadingChanged(heading);
}

void BravaEditorWidget::checkEntityRefActivation() {
  // Only a pointer press acts on a reference: a caret moved by keys (a word
  // jump among them) must not leave the editor mid-sentence.
  if (!pointerPressInProgress_) return;
  const auto& selection = composer_->selection();
  if (!selection || !selection->isCollapsed()) return;
  const bool activate =
      inputs_.readOnly || (pointerModifiers_ & (Qt::ControlModifier | Qt::MetaModifier)) != Qt::NoModifier;
  const FormattingState at = getFormattingState();
  if (activate && at.linkUrl) {
    const QUrl url = LinkAttribution(*at.linkUrl).launchableUri();
    if (inputs_.openLink) {
      inputs_.openLink(url);
    } else {
      // Its question is a window of its own: asked once the press has ended.
      QTimer::singleShot(0, this, [this, url] { openDocumentLink(url, this); });
    }
    return;
  }
  const auto ref = at.entityRef;
  if (!ref) return;
  if (activate) {
    if (inputs_.onEntityRefActivated) inputs_.onEntityRefActivated(*ref);
  } else if (inputs_.onEntityRefClicked) {
    inputs_.onEntityRefClicked(*ref);
  }
}

bool BravaEditorWidget::linkOrReferenceAt(const DocumentPosition& position) const {
  const auto text = viewTextNode(document_->getNodeById(position.nodeId()));
  const auto* at = position.nodePositionAs<TextNodePosition>();
  if (!text || !at || text->text().isEmpty()) return false;
  const int offset = std::min(std::max(at->offset() - 1, 0), text->text().length() - 1);
  for (const AttributionPtr& a : text->text().getAllAttributionsAt(offset)) {
    if (dynamic_cast<const LinkAttribution*>(a.get()) || dynamic_cast<const EntityRefAttribution*>(a.get())) return true;
  }
  return false;
}

bool BravaEditorWidget::handlePointerPress(const QPointF& layoutPoint, Qt::KeyboardModifiers modifiers) {
  DocumentLayout* layout = documentLayout();
  if (!layout) return false;
  const auto position = layout->getDocumentPositionNearestToOffset(layoutPoint);
  if (!position) return false;
  pointerPressInProgress_ = true;
  pointerModifiers_ = modifiers;
  selectionNotified_ = false;
  editor_->execute(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection::collapsed(*position), SelectionChangeType::placeCaret, QStringLiteral("userInteraction")));
  // A press on the caret's own place changes no selection; it still counts.
  if (!selectionNotified_) checkEntityRefActivation();
  pointerPressInProgress_ = false;
  return true;
}

bool BravaEditorWidget::handleReaderPress(const QPointF& layoutPoint) {
  DocumentLayout* layout = documentLayout();
  if (!layout) return false;
  const auto position = layout->getDocumentPositionNearestToOffset(layoutPoint);
  if (!position) return false;
  const auto text = viewTextNode(document_->getNodeById(position->nodeId()));
  const auto* at = position->nodePositionAs<TextNodePosition>();
  if (!text || !at || text->text().isEmpty()) return false;
  // The character under the press: the one before or after the nearest
  // caret place whose box holds the point (none past a line's end).
  for (const int offset : {at->offset() - 1, at->offset()}) {
    if (offset < 0 || offset >= text->text().length()) continue;
    const auto box = layout->getRectForSelection(DocumentPosition::text(text->id(), offset),
                                                 DocumentPosition::text(text->id(), offset + 1));
    if (!box || !box->adjusted(-1, 0, 1, 0).contains(layoutPoint)) continue;
    for (const AttributionPtr& a : text->text().getAllAttributionsAt(offset)) {
      if (const auto* link = dynamic_cast<const LinkAttribution*>(a.get())) {
        const QUrl url = link->launchableUri();
        if (inputs_.openLink)
          inputs_.openLink(url);
        else
          openDocumentLink(url, this);
        return true;
      }
    }
    for (const AttributionPtr& a : text->text().getAllAttributionsAt(offset)) {
      if (const auto* ref = dynamic_cast<const EntityRefAttribution*>(a.get())) {
        if (inputs_.onEntityRefActivated) inputs_.onEntityRefActivated(*ref);
        return true;
      }
    }
    return false;
  }
  return false;
}

bool BravaEditorWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    DocumentScrollable* scroll = editorView_ ? &editorView_->view() : readView_ ? readView_->scrollView() : nullptr;
    if (mouse->button() == Qt::LeftButton && scroll && watched == scroll->viewport() && !editorView_) {
      // The reader selects and copies on its own; only a plain press on a
      // link or a reference acts here, and it places no caret.
      const bool plain = !(mouse->modifiers() & Qt::ShiftModifier);
      if (event->type() == QEvent::MouseButtonPress && plain &&
          handleReaderPress(scroll->documentPointFromViewport(mouse->position())))
        return true;
      return QWidget::eventFilter(watched, event);
    }
    if (mouse->button() == Qt::LeftButton && scroll && watched == scroll->viewport()) {
      const QPointF point = scroll->documentPointFromViewport(mouse->position());
      if (event->type() == QEvent::MouseButtonDblClick && handleDoubleTap(point)) return true;
      if (editorView_) editorView_->requestFocus();
      // Read again by the click watch when the click ends on a link or a reference.
      pointerModifiers_ = mouse->modifiers();
      // The framework places the caret, drags, selects words and paragraphs and extends with Shift.
      return QWidget::eventFilter(watched, event);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void BravaEditorWidget::requestFocus() {
  if (editorView_) editorView_->requestFocus();
}

QString BravaEditorWidget::getPlainText() const { return DocumentSerializer::documentToPlainText(*document_); }

int BravaEditorWidget::getCursorCharacterOffset() const {
  const auto& selection = composer_->selection();
  if (!selection) return 0;
  const QString& extentId = selection->extent().nodeId();
  int count = 0;
  const int last = document_->nodeCount() - 1;
  for (int i = 0; i <= last; ++i) {
    const NodePtr node = document_->getNodeAt(i);
    const auto* paragraph = dynamic_cast<const ParagraphNode*>(node.get());
    if (node->id() == extentId) {
      const auto* position = selection->extent().nodePositionAs<TextNodePosition>();
      return paragraph && position ? count + position->offset() : count;
    }
    if (paragraph) count += paragraph->text().length() + (i < last ? 1 : 0);
  }
  return count;
}

void BravaEditorWidget::scheduleTypewriterScroll() {
  QPointer<BravaEditorWidget> self(this);
  Frames::onNextFrame(this, [self] {
    if (self) self->typewriterScroll();
  });
}

std::optional<QRectF> BravaEditorWidget::caretRectForScrolling() const {
  if (!scrollController_.hasPosition()) return std::nullopt;
  const auto& selection = composer_->selection();
  DocumentLayout* layout = documentLayout();
  if (!selection || !layout) return std::nullopt;
  // A view rebuilt since the scroll was asked for has not laid out yet.
  if (editorView_ && !editorView_->layout().hasLayout()) return std::nullopt;
  return layout->getRectForPosition(selection->extent());
}

void BravaEditorWidget::typewriterScroll() {
  const std::optional<QRectF> rect = caretRectForScrolling();
  if (!rect) return;
  ScrollController& scroll = scrollController_;
  const double target =
      std::clamp(rect->top() - 0.33 * scroll.viewportDimension(), 0.0, std::max(0.0, scroll.maxScrollExtent()));
  if (std::abs(target - scroll.offset()) >= 4) scroll.animateTo(target, 100, QEasingCurve(QEasingCurve::OutCubic));
}

void BravaEditorWidget::scheduleCaretIntoView() {
  QPointer<BravaEditorWidget> self(this);
  Frames::onNextFrame(this, [self] {
    if (self) self->bringCaretIntoView();
  });
}

void BravaEditorWidget::bringCaretIntoView() {
  const std::optional<QRectF> rect = caretRectForScrolling();
  if (!rect) return;
  ScrollController& scroll = scrollController_;
  const double room = rect->height();
  const double top = scroll.offset();
  const double view = scroll.viewportDimension();
  double target = top;
  if (rect->top() < top) {
    target = rect->top() - room;
  } else if (rect->bottom() > top + view) {
    target = rect->bottom() - view + room;
  } else {
    return;
  }
  scroll.jumpTo(std::clamp(target, 0.0, std::max(0.0, scroll.maxScrollExtent())));
}

void BravaEditorWidget::scrollToNode(const QString& nodeId) {
  QPointer<BravaEditorWidget> self(this);
  Frames::onNextFrame(this, [self, nodeId] {
    if (!self || !self->scrollController_.hasPosition()) return;
    const auto node = self->document_->getNodeById(nodeId);
    if (!node) return;
    const DocumentPosition at(nodeId, node->beginningPosition());
    std::optional<QRectF> rect;
    if (self->editorView_) {
      // Far down a long chapter the heights above the node are estimates, and
      // its paragraph may have no component yet: laid out first, so the jump
      // lands on it.
      rect = self->editorView_->rectLaidOutForAim(at);
    } else {
      DocumentLayout* layout = self->documentLayout();
      if (!layout || !layout->getComponentByNodeId(nodeId)) return;
      try {
        rect = layout->getRectForPosition(at);
      } catch (const std::exception&) {
        return;  // a view not laid out yet has nowhere to scroll to
      }
    }
    if (!rect) return;
    ScrollController& scroll = self->scrollController_;
    const double target =
        std::clamp(rect->top() - 0.3 * scroll.viewportDimension(), 0.0, std::max(0.0, scroll.maxScrollExtent()));
    scroll.animateTo(target, 200, QEasingCurve(QEasingCurve::OutCubic));
  });
}

}  // namespace tellwick::editor
