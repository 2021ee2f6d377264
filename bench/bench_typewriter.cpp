// The cost of a key click to the keystroke that makes it: play() picks the
// next key player and starts bytes already in memory. With an audio device
// the real output plays; without one (a server, CI) a fake output that only
// counts stands in, and the label says so. The first use of a set pays for
// its synthesis once, measured apart.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

#include "features/editor/data/services/typewriter_sound_service.h"
#include "platform/audio/qt_audio_output.h"

namespace {

using namespace tellwick;

class CountingOutput : public audio::AudioOutput {
 public:
  Result<int, audio::AudioError> makePlayer() override { return players_++; }
  void setVolume(int, double) override {}
  Result<void, audio::AudioError> start(int, const QByteArray& wav) override {
    bytes_ += wav.size();
    return {};
  }

 private:
  int players_ = 0;
  qint64 bytes_ = 0;
};

bool waitFor(const QFuture<editing::SoundResult>& future) {
  QElapsedTimer clock;
  clock.start();
  while (!future.isFinished() && clock.elapsed() < 5000) QCoreApplication::processEvents();
  return future.isFinished() && future.result().ok();
}

void BM_TypewriterPlay(benchmark::State& state) {
  const bool real = audio::QtAudioOutput::hasOutputDevice();
  std::shared_ptr<audio::AudioOutput> output;
  if (real) output = std::make_shared<audio::QtAudioOutput>();
  else output = std::make_shared<CountingOutput>();
  editing::TypewriterSoundService service(output, {});
  if (!waitFor(service.init(TypewriterSoundProfile::classic))) {
    state.SkipWithError("the sounds could not be set up");
    return;
  }
  for (auto _ : state) service.play();
  state.SetLabel(real ? "real output" : "fake output (no audio device on this machine)");
}
BENCHMARK(BM_TypewriterPlay)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TypewriterPlayReturnWithBell(benchmark::State& state) {
  const bool real = audio::QtAudioOutput::hasOutputDevice();
  std::shared_ptr<audio::AudioOutput> output;
  if (real) output = std::make_shared<audio::QtAudioOutput>();
  else output = std::make_shared<CountingOutput>();
  editing::TypewriterSoundService service(output, {});
  if (!waitFor(service.init(TypewriterSoundProfile::vintage))) {
    state.SkipWithError("the sounds could not be set up");
    return;
  }
  for (auto _ : state) service.playReturn();
  state.SetLabel(real ? "real output" : "fake output (no audio device on this machine)");
}
BENCHMARK(BM_TypewriterPlayReturnWithBell)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A set's first use: its three sounds made and encoded.
void BM_TypewriterSynthesiseSet(benchmark::State& state) {
  const auto profile = static_cast<TypewriterSoundProfile>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(editing::synthesiseProfile(profile));
  state.SetLabel(typewriterSoundProfileName(profile).toStdString());
}
BENCHMARK(BM_TypewriterSynthesiseSet)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
