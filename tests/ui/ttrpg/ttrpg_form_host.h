#pragma once

// A compendium form over a map of its own, redrawn after every change as the
// profile redraws it, and the key helpers its tests share.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "features/ttrpg/presentation/widgets/forms/compendium_form_table.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"
#include "platform/json/json.h"

namespace tellwick::ttrpg {

inline void paste(QWidget* target, const QString& text) {
  QApplication::clipboard()->setText(text);
  QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
}

// Text beyond ASCII as one key event, as a keyboard layout sends it.
inline void typeText(QWidget* target, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
}

// A form over its own map, redrawn after every change as the profile does.
struct FormHost {
  using Make = std::function<TtrpgEntryForm*(const CompendiumFormInputs&, QWidget*)>;
  FormHost(CompendiumDocumentType kind, Json stored)
      : FormHost(
            [kind](const CompendiumFormInputs& inputs, QWidget* parent) {
              return static_cast<TtrpgEntryForm*>(buildCompendiumForm(kind, false, inputs, parent));
            },
            std::move(stored)) {}
  // A form not (yet) in the kind-to-form table.
  // `search` answers the form's link fields (none: every search is empty).
  FormHost(const Make& make, Json stored, EntitySearch search = {}) : fields(std::move(stored)) {
    window.resize(640, 900);
    auto* column = new QVBoxLayout(&window);
    CompendiumFormInputs inputs;
    inputs.customFields = &fields;
    inputs.onFieldChanged = [this](const QString& key, const Json& value) {
      fields[key.toStdString()] = value;
      changes << key;
      sent.emplace_back(key, value);
      form->refresh();
    };
    inputs.searchEntities = [search = std::move(search)](const QString& query, const QStringList& kinds,
                                                         EntitySearchAnswer answer) {
      if (search) search(query, kinds, std::move(answer));
      else answer(EntitySuggestions{});
    };
    form = make(inputs, &window);
    column->addWidget(form);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // The field's editor, given the focus; keys go to the widget that has it.
  QWidget* focus(const QString& key) {
    QWidget* editor = form->textField(key)->editor();
    editor->setFocus(Qt::OtherFocusReason);
    return QApplication::focusWidget();
  }
  QString text(const QString& key) const { return form->textField(key)->text(); }

  Json fields;
  QWidget window;
  TtrpgEntryForm* form = nullptr;
  QStringList changes;
  std::vector<std::pair<QString, Json>> sent;
};

}  // namespace tellwick::ttrpg
