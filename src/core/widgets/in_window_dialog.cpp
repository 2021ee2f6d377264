#include "core/widgets/in_window_dialog.h"

#include "core/router/back_navigation.h"
#include "core/theme/color_style.h"
#include "core/theme/theme_data.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>

#include <algorithm>

namespace tellwick {

namespace {

// The scrim and the placement of one dialog inside a window.
class DialogLayer : public QWidget {
 public:
  DialogLayer(QWidget* window, QDialog* dialog, const ThemeData& theme, bool drawsPanel)
      : QWidget(window),
        dialog_(dialog),
        theme_(theme),
        previousFocus_(QApplication::focusWidget()),
        drawsPanel_(drawsPanel) {
    setProperty(kModalLayerProperty, true);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    window->installEventFilter(this);
    dialog->setParent(this, Qt::Widget);
    dialog->installEventFilter(this);
    connect(dialog, &QDialog::finished, this, [this] {
      hide();
      // Hiding the dialog hands the focus on as if by Tab; give it back instead.
      if (previousFocus_) {
        previousFocus_->setFocus(Qt::OtherFocusReason);
      } else if (QWidget* focused = QApplication::focusWidget(); focused && !isAncestorOf(focused)) {
        focused->clearFocus();
      }
      deleteLater();
    });
    show();
    raise();
    dialog->show();
    place();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
      place();
    } else if (watched == dialog_ && event->type() == QEvent::LayoutRequest) {
      place();
    }
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const ColorScheme s = theme_.colorScheme.resolved();
    painter.fillRect(rect(), withOpacity(s.scrim, theme_.extension.isEink ? 0.0 : 0.32));
    if (!dialog_) return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = dialog_->geometry();
    if (!theme_.extension.isEink) {
      painter.setPen(Qt::NoPen);
      for (int i = 6; i >= 1; --i) {
        painter.setBrush(withOpacity(s.shadow, 0.035));
        painter.drawRoundedRect(panel.adjusted(-i, -i + 3, i, i + 3), 28 + i, 28 + i);
      }
    }
    if (drawsPanel_) paintInWindowPanel(painter, panel, theme_);
  }

  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    // A press beside the dialog is a way out only while nothing typed would be lost.
    if (dialog_ && !dialog_->geometry().contains(event->position().toPoint()) && !hasTypedText()) dialog_->reject();
  }

  bool hasTypedText() const {
    const auto lines = dialog_->findChildren<QLineEdit*>();
    if (std::any_of(lines.begin(), lines.end(), [](const QLineEdit* e) { return e->isModified(); })) return true;
    const auto texts = dialog_->findChildren<QPlainTextEdit*>();
    return std::any_of(texts.begin(), texts.end(),
                       [](const QPlainTextEdit* e) { return e->document()->isModified(); });
  }

 private:
  void place() {
    if (!dialog_) return;
    const int margin = 24;
    QSize size = dialog_->sizeHint().expandedTo(dialog_->minimumSizeHint());
    size.setWidth(std::clamp(size.width(), dialog_->minimumWidth(), std::max(dialog_->minimumWidth(),
                                                                             std::min(dialog_->maximumWidth(), width() - 2 * margin))));
    const int maxHeight = std::min(dialog_->maximumHeight(), height() - 2 * margin);
    if (dialog_->hasHeightForWidth()) size.setHeight(dialog_->heightForWidth(size.width()));
    size.setHeight(std::clamp(size.height(), std::min(dialog_->minimumHeight(), maxHeight), std::max(0, maxHeight)));
    dialog_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
  }

  QPointer<QDialog> dialog_;
  ThemeData theme_;
  QPointer<QWidget> previousFocus_;
  bool drawsPanel_;
};

}  // namespace

QWidget* showInWindowDialog(QWidget* context, QDialog* dialog, const ThemeData& theme, bool drawsPanel) {
  if (context == nullptr || dialog == nullptr) return nullptr;
  return new DialogLayer(context->window(), dialog, theme, drawsPanel);
}

void paintInWindowPanel(QPainter& painter, const QRectF& rect, const ThemeData& theme) {
  const ColorScheme s = theme.colorScheme.resolved();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  constexpr double kRadius = 28;
  painter.setBrush(s.surfaceContainerHigh);
  const bool outlined = theme.extension.isEink;
  painter.setPen(outlined ? QPen(s.outline, 2) : Qt::NoPen);
  painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), kRadius, kRadius);
  painter.restore();
}

}  // namespace tellwick
