/*
 * Checks the order and timing of stream callbacks by having listeners write to a log or counter
 * and comparing it right after each call, since delivery happens inside add. A controller hands
 * out a Stream, listen returns a Subscription, and the listener lives as long as that object, so
 * tests keep even unused ones in variables. Much of the code covers re-entry: listeners that
 * cancel, listen, add, close or destroy the controller during a delivery. SubscriptionBag and the
 * replaying controller build on the same calls.
 */
#include "platform/stream/stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tellwick::stream_test {

using Log = std::vector<std::string>;

TEST(StreamTest, EachValueReachesEveryListenerInSubscriptionOrder) {
  StreamController<int> controller;
  Log log;
  // Holds the subscriptions for the whole test; a discarded one would end its listener before the
  // first add.
  std::vector<Subscription> subs;
  for (const char* name : {"a", "b", "c"}) {
    subs.push_back(controller.stream().listen(
        [&log, name](const int& v) { log.push_back(name + std::to_string(v)); }));
  }
  controller.add(1);
  controller.add(2);
  EXPECT_EQ(log, (Log{"a1", "b1", "c1", "a2", "b2", "c2"}));
}

TEST(StreamTest, ErrorsGoToTheErrorSideOnly) {
  StreamController<int> controller;
  Log log;
  auto withError = controller.stream().listen([&](const int&) { log.push_back("data"); },
                                              [&](const std::string& e) { log.push_back(e); });
  // Has no error callback, so the error must pass it by without reaching its data callback.
  auto withoutError = controller.stream().listen([&](const int&) { log.push_back("other"); });
  controller.addError("boom");
  EXPECT_EQ(log, (Log{"boom"}));
}

TEST(StreamTest, ListenerStopsHearingOnceItsSubscriptionEnds) {
  struct Case {
    const char* name;
    // Takes the optional by reference so that a case can empty it, move out of it or assign over
    // it.
    void (*end)(std::optional<Subscription>&);
  };
  const Case cases[] = {
      {"cancel()", [](std::optional<Subscription>& s) { s->cancel(); }},
      {"destroyed", [](std::optional<Subscription>& s) { s.reset(); }},
      {"moved-to subscription destroyed",
       [](std::optional<Subscription>& s) { Subscription moved = std::move(*s); }},
      {"overwritten by move-assign", [](std::optional<Subscription>& s) { *s = Subscription(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamController<int> controller;
    std::vector<int> seen;
    std::optional<Subscription> sub =
        controller.stream().listen([&](const int& v) { seen.push_back(v); });
    controller.add(1);
    c.end(sub);
    controller.add(2);
    EXPECT_EQ(seen, std::vector<int>{1});
    // Shows that the controller let go of the listener, which silence after the second add would
    // not prove.
    EXPECT_FALSE(controller.hasListener());
  }
}

TEST(StreamTest, MovedSubscriptionStaysActive) {
  StreamController<int> controller;
  std::vector<int> seen;
  Subscription first = controller.stream().listen([&](const int& v) { seen.push_back(v); });
  // The move hands over the registration: first turns inactive without cancelling the listener.
  Subscription second = std::move(first);
  EXPECT_FALSE(first.active());
  EXPECT_TRUE(second.active());
  controller.add(7);
  EXPECT_EQ(seen, std::vector<int>{7});
}

TEST(StreamTest, CancelledListenerReleasesWhatItCapturedAtOnce) {
  // A stream that is listened to and left often but rarely emits must not
  // keep every old listener alive until its next value.
  StreamController<int> controller;
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> weak = token;
  {
    Subscription sub = controller.stream().listen([token](const int&) {});
    // Drops the test's own reference, so the listener's capture is the last owner. The weak
    // pointer can then expire only if ending the subscription destroys the callback, with no value
    // ever added.
    token.reset();
  }
  EXPECT_TRUE(weak.expired());
}

TEST(StreamTest, ChangesDuringDeliveryTakeEffectFromTheNextValue) {
  StreamController<int> controller;
  Log log;
  // Declared ahead of the listeners because the first callback reaches victim and late, and self
  // is needed inside its own callback.
  std::optional<Subscription> late;
  std::optional<Subscription> victim;
  std::optional<Subscription> self;

  // First listener: on 1 it cancels the third and subscribes a new one.
  auto first = controller.stream().listen([&](const int& v) {
    log.push_back("first" + std::to_string(v));
    if (v == 1) {
      // The third listener has not had its turn for 1 yet, and the cancel already holds for it: no
      // "victim1" is logged.
      victim->cancel();
      // Joins while 1 is being delivered, so the first value it hears is 2.
      late = controller.stream().listen(
          [&](const int& w) { log.push_back("late" + std::to_string(w)); });
    }
  });
  self = controller.stream().listen([&](const int& v) {
    log.push_back("self" + std::to_string(v));
    // Cancels from inside its own callback, which has logged 1 by then and must not run for 2.
    self->cancel();
  });
  victim = controller.stream().listen(
      [&](const int& v) { log.push_back("victim" + std::to_string(v)); });

  controller.add(1);
  controller.add(2);
  EXPECT_EQ(log, (Log{"first1", "self1", "first2", "late2"}));
}

TEST(StreamTest, ValueAddedDuringDeliveryComesAfterTheCurrentOne) {
  // Otherwise a later listener would hear 2 and then 1, and keep the stale 1.
  StreamController<int> controller;
  Log log;
  auto first = controller.stream().listen([&](const int& v) {
    log.push_back("first" + std::to_string(v));
    if (v == 1) {
      // Both calls come while 1 is still on its way to the second listener, so they have to wait
      // their turn: 2 follows for both listeners, and only then the close with its done callback.
      controller.add(2);
      controller.close();
    }
  });
  auto second =
      controller.stream().listen([&](const int& v) { log.push_back("second" + std::to_string(v)); },
                                 {}, [&] { log.push_back("second done"); });
  controller.add(1);
  EXPECT_EQ(log, (Log{"first1", "second1", "first2", "second2", "second done"}));
}

TEST(StreamTest, ControllerDestroyedByItsListenerFinishesDelivery) {
  auto controller = std::make_unique<StreamController<int>>();
  Log log;
  // Destroys the controller in the middle of its own add. The delivery must not depend on the
  // controller object from here on: other still gets 3, and then both done callbacks run.
  auto killer = controller->stream().listen([&](const int&) { controller.reset(); }, {},
                                            [&] { log.push_back("killer done"); });
  auto other = controller->stream().listen([&](const int& v) { log.push_back(std::to_string(v)); },
                                           {}, [&] { log.push_back("other done"); });
  controller->add(3);
  EXPECT_EQ(log, (Log{"3", "killer done", "other done"}));
}

TEST(StreamTest, CloseTellsEveryListenerOnceAndLaterListensAtOnce) {
  auto controller = std::make_unique<StreamController<int>>();
  // A stream handle held apart from the controller, used below to listen after the close.
  Stream<int> stream = controller->stream();
  int doneA = 0;
  int doneB = 0;
  std::vector<int> seen;
  auto a = stream.listen([&](const int& v) { seen.push_back(v); }, {}, [&] { ++doneA; });
  auto b = stream.listen([](const int&) {}, {}, [&] { ++doneB; });

  controller->close();
  // Neither a second close nor a later add may reach the listeners: both done counts stay at 1 and
  // seen stays empty.
  controller->close();
  controller->add(5);
  EXPECT_EQ(doneA, 1);
  EXPECT_EQ(doneB, 1);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(a.active());

  int doneLate = 0;
  // On a closed stream the done callback runs inside listen, and the subscription returned is
  // already inactive.
  auto late = stream.listen([](const int&) {}, {}, [&] { ++doneLate; });
  EXPECT_EQ(doneLate, 1);
  EXPECT_FALSE(late.active());

  // A subscription that outlives its controller cancels harmlessly.
  controller.reset();
  a.cancel();
}

TEST(StreamTest, DestroyingTheControllerCloses) {
  int done = 0;
  // Lives outside the block so that the controller goes first. Declared after the controller
  // inside it, the subscription would be cancelled before the close and done would stay 0.
  Subscription sub;
  {
    StreamController<int> controller;
    sub = controller.stream().listen([](const int&) {}, {}, [&] { ++done; });
  }
  EXPECT_EQ(done, 1);
}

TEST(StreamTest, HooksFireForFirstListenerAndLastCancel) {
  Log log;
  // The first hook runs when the listener count goes from 0 to 1, the second when it falls back to
  // 0. The log is declared earlier because c, on leaving scope, triggers the second hook once
  // more.
  StreamController<int> controller(
      {[&] { log.push_back("first"); }, [&] { log.push_back("last"); }});
  auto a = controller.stream().listen([](const int&) {});
  auto b = controller.stream().listen([](const int&) {});
  a.cancel();
  EXPECT_EQ(log, (Log{"first"}));
  b.cancel();
  EXPECT_EQ(log, (Log{"first", "last"}));
  auto c = controller.stream().listen([](const int&) {});
  EXPECT_EQ(log, (Log{"first", "last", "first"}));
}

TEST(StreamTest, FirstListenHookMayDeliverToTheNewListener) {
  // A watch starts its query on the first listener and hands over the rows at once.
  StreamController<int>* self = nullptr;
  // The hook runs within listen, when self is already set. For 42 to arrive, the new listener must
  // be registered before the hook is called.
  StreamController<int> controller({[&] { self->add(42); }, {}});
  self = &controller;
  std::vector<int> seen;
  auto sub = controller.stream().listen([&](const int& v) { seen.push_back(v); });
  EXPECT_EQ(seen, std::vector<int>{42});
}

TEST(StreamTest, EmptyStreamIsDoneAtOnce) {
  int done = 0;
  // A default-made stream has no controller behind it and acts like a closed one.
  auto sub = Stream<int>().listen([](const int&) {}, {}, [&] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(sub.active());
}

TEST(SubscriptionBagTest, CancelAllEndsEverySubscription) {
  StreamController<int> controller;
  int calls = 0;
  SubscriptionBag bag;
  bag += controller.stream().listen([&](const int&) { ++calls; });
  bag += controller.stream().listen([&](const int&) { ++calls; });
  bag.cancelAll();
  controller.add(1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(bag.size(), 0u);
}

TEST(SubscriptionBagTest, CancelCallbackMayRefillTheBag) {
  // The last cancel of a stream can start a new listen into the same bag.
  SubscriptionBag bag;
  // Declared after the bag, so it is destroyed first, and the bag's remaining subscription then
  // outlives its controller.
  StreamController<int> other;
  // Runs in the middle of cancelAll and adds to the bag being emptied. The new subscription must
  // survive, hence the size of 1 afterwards.
  StreamController<int> controller({{}, [&] { bag += other.stream().listen([](const int&) {}); }});
  bag += controller.stream().listen([](const int&) {});
  bag.cancelAll();
  EXPECT_EQ(bag.size(), 1u);
  EXPECT_TRUE(other.hasListener());
}

}  // namespace tellwick::stream_test

namespace tellwick {
namespace {

TEST(ReplayStreamTest, ANewListenerHearsTheLatestValueFirstThenWhatFollows) {
  ReplayStreamController<int> controller;
  std::vector<int> early;
  auto a = controller.stream().listen([&](const int& v) { early.push_back(v); });
  EXPECT_TRUE(early.empty());  // nothing yet to replay
  controller.add(1);
  controller.add(2);
  std::vector<int> late;
  // Listens after 1 and 2 were added: 2 is replayed at once, 1 is gone, and 3 arrives as usual.
  auto b = controller.stream().listen([&](const int& v) { late.push_back(v); });
  controller.add(3);
  EXPECT_EQ(early, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(late, (std::vector<int>{2, 3}));
  // Stops the test here if there is no latest value, before the next line dereferences the
  // pointer.
  ASSERT_NE(controller.latest(), nullptr);
  EXPECT_EQ(*controller.latest(), 3);
}

}  // namespace
}  // namespace tellwick
