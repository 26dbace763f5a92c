// AudioPlayer: playback of a sound file by com.zad.android.AudioPlayer. The
// one AudioPlayerListener is registered on first use; when playback ends it
// posts a task that runs, on the main thread, whatever completion action it
// holds at that moment (the action of the latest Play).
//
//   Zad::AudioPlayer::Play("file:///sdcard/voice/1.amr", [] { OnVoiceDone(); });
//   Zad::AudioPlayer::Stop();
//
// Errors: a failing Java call throws platform::JavaException.
//
// Thread-safety: main thread; the listener is called on Java threads and
// only posts a task, so its action is read on the main thread alone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/java/java_proxy.h"
#include "platform/system/export.h"

namespace Zad {

class VARDEL_API AudioPlayer {
 public:
  using Callback = std::function<void()>;

  class AudioPlayerListener : public platform::JavaProxy {
   public:
    AudioPlayerListener() : JavaProxy("com.zad.android.AudioPlayerListener") {}
    void Invoke(const std::string& method, const std::vector<platform::JavaValue>& args) override;

    // Main thread only.
    Callback CompleteDelegate;
  };

  static void Play(const std::string& uri, Callback complete);
  static void Stop();

  static const std::shared_ptr<AudioPlayerListener> audioPlayerListener;
};

}  // namespace Zad
