/*
 * Pins down when a document composer reports selection, preference and mode changes, and what it
 * holds back while a transaction is open. Two channels are told apart: a selection notifier that
 * calls its listeners directly, and a stream of selection changes that is fed when a transaction
 * ends and delivered once the Qt event loop runs. A probe attached to both counts the calls and
 * keeps the streamed changes, so a test must drain events before it looks at the stream. The last
 * case exercises the pausable notifier alone, without a composer.
 */
#include "brava_editor/core/document_composer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

DocumentSelection caretAt(int offset) { return DocumentSelection::collapsed(DocumentPosition::text("a", offset)); }

struct ComposerProbe {
  // Both callbacks capture this, so a probe must stay at its address while the composer can still
  // notify it. Don't copy or move it.
  explicit ComposerProbe(MutableDocumentComposer& composer) {
    composer.selectionNotifier().addListener([this] { ++selectionCalls; });
    subscription = composer.selectionChanges().listen([this](const DocumentSelectionChange& c) { streamed.push_back(c); });
  }
  int selectionCalls = 0;
  std::vector<DocumentSelectionChange> streamed;
  Subscription subscription;
};

void drainEvents() { QCoreApplication::processEvents(); }

TEST(Composer, MovingAndMovingBackInOneTransaction) {
  MutableDocumentComposer composer;
  composer.setSelectionWithReason(caretAt(1), "userInteraction");
  ComposerProbe probe(composer);

  composer.onTransactionStart();
  composer.setSelectionWithReason(caretAt(5), "userInteraction");
  EXPECT_EQ(composer.selection(), caretAt(5));  // the held value
  // The caret goes 1, 5, 1. The notifier compares the end with the start of the transaction and
  // stays silent, while the stream still reports one change, the last one.
  composer.setSelectionWithReason(caretAt(1), "userInteraction");
  composer.onTransactionEnd({});

  EXPECT_EQ(probe.selectionCalls, 0);
  EXPECT_TRUE(probe.streamed.empty());  // only after the event loop runs
  drainEvents();
  ASSERT_EQ(probe.streamed.size(), 1u);
  EXPECT_EQ(probe.streamed[0], (DocumentSelectionChange{caretAt(1), "userInteraction"}));
}

TEST(Composer, SelectionOutsideATransactionNotifiesAtOnceAndStreamsNothing) {
  MutableDocumentComposer composer;
  ComposerProbe probe(composer);
  composer.setSelectionWithReason(caretAt(2), "userInteraction");
  EXPECT_EQ(probe.selectionCalls, 1);
  drainEvents();
  EXPECT_TRUE(probe.streamed.empty());
}

TEST(Composer, SettingTheLatestSelectionAgainStreamsNothing) {
  MutableDocumentComposer composer;
  composer.setSelectionWithReason(caretAt(2), "userInteraction");
  ComposerProbe probe(composer);
  composer.onTransactionStart();
  // The caret is the one already set and only the reason differs, which is not enough to count as
  // a change.
  composer.setSelectionWithReason(caretAt(2), "contentChange");
  composer.onTransactionEnd({});
  drainEvents();
  EXPECT_TRUE(probe.streamed.empty());
  EXPECT_EQ(probe.selectionCalls, 0);
}

TEST(Composer, ASubscriberHearsOnlyLaterChanges) {
  MutableDocumentComposer composer;
  composer.onTransactionStart();
  composer.setSelectionWithReason(caretAt(2), "userInteraction");
  composer.onTransactionEnd({});
  // Subscribed after the emission but before its delivery.
  ComposerProbe late(composer);
  drainEvents();
  EXPECT_TRUE(late.streamed.empty());
}

TEST(Composer, ResetTellsEveryNotifierAtTheEnd) {
  MutableDocumentComposer composer;
  // The selection is already empty when reset runs, yet the notifier is still called once below:
  // reset does not depend on a changed value.
  composer.setSelectionWithReason(std::nullopt, "userInteraction");
  int region = 0;
  int mode = 0;
  ComposerProbe probe(composer);
  composer.composingRegion().addListener([&] { ++region; });
  composer.isInInteractionMode().addListener([&] { ++mode; });
  composer.onTransactionStart();
  composer.reset();
  composer.onTransactionEnd({});
  EXPECT_EQ(probe.selectionCalls, 1);
  EXPECT_EQ(region, 1);
  EXPECT_EQ(mode, 1);
  EXPECT_FALSE(composer.latestSelectionChange().has_value());
}

TEST(Composer, PreferencesNotifyOnEveryOperation) {
  MutableDocumentComposer composer;
  const auto bold = NamedTextAttribution::make("bold");
  const auto italics = NamedTextAttribution::make("italics");
  int preferenceCalls = 0;
  int composerCalls = 0;
  composer.preferences().addListener([&] { ++preferenceCalls; });
  composer.addListener([&] { ++composerCalls; });

  composer.preferences().addStyle(bold);
  composer.preferences().addStyle(bold);
  EXPECT_EQ(preferenceCalls, 2);
  EXPECT_EQ(composerCalls, 2);

  // Each style flips on its own: bold was on and goes off, italics was off and goes on, with one
  // notification for the pair.
  composer.preferences().toggleStyles({bold, italics});
  EXPECT_EQ(preferenceCalls, 3);
  EXPECT_EQ(composer.preferences().currentStyles(), (AttributionSet{italics}));

  // Bold is already gone, so the styles stay as they are, but the call notifies all the same.
  composer.preferences().removeStyles({bold});
  EXPECT_EQ(composer.preferences().currentStyles(), (AttributionSet{italics}));
  EXPECT_EQ(preferenceCalls, 4);
}

TEST(Notifiers, PausedValueTellsOnceWhenItEndsDifferent) {
  PausableValueNotifier<int> n(1);
  int calls = 0;
  n.addListener([&] { ++calls; });
  // Resuming compares with the value at the pause: 1 to 2 to 3 ends different and tells once,
  // while 3 to 4 to 3 ends equal and tells nobody.
  n.pauseNotifications();
  n.setValue(2);
  n.setValue(3);
  EXPECT_EQ(n.value(), 3);
  n.resumeNotifications();
  EXPECT_EQ(calls, 1);
  n.pauseNotifications();
  n.setValue(4);
  n.setValue(3);
  n.resumeNotifications();
  EXPECT_EQ(calls, 1);
  SignalNotifier signal;
  signal.addListener([&] { ++calls; });
  signal.notifyListeners();
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace tellwick::editor
