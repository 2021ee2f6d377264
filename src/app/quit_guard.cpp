/*
 * Decides whether the window may close. Open editors are flushed first, then a loop puts the
 * pending saves to the `ask` callback until nothing waits or the answer ends it. Writing sessions
 * are ended only once the close goes ahead. The text helpers turn the waiting titles and the
 * failure cause into the words that the callback, and through it a dialog, can show.
 */
#include "app/quit_guard.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "features/editor/data/pending_saves.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick {

bool writeBeforeQuit(editing::PendingSaves* pending, const std::function<QuitAnswer(const QString&)>& ask) {
  // Writes happen at once: the database layer is synchronous.
  for (editor::EditorScreen* screen : editor::EditorScreen::openScreens()) screen->saveOnLifecycleChange();
  // hasPending is read again after each retry, so a retry that stores everything ends the loop
  // without another question.
  while (pending && pending->hasPending()) {
    // With no callback there is nobody to answer, so it counts as quitting anyway and the loop
    // cannot go round forever.
    const QuitAnswer answer = ask ? ask(quitPendingDetails(*pending)) : QuitAnswer::quitAnyway;
    // Leaves before endWritingSession, because the editors stay in use.
    if (answer == QuitAnswer::wait) return false;
    if (answer == QuitAnswer::quitAnyway) break;
    pending->retry();
  }
  for (editor::EditorScreen* screen : editor::EditorScreen::openScreens()) screen->endWritingSession();
  return true;
}

QString quitPendingReason(editing::WriteFailure failure) {
  switch (failure) {
    case editing::WriteFailure::diskFull:
      return QStringLiteral("The disk is full. Free some space on it, then choose Try Again.");
    case editing::WriteFailure::readOnly:
      return QStringLiteral("The library folder can no longer be written (it may have become read-only). Let it be "
                            "written again, then choose Try Again.");
    case editing::WriteFailure::other:
      // Gives an empty reason, for which quitPendingDetails adds no line.
      break;
  }
  return {};
}

QString quitPendingDetails(const editing::PendingSaves& pending) {
  QStringList names;
  for (const QString& title : pending.titles()) {
    // Titles "Draft" and "" come out as “Draft”, “Untitled”, so a nameless document still shows in
    // the list.
    names << QStringLiteral("\u201C%1\u201D").arg(title.isEmpty() ? QStringLiteral("Untitled") : title);
  }
  QString details = QStringLiteral("Not saved yet: %1.").arg(names.join(QStringLiteral(", ")));
  if (const QString why = quitPendingReason(pending.failure()); !why.isEmpty()) details += QLatin1Char('\n') + why;
  details += QStringLiteral("\nWait keeps the window open and saves them as soon as it can.");
  return details;
}

QuitAnswer askQuitWithPendingSaves(QWidget* parent, const QString& details) {
  QMessageBox box(parent);
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(QStringLiteral("Unsaved changes"));
  box.setText(QString::fromLatin1(kQuitPendingQuestion));
  box.setTextFormat(Qt::PlainText);
  if (!details.isEmpty()) box.setInformativeText(details);
  QPushButton* wait = box.addButton(QStringLiteral("Wait"), QMessageBox::RejectRole);
  QPushButton* again = box.addButton(QStringLiteral("Try Again"), QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
  box.setDefaultButton(again);
  // Escape or closing the box counts as Wait, so dismissing the question never discards text.
  box.setEscapeButton(wait);
  box.exec();
  if (box.clickedButton() == again) return QuitAnswer::tryAgain;
  return box.clickedButton() == wait ? QuitAnswer::wait : QuitAnswer::quitAnyway;
}

}  // namespace tellwick
