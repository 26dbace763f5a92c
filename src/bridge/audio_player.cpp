/*
 * Forwards playback to the Java class and brings its completion notice back to the main thread
 * through the scheduler. Stop leaves the stored action in place.
 */
#include "bridge/audio_player.h"

#include "bridge/java_class_handle.h"
#include "core/logger_helper.h"
#include "core/scheduler.h"

namespace Zad {

const std::shared_ptr<AudioPlayer::AudioPlayerListener> AudioPlayer::audioPlayerListener =
    std::make_shared<AudioPlayer::AudioPlayerListener>();

namespace {

JavaClassHandle audioPlayerClass("com.zad.android.AudioPlayer");
bool listenerRegistered = false;

const platform::JavaClass& Player() {
  const platform::JavaClass& player = audioPlayerClass.Get();
  // The flag is set after the call, so a registration that throws is tried again on the next use.
  if (!listenerRegistered) {
    player.CallStatic("setListener", AudioPlayer::audioPlayerListener);
    listenerRegistered = true;
  }
  return player;
}

}  // namespace

void AudioPlayer::AudioPlayerListener::Invoke(const std::string& method, const std::vector<platform::JavaValue>&) {
  if (method != "onComplete") {
    VardelEngine::LoggerHelper::Warning("AudioPlayerListener: no such notification " + method);
    return;
  }
  Scheduler::PostTask([] {
    if (const Callback& complete = audioPlayerListener->CompleteDelegate) complete();
  });
}

void AudioPlayer::Play(const std::string& uri, Callback complete) {
  // Stored before playback starts, so even an immediate completion finds this action and not the
  // previous one.
  audioPlayerListener->CompleteDelegate = std::move(complete);
  Player().CallStatic("play", uri);
}

void AudioPlayer::Stop() { Player().CallStatic("stop"); }

}  // namespace Zad
