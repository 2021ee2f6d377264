#include "app/touch_test_hook.h"

#ifdef TELLWICK_TEST_HOOKS

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/infrastructure/platforms/ios/ios_controls_controller.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/brava_reader.h"
#include "brava_editor/views/document_scrollable.h"
#include "brava_editor/default_editor/common_editor_operations.h"
#include "core/accessibility/keyboard_shortcuts_data.h"
#include "core/theme/apply_theme.h"
#include "core/theme/current_theme.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "features/projects/presentation/projects_screen.h"
#include "features/projects/presentation/unified_project_grid.h"

#include <algorithm>
#include <optional>

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QPointer>
#include <QPointingDevice>
#include <QTest>
#include <QWindow>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QTimer>
#include <QWidget>

namespace tellwick {

namespace {

class TouchTestHook final : public QObject {
 public:
  // Without `touch` no touchscreen is registered (a touchscreen changes the
  // editor's mode): the queries answer, touch events are refused.
  TouchTestHook(QWidget* window, const QString& name, bool touch) : QObject(window), window_(window) {
    if (touch) device_ = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    QLocalServer::removeServer(name);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(name)) {
      qWarning("touch test hook: the socket did not open");
      return;
    }
    // The moment the home is first painted loaded, for the start-up figure of the real binary.
    qApp->installEventFilter(this);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

 private:
  void readFrom(QLocalSocket* socket) {
    while (socket->canReadLine()) {
      const QString line = QString::fromUtf8(socket->readLine()).trimmed();
      if (line == QLatin1String("sync")) {
        // Answered once the window system's queue, with the input other
        // programs sent before the line, has been read and handled.
        QPointer<QLocalSocket> to(socket);
        QTimer::singleShot(0, this, [to] {
          QGuiApplication::sync();
          QTimer::singleShot(0, to, [to] {
            if (!to) return;
            to->write("ok\n");
            to->flush();
          });
        });
        continue;
      }
      socket->write((answer(line) + QLatin1Char('\n')).toUtf8());
    }
    socket->flush();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !homeDrawnAt_) {
      // The home itself, or a part of it such as its grid.
      projects::ProjectsScreen* home = nullptr;
      for (QObject* at = watched; at && !home; at = at->parent()) home = qobject_cast<projects::ProjectsScreen*>(at);
      using View = projects::ProjectsScreen::View;
      if (home && home->isVisible() && (home->view() == View::grid || home->view() == View::empty)) {
        homeDrawnAt_ = QDateTime::currentMSecsSinceEpoch();
        homeItems_ = home->grid() ? static_cast<qsizetype>(home->grid()->items().size()) : 0;
        qApp->removeEventFilter(this);
      }
    }
    return QObject::eventFilter(watched, event);
  }

  QWidget* target() const {
    QWidget* active = QApplication::activeWindow();
    return active ? active : window_.data();
  }

  QString answer(const QString& line) {
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return QStringLiteral("error empty line");
    QWidget* window = target();
    if (!window) return QStringLiteral("error no window");
    if (parts[0] == QLatin1String("home")) {
      // When the home was first painted loaded (milliseconds since the epoch) and its cards: "home MS CARDS".
      if (!homeDrawnAt_) return QStringLiteral("home none");
      return QStringLiteral("home %1 %2").arg(*homeDrawnAt_).arg(homeItems_);
    }
    if (parts[0] == QLatin1String("scroll")) {
      editor::DocumentScrollable* largest = nullptr;
      for (editor::DocumentScrollable* view : window->findChildren<editor::DocumentScrollable*>()) {
        if (!view->isVisible() || !view->scrollPosition()) continue;
        if (!largest || view->height() * view->width() > largest->height() * largest->width()) largest = view;
      }
      if (!largest) return QStringLiteral("error no document view");
      return QStringLiteral("scroll %1").arg(largest->scrollPosition()->pixels());
    }
    if (parts[0] == QLatin1String("selection") || parts[0] == QLatin1String("floating")) {
      // The shown editor's selection as node id and offsets, its floating cursor in window coordinates.
      for (editor::BravaEditor* view : window->findChildren<editor::BravaEditor*>()) {
        if (!view->isVisible()) continue;
        if (parts[0] == QLatin1String("floating")) {
          editor::BravaEditorIosControlsController* ios = view->iosControlsController();
          if (!ios || !ios->floatingCursorController.rectInViewport.value()) return QStringLiteral("none");
          const QRectF r = *ios->floatingCursorController.rectInViewport.value();
          const QPoint at = view->view().viewport()->mapTo(window, r.topLeft().toPoint());
          return QStringLiteral("floating %1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(qRound(r.width())).arg(qRound(r.height()));
        }
        const auto& selection = view->editContext().composer.selection();
        if (!selection) return QStringLiteral("none");
        auto offsetOf = [](const editor::DocumentPosition& p) {
          const auto* text = p.nodePositionAs<editor::TextNodePosition>();
          return text ? text->offset() : -1;
        };
        return QStringLiteral("selection %1 %2 %3 %4")
            .arg(selection->base().nodeId(), QString::number(offsetOf(selection->base())), selection->extent().nodeId(),
                 QString::number(offsetOf(selection->extent())));
      }
      return QStringLiteral("none");
    }
    if (parts[0] == QLatin1String("state")) {
      // Where the writer is: an editor shown, and what takes the keys.
      // The largest shown editor's viewport in window coordinates, and whether it has the keys.
      editor::BravaEditor* shown = nullptr;
      for (editor::BravaEditor* view : window->findChildren<editor::BravaEditor*>()) {
        if (!view->isVisible()) continue;
        if (!shown || view->height() * view->width() > shown->height() * shown->width()) shown = view;
      }
      QRect viewport;
      if (shown) viewport = QRect(shown->view().viewport()->mapTo(window, QPoint(0, 0)), shown->view().viewport()->size());
      QWidget* focus = QApplication::focusWidget();
      const bool focused = shown && focus && (focus == shown || shown->isAncestorOf(focus) || focus->isAncestorOf(shown));
      return QStringLiteral("state editor=%1 modal=%2 popup=%3 focus=%4 viewport=%5,%6,%7,%8")
          .arg(shown ? 1 : 0)
          .arg(QApplication::activeModalWidget() ? 1 : 0)
          .arg(QApplication::activePopupWidget() ? 1 : 0)
          .arg(focused ? 1 : 0)
          .arg(viewport.x()).arg(viewport.y()).arg(viewport.width()).arg(viewport.height());
    }
    if (parts[0] == QLatin1String("shortcuts")) {
      // Every key combination the Keyboard Shortcuts dialog lists, tab-separated, keys joined by "+".
      QStringList out{QStringLiteral("shortcuts")};
      for (const ShortcutCategory& category : keyboardShortcutCategories) {
        for (const ShortcutEntry& entry : category.shortcuts) {
          for (const QStringList& keys : shortcutKeyAlternatives(entry.keys)) out << keys.join(QLatin1Char('+'));
        }
      }
      return out.join(QLatin1Char('\t'));
    }
    if (parts[0] == QLatin1String("binder")) {
      // Each shown document row's centre and id, tab-separated ("x y id"); folders left out.
      QStringList out{QStringLiteral("binder")};
      for (binder::BinderTreeList* list : window->findChildren<binder::BinderTreeList*>()) {
        if (!list->isVisible()) continue;
        const QRect shown = list->viewport()->rect();
        for (int i = 0; i < static_cast<int>(list->rows().size()); ++i) {
          const auto& row = list->rows()[static_cast<std::size_t>(i)];
          const QRect r = list->rowRect(i);
          if (row.document().isFolder || !shown.contains(r.center())) continue;
          const QPoint c = list->viewport()->mapTo(window, r.center());
          out << QStringLiteral("%1 %2 %3").arg(c.x()).arg(c.y()).arg(QString::fromStdString(row.document().id));
        }
      }
      return out.join(QLatin1Char('\t'));
    }
    if (parts[0] == QLatin1String("buttons") && parts.size() == 2) {
      // The shown, enabled buttons inside the shown widget of that object name (or "*"):
      // tab-separated "x y label" (window coordinates).
      QStringList out{QStringLiteral("buttons")};
      // "*": the whole window.
      QList<QWidget*> holders = parts[1] == QLatin1String("*") ? QList<QWidget*>{window} : window->findChildren<QWidget*>(parts[1]);
      for (QWidget* holder : holders) {
        if (!holder->isVisible()) continue;
        for (QAbstractButton* button : holder->findChildren<QAbstractButton*>()) {
          if (!button->isVisible() || !button->isEnabled()) continue;
          const QPoint c = button->mapTo(window, button->rect().center());
          QString label = button->text().isEmpty() ? button->accessibleName() : button->text();
          out << QStringLiteral("%1 %2 %3").arg(c.x()).arg(c.y()).arg(label.replace(QLatin1Char('\t'), QLatin1Char(' ')));
        }
        break;
      }
      return out.join(QLatin1Char('\t'));
    }
    if (parts[0] == QLatin1String("ground")) {
      // The colour an in-window dialog's card stands on in the look on screen,
      // for a check that reads the real window's pixels around its fields.
      return QStringLiteral("ground %1").arg(currentAppTheme().colorScheme.resolved().surfaceContainerHigh.name());
    }
    if (parts[0] == QLatin1String("nativebuttons") && parts.size() == 2) {
      // The shown buttons inside the shown widget of that object name that are
      // bare native ones: a QPushButton or QToolButton with no look of the
      // app's (no variant the theme styles, no style sheet of its own).
      // Tab-separated "class label"; "nativebuttons" alone when there is none.
      QStringList out{QStringLiteral("nativebuttons")};
      bool found = false;
      for (QWidget* holder : window->findChildren<QWidget*>(parts[1])) {
        if (!holder->isVisible()) continue;
        found = true;
        for (QAbstractButton* button : holder->findChildren<QAbstractButton*>()) {
          if (!button->isVisible()) continue;
          const QLatin1String kind(button->metaObject()->className());
          if (kind != QLatin1String("QPushButton") && kind != QLatin1String("QToolButton")) continue;
          if (button->property(kButtonVariantProperty).isValid() || !button->styleSheet().isEmpty()) continue;
          QString label = button->text().isEmpty() ? button->accessibleName() : button->text();
          out << QStringLiteral("%1 %2").arg(kind).arg(label.replace(QLatin1Char('\t'), QLatin1Char(' ')));
        }
        break;
      }
      return found ? out.join(QLatin1Char('\t')) : QStringLiteral("none");
    }
    if (parts[0] == QLatin1String("clipboard")) {
      // Its length and word count, never its text.
      const QString text = QGuiApplication::clipboard()->text();
      return QStringLiteral("clipboard %1 %2").arg(text.size()).arg(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
    }
    if (parts[0] == QLatin1String("widget") && parts.size() == 2) {
      // A shown widget by its object name (the touch controls' keys), in window coordinates.
      for (QWidget* widget : window->findChildren<QWidget*>(parts[1])) {
        if (!widget->isVisible()) continue;
        const QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
        return QStringLiteral("widget %1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
      }
      return QStringLiteral("none");
    }
    if (parts[0] == QLatin1String("button") && parts.size() >= 2) {
      // The centre of a shown button by its label.
      const QString label = parts.mid(1).join(QLatin1Char(' '));
      for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text() != label) continue;
        const QPoint c = button->mapTo(window, button->rect().center());
        return QStringLiteral("button %1 %2").arg(c.x()).arg(c.y());
      }
      return QStringLiteral("none");
    }
    if (parts[0] == QLatin1String("label") && parts.size() >= 2) {
      // The centre of a shown label by its text.
      const QString text = parts.mid(1).join(QLatin1Char(' '));
      for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text() != text) continue;
        const QPoint c = label->mapTo(window, label->rect().center());
        return QStringLiteral("label %1 %2").arg(c.x()).arg(c.y());
      }
      return QStringLiteral("none");
    }
    if (parts[0] == QLatin1String("text") && parts.size() >= 2) {
      // The middle of the first run of a text in a shown read-only view, in window coordinates.
      const QString wanted = parts.mid(1).join(QLatin1Char(' '));
      for (editor::BravaReader* reader : window->findChildren<editor::BravaReader*>()) {
        if (!reader->isVisible()) continue;
        for (const editor::NodePtr& node : reader->document().nodes()) {
          const auto* text = dynamic_cast<const editor::TextNode*>(node.get());
          const int at = text ? text->text().plainText().indexOf(wanted) : -1;
          if (at < 0) continue;
          const auto rect = reader->layout().getRectForSelection(editor::DocumentPosition::text(node->id(), at),
                                                                 editor::DocumentPosition::text(node->id(), at + wanted.size()));
          if (!rect) continue;
          const QPointF local = reader->view().viewportPointFromDocument(rect->center());
          const QPoint c = reader->view().viewport()->mapTo(window, local.toPoint());
          return QStringLiteral("text %1 %2").arg(c.x()).arg(c.y());
        }
      }
      return QStringLiteral("none");
    }
    if (parts[0] == QLatin1String("binderrow") && parts.size() == 2) {
      // The middle of the n-th shown document row of the binder (counted
      // round), in window coordinates, with its count: a document to open.
      bool ok = false;
      const int wanted = parts[1].toInt(&ok);
      if (!ok || wanted < 0) return QStringLiteral("error not a number");
      for (binder::BinderTreeList* list : window->findChildren<binder::BinderTreeList*>()) {
        if (!list->isVisible()) continue;
        std::vector<QPoint> centres;
        const QRect shown = list->viewport()->rect();
        for (int line = 0; line < static_cast<int>(list->lines().size()); ++line) {
          const binder::BinderTreeList::Line& l = list->lines()[static_cast<std::size_t>(line)];
          if (l.kind != binder::BinderTreeList::LineKind::item || list->rows()[static_cast<std::size_t>(l.row)].document().isFolder) continue;
          const QRect r = list->lineRect(line);
          if (shown.contains(r.center())) centres.push_back(list->viewport()->mapTo(window, r.center()));
        }
        if (centres.empty()) continue;
        const QPoint c = centres[static_cast<std::size_t>(wanted) % centres.size()];
        return QStringLiteral("binderrow %1 %2 %3").arg(c.x()).arg(c.y()).arg(centres.size());
      }
      return QStringLiteral("none");
    }
    if (parts[0] == QLatin1String("focus")) {
      // The object name of the widget with the keyboard focus, and of its parent.
      QWidget* focused = QApplication::focusWidget();
      if (!focused) return QStringLiteral("none");
      return QStringLiteral("focus %1 %2").arg(focused->objectName(),
                                               focused->parentWidget() ? focused->parentWidget()->objectName() : QString());
    }
    if (parts[0] == QLatin1String("tooltip")) {
      // The text of the tooltip shown, as read (its markup taken off).
      if (!QToolTip::isVisible()) return QStringLiteral("none");
      return QStringLiteral("tooltip ") + QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().simplified();
    }
    if (parts[0] == QLatin1String("editortext") && parts.size() >= 2) {
      // The screen rectangle of the first run of a text in the shown editor
      // (the focused one first), in global logical pixels, for a real pointer.
      const QString wanted = parts.mid(1).join(QLatin1Char(' '));
      QList<editor::BravaEditor*> editors = window->findChildren<editor::BravaEditor*>();
      std::stable_partition(editors.begin(), editors.end(), [](editor::BravaEditor* e) { return e->hasFocus(); });
      for (editor::BravaEditor* view : editors) {
        if (!view->isVisible()) continue;
        for (const editor::NodePtr& node : view->editContext().document.nodes()) {
          const auto* text = dynamic_cast<const editor::TextNode*>(node.get());
          const int at = text ? text->text().plainText().indexOf(wanted) : -1;
          if (at < 0) continue;
          const auto rect = view->layout().getRectForSelection(editor::DocumentPosition::text(node->id(), at),
                                                               editor::DocumentPosition::text(node->id(), at + wanted.size()));
          if (!rect) continue;
          QWidget* viewport = view->view().viewport();
          const QPoint topLeft = viewport->mapToGlobal(view->view().viewportPointFromDocument(rect->topLeft()).toPoint());
          const QPoint bottomRight =
              viewport->mapToGlobal(view->view().viewportPointFromDocument(rect->bottomRight()).toPoint());
          const QRect shown = QRect(topLeft, bottomRight).intersected(QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size()));
          if (shown.isEmpty()) continue;
          return QStringLiteral("editortext %1 %2 %3 %4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height());
        }
      }
      return QStringLiteral("none");
    }
    if (parts.size() != 4) return QStringLiteral("error expected <kind> <id> <x> <y>");
    if (!device_) return QStringLiteral("error no touchscreen");
    bool ok1 = false, ok2 = false, ok3 = false;
    const int id = parts[1].toInt(&ok1);
    const QPoint at(parts[2].toInt(&ok2), parts[3].toInt(&ok3));
    if (!ok1 || !ok2 || !ok3) return QStringLiteral("error not a number");
    if (parts[0] != QLatin1String("press") && parts[0] != QLatin1String("move") && parts[0] != QLatin1String("release")) {
      return QStringLiteral("error unknown kind");
    }
    // As a touchscreen reports it: the finger that changed, the others still
    // down as stationary where they are. The window system stamps the event
    // with its clock's time at delivery.
    QList<QEventPoint> points;
    for (auto it = held_.cbegin(); it != held_.cend(); ++it) {
      if (it.key() != id) points << QEventPoint(it.key(), QEventPoint::State::Stationary, QPointF(), QPointF(window->mapToGlobal(it.value())));
    }
    QEventPoint::State state = QEventPoint::State::Updated;
    if (parts[0] == QLatin1String("press")) {
      state = QEventPoint::State::Pressed;
      held_.insert(id, at);
    } else if (parts[0] == QLatin1String("move")) {
      held_.insert(id, at);
    } else {
      state = QEventPoint::State::Released;
      held_.remove(id);
    }
    points << QEventPoint(id, state, QPointF(), QPointF(window->mapToGlobal(at)));
    QWindow* handle = window->window()->windowHandle();
    if (!handle) return QStringLiteral("error no window");
    qt_handleTouchEventv2(handle, device_, points);
    QCoreApplication::processEvents();
    return QStringLiteral("ok");
  }

  QPointer<QWidget> window_;
  std::optional<qint64> homeDrawnAt_;
  qsizetype homeItems_ = 0;
  QPointingDevice* device_ = nullptr;
  QMap<int, QPoint> held_;
  QLocalServer server_;
};

}  // namespace

void startTouchTestHook(QWidget* window) {
  QString name = qEnvironmentVariable("TELLWICK_TEST_TOUCH_SOCKET");
  const bool touch = !name.isEmpty();
  if (!touch) name = qEnvironmentVariable("TELLWICK_TEST_QUERY_SOCKET");
  // A bare name: the socket lies in the temporary folder, nowhere a path could point.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || !window) return;
  new TouchTestHook(window, name, touch);
}

}  // namespace tellwick

#else

namespace tellwick {

void startTouchTestHook(QWidget*) {}

}  // namespace tellwick

#endif
