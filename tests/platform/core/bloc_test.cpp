/*
 * Tests the contract of Bloc and Cubit on a running Qt event loop: event order, state emission,
 * timers and shutdown. CounterBloc has handlers that finish at once and handlers that stay open
 * until a test completes their promise, so each test decides when asynchronous work ends. A test
 * adds events, completes or fails promises by id, waits for the loop to deliver the continuation,
 * then compares the state, the bloc's log and what a Recorder saw on the stream. TimerCubit does
 * the same for named timers and plain emits by making the protected members callable.
 */
#include "platform/state/bloc.h"
#include "platform/state/continue_in.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/log/debug_log.h"
#include "platform/state/cubit.h"
#include "support/test_support.h"

namespace tellwick::bloc_test {

using Log = std::vector<std::string>;

// Lets posted events (timers at 0 ms, queued continuations) run.
void spin() {
  // Several passes, because handling one event can post another. The count is bounded, so this
  // suits checks that nothing more happens; an expected result is awaited with waitUntil instead.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The virtual destructor makes the type polymorphic, so an event held through a base pointer still
// reveals its dynamic type.
struct CounterEvent {
  virtual ~CounterEvent() = default;
};
struct Increment : CounterEvent {
  explicit Increment(int by = 1) : by(by) {}
  int by;
};
// Emits 10, queues an Increment, emits 20: the Increment must run afterwards.
struct Chain : CounterEvent {};
// Asynchronous: adds 100 when the test completes its promise.
struct Slow : CounterEvent {
  explicit Slow(int id) : id(id) {}
  int id;
};
// Like Slow, but registered to overlap with everything else.
struct Overlapping : CounterEvent {
  explicit Overlapping(int id) : id(id) {}
  int id;
};
struct Throwing : CounterEvent {};
struct Unhandled : CounterEvent {};

// The log records when handlers start and end, which the state alone cannot show.
class CounterBloc : public Bloc<CounterEvent, int> {
 public:
  CounterBloc() : Bloc(0) {
    on<Increment>([this](const Increment& e, Emitter<int> emitter) {
      log.push_back("inc");
      emitter(state() + e.by);
    });
    on<Chain>([this](const Chain&, Emitter<int> emitter) {
      emitter(10);
      add(Increment(1));
      emitter(20);
    });
    on<Slow>([this](const Slow& e, Emitter<int> emitter) {
      log.push_back("start " + std::to_string(e.id));
      // A copy that outlives the handler call, so tests can emit through it after the handler or
      // the bloc is gone. Each Slow overwrites the one before.
      kept = emitter;
      auto promise = std::make_shared<QPromise<void>>();
      promise->start();
      // Shared ownership lets a test hold the promise beyond the bloc's life. Ids must differ
      // within a test, since a reused id replaces the earlier promise.
      promises[e.id] = promise;
      // The id is copied, so the continuation does not depend on the event still existing. state()
      // is read when the promise completes, not when the handler started.
      return continueIn(context(), promise->future(), [this, emitter, id = e.id] {
        log.push_back("end " + std::to_string(id));
        emitter(state() + 100);
      });
    });
    onConcurrent<Overlapping>([this](const Overlapping& e, Emitter<int> emitter) {
      log.push_back("start " + std::to_string(e.id));
      auto promise = std::make_shared<QPromise<void>>();
      promise->start();
      promises[e.id] = promise;
      return continueIn(context(), promise->future(), [this, emitter, id = e.id] {
        log.push_back("end " + std::to_string(id));
        emitter(state() + 100);
      });
    });
    on<Throwing>([](const Throwing&, Emitter<int>) { throw std::runtime_error("boom"); });
  }

  // Throws std::out_of_range if the handler for this id has not started, for example a Slow still
  // waiting in the queue.
  void complete(int id) { promises.at(id)->finish(); }
  // The exception must be stored before finish(), which is what marks the future as finished.
  void failWith(int id, const char* what) {
    promises.at(id)->setException(std::make_exception_ptr(std::runtime_error(what)));
    promises.at(id)->finish();
  }

  // Public for the tests.
  using Bloc::startTimer;
  using Bloc::track;

  Log log;
  std::map<int, std::shared_ptr<QPromise<void>>> promises;
  std::optional<Emitter<int>> kept;
  int closeHookCalls = 0;

 protected:
  void onClose() override { ++closeHookCalls; }
};

// The callbacks capture this, so a Recorder must stay where it was built. sub is declared last, so
// it is created after, and destroyed before, the members its callbacks write to.
struct Recorder {
  explicit Recorder(const Stream<int>& stream)
      : sub(stream.listen([this](const int& v) { seen.push_back(v); }, {}, [this] { ++done; })) {}
  std::vector<int> seen;
  int done = 0;
  Subscription sub;
};

TEST(BlocTest, SynchronousHandlersRunInsideAddAndQueueWhatTheyAdd) {
  CounterBloc bloc;
  Recorder states(bloc.stream());
  bloc.add(Increment(2));
  EXPECT_EQ(bloc.state(), 2);
  bloc.add(Chain());
  EXPECT_EQ(states.seen, (std::vector<int>{2, 10, 20, 21}));
}

TEST(BlocTest, HandlersAreChosenByTheEventsDynamicType) {
  CounterBloc bloc;
  std::shared_ptr<const CounterEvent> event = std::make_shared<Increment>(5);
  bloc.add(event);
  EXPECT_EQ(bloc.state(), 5);
}

// The final 201 is 100 from each Slow plus 1 from the Increment, which had to wait for both.
TEST(BlocTest, AsynchronousHandlersRunOneAtATimeInArrivalOrder) {
  CounterBloc bloc;
  bloc.add(Slow(1));
  bloc.add(Slow(2));
  bloc.add(Increment(1));
  EXPECT_EQ(bloc.log, (Log{"start 1"}));

  bloc.complete(1);
  ASSERT_TRUE(testing::waitUntil([&] { return bloc.log.size() == 3; }));
  EXPECT_EQ(bloc.log, (Log{"start 1", "end 1", "start 2"}));
  EXPECT_EQ(bloc.state(), 100);

  bloc.complete(2);
  ASSERT_TRUE(testing::waitUntil([&] { return bloc.state() == 201; }));
  EXPECT_EQ(bloc.log, (Log{"start 1", "end 1", "start 2", "end 2", "inc"}));
}

// State goes 0, 100 (run 3), 200 (run 1), 201 (the queued Increment), then 301 (run 2).
TEST(BlocTest, ConcurrentHandlersNeitherWaitNorHoldBackTheQueue) {
  CounterBloc bloc;
  bloc.add(Slow(1));
  bloc.add(Overlapping(2));  // starts although Slow(1) runs
  bloc.add(Overlapping(3));
  bloc.add(Increment(1));    // waits for Slow(1) only
  EXPECT_EQ(bloc.log, (Log{"start 1", "start 2", "start 3"}));

  bloc.complete(3);
  ASSERT_TRUE(testing::waitUntil([&] { return bloc.state() == 100; }));
  bloc.complete(1);
  ASSERT_TRUE(testing::waitUntil([&] { return bloc.state() == 201; }));
  EXPECT_EQ(bloc.log, (Log{"start 1", "start 2", "start 3", "end 3", "end 1", "inc"}));

  // Each emit builds on the state of its moment, and close ends the pending run.
  bloc.complete(2);
  ASSERT_TRUE(testing::waitUntil([&] { return bloc.state() == 301; }));
  bloc.add(Overlapping(4));
  bloc.close();
  bloc.complete(4);
  spin();
  EXPECT_EQ(bloc.state(), 301);
}

TEST(BlocTest, EmitterIsDeadOnceItsHandlerIsDone) {
  CounterBloc bloc;
  bloc.add(Slow(1));
  Emitter<int> first = *bloc.kept;
  EXPECT_FALSE(first.isDone());
  bloc.complete(1);
  ASSERT_TRUE(testing::waitUntil([&] { return first.isDone(); }));
  bloc.add(Increment(1));
  // Ignored: the state stays at 100 from Slow plus 1 from Increment.
  first(999);
  EXPECT_EQ(bloc.state(), 101);
}

// Covers both ways to fail: a throw inside the handler call and an exception carried by its
// future. The final state of 1 shows that the failed Slow never added its 100.
TEST(BlocTest, FailingHandlerIsLoggedAndTheNextEventStillRuns) {
  LogCapture capture;
  CounterBloc bloc;
  bloc.add(Throwing());
  bloc.add(Slow(1));
  bloc.add(Increment(1));
  bloc.failWith(1, "disk full");
  ASSERT_TRUE(testing::waitUntil([&] { return bloc.state() == 1; }));
  EXPECT_TRUE(capture.contains("CounterBloc: Throwing handler failed: boom"));
  EXPECT_TRUE(capture.contains("CounterBloc: Slow handler failed: disk full"));
}

TEST(BlocTest, ProgrammerErrorsThrow) {
  CounterBloc bloc;
  try {
    bloc.add(Unhandled());
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_NE(
        std::string(e.what()).find("no handler registered for tellwick::bloc_test::Unhandled"),
        std::string::npos)
        << e.what();
  }

  // Registration happens in the constructor, so the duplicate shows up as soon as the bloc is
  // created.
  struct Twice : Bloc<CounterEvent, int> {
    Twice() : Bloc(0) {
      on<Increment>([](const Increment&, Emitter<int>) {});
      on<Increment>([](const Increment&, Emitter<int>) {});
    }
  };
  EXPECT_THROW(Twice(), std::logic_error);
}

TEST(BlocTest, CloseEndsStreamSubscriptionsTimersAndLaterWork) {
  CounterBloc bloc;
  Recorder states(bloc.stream());
  StreamController<int> source;
  bloc.track(source.stream().listen([](const int&) {}));
  int fired = 0;
  bloc.startTimer("autosave", 0, [&] { ++fired; });
  bloc.add(Slow(1));

  bloc.close();
  bloc.close();
  EXPECT_TRUE(bloc.isClosed());
  EXPECT_EQ(bloc.closeHookCalls, 1);
  EXPECT_EQ(states.done, 1);
  EXPECT_FALSE(source.hasListener());

  // Nothing that was started or arrives later has an effect.
  bloc.startTimer("late", 0, [&] { ++fired; });
  bloc.track(source.stream().listen([](const int&) {}));
  EXPECT_FALSE(source.hasListener());
  bloc.add(Increment(1));
  bloc.complete(1);
  spin();
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(bloc.state(), 0);
  // "end 1" is still logged because the closed bloc object is alive and its continuation runs;
  // only its emit has no effect, hence state 0.
  EXPECT_EQ(bloc.log, (Log{"start 1", "end 1"}));
}

TEST(BlocTest, DestructionClosesAndDropsPendingContinuations) {
  auto bloc = std::make_unique<CounterBloc>();
  Recorder states(bloc->stream());
  bloc->add(Slow(1));
  // Both copies are taken before reset(), as the bloc's own members are gone afterwards.
  auto promise = bloc->promises.at(1);
  Emitter<int> emitter = *bloc->kept;
  bloc.reset();
  EXPECT_EQ(states.done, 1);
  promise->finish();  // its continuation was bound to the bloc's context
  spin();
  emitter(5);
  EXPECT_TRUE(emitter.isDone());
}

class TimerCubit : public Cubit<int> {
 public:
  TimerCubit() : Cubit(0) {}
  using Cubit::cancelTimer;
  using Cubit::emitState;
  using Cubit::isTimerActive;
  using Cubit::startPeriodicTimer;
  using Cubit::startTimer;
};

TEST(CubitTest, EmitsOnlyStatesThatDiffer) {
  TimerCubit cubit;
  Recorder states(cubit.stream());
  // Equal to the initial state, so even the first emit is dropped.
  cubit.emitState(0);
  cubit.emitState(1);
  cubit.emitState(1);
  cubit.emitState(2);
  EXPECT_EQ(states.seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(cubit.state(), 2);
}

// bump subscribes first and emits 2 while 1 is still being delivered. Delivering 2 at once would
// show the later listener 2 before 1.
TEST(CubitTest, ListenerThatEmitsDoesNotReorderOtherListeners) {
  TimerCubit cubit;
  auto bump = cubit.stream().listen([&](const int& v) {
    if (v == 1) cubit.emitState(2);
  });
  Recorder later(cubit.stream());
  cubit.emitState(1);
  EXPECT_EQ(later.seen, (std::vector<int>{1, 2}));
}

TEST(CubitTest, RestartedTimerRunsOnlyItsLatestCallback) {
  TimerCubit cubit;
  Log log;
  cubit.startTimer("save", 0, [&] { log.push_back("first"); });
  cubit.startTimer("save", 0, [&] { log.push_back("second"); });
  ASSERT_TRUE(testing::waitUntil([&] { return !log.empty(); }));
  // Gives the replaced first callback a chance to run, so its absence from the log means
  // something.
  spin();
  EXPECT_EQ(log, Log{"second"});
  EXPECT_FALSE(cubit.isTimerActive("save"));
}

TEST(CubitTest, PeriodicTimerRepeatsUntilCancelledFromItsOwnCallback) {
  TimerCubit cubit;
  int ticks = 0;
  cubit.startPeriodicTimer("tick", 0, [&] {
    if (++ticks == 3) cubit.cancelTimer("tick");
  });
  ASSERT_TRUE(testing::waitUntil([&] { return ticks == 3; }));
  spin();
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(cubit.isTimerActive("tick"));
}

// The callback destroys the cubit whose timer is running it, so the timer code must not touch its
// holder after the callback returns.
TEST(CubitTest, HolderDestroyedInsideItsOwnTimerCallback) {
  auto cubit = std::make_unique<TimerCubit>();
  bool fired = false;
  cubit->startTimer("close", 0, [&] {
    fired = true;
    cubit.reset();
  });
  ASSERT_TRUE(testing::waitUntil([&] { return fired; }));
  spin();
  EXPECT_EQ(cubit, nullptr);
}

}  // namespace tellwick::bloc_test
