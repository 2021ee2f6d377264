#pragma once

// The content of a tabletop block: title, subtitle, body, label/value
// attributes, footer and accent colour, all in one JSON object. An update
// goes out 400 ms after the last edit (sooner when the typing ends on Enter
// or the focus leaves a field). It starts from the stored object and
// replaces only the keys this editor owns, so keys written elsewhere (the
// "metadata" the renderers also read) stay where they were.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/page_layout/domain/entities/layout_element.h"
#include "platform/time/timer_source.h"

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace tellwick {
class IconButton;
}

namespace tellwick::page_layout {

class ColorPickerField;

// What the editor shows of a stored content text. Content that is none, not
// JSON or not an object opens empty; a value of another kind reads as empty.
// Without an "attributes" list the rows come from "metadata"."fields".
struct TtrpgEditorContent {
  QString title, subtitle, body, footerText;
  std::vector<std::pair<QString, QString>> attributes;
  std::optional<QString> accentColorHex;
};
TtrpgEditorContent readTtrpgEditorContent(const std::optional<QString>& contentJson);

// The stored object with the editor's keys replaced in place (new ones in the
// order title, subtitle, body, footerText, attributes, accentColorHex), and
// "accentColorHex" removed when there is no accent colour.
QString writeTtrpgEditorContent(const std::optional<QString>& storedJson, const TtrpgEditorContent& content);

class TtrpgContentEditor final : public QWidget {
  Q_OBJECT

 public:
  TtrpgContentEditor(const LayoutElement& element, std::function<void(const LayoutElement&)> onElementChanged,
                     std::shared_ptr<TimerSource> timers = {}, QWidget* parent = nullptr);
  ~TtrpgContentEditor() override;

  // Reads the content again only for an element with another id; an update
  // still waiting is then dropped.
  void setElement(const LayoutElement& element);

  QLineEdit* titleField() const { return title_; }
  QLineEdit* subtitleField() const { return subtitle_; }
  QPlainTextEdit* bodyField() const { return body_; }
  QLineEdit* footerField() const { return footer_; }
  ColorPickerField* accentField() const { return accent_; }
  IconButton* addButton() const { return add_; }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  QLineEdit* labelField(int row) const;
  QLineEdit* valueField(int row) const;
  IconButton* removeButton(int row) const;
  bool hasPendingUpdate() const { return pending_ != nullptr; }

  void addAttribute();
  void removeAttribute(int row);
  // Sends a waiting update now.
  void flush();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Row {
    QWidget* widget = nullptr;
    QLineEdit* label = nullptr;
    QLineEdit* value = nullptr;
    IconButton* remove = nullptr;
  };
  void read(const LayoutElement& element);
  void addRow(const QString& label, const QString& value);
  void clearRows();
  void schedule();
  void sendUpdate();
  QLineEdit* lineField(const QString& label, QWidget* parent);

  LayoutElement element_;
  std::function<void(const LayoutElement&)> onElementChanged_;
  std::shared_ptr<TimerSource> timers_;
  std::unique_ptr<Timer> pending_;
  std::unique_ptr<Timer> spent_;
  bool filling_ = false;
  QLineEdit* title_ = nullptr;
  QLineEdit* subtitle_ = nullptr;
  QPlainTextEdit* body_ = nullptr;
  QLineEdit* footer_ = nullptr;
  ColorPickerField* accent_ = nullptr;
  IconButton* add_ = nullptr;
  QVBoxLayout* rowsColumn_ = nullptr;
  std::vector<Row> rows_;
  std::optional<QString> accentColorHex_;
};

}  // namespace tellwick::page_layout
