#include "bridge/audio_recorder.h"

#include "bridge/java_class_handle.h"
#include "platform/system/main_thread.h"

namespace Zad {

namespace {
JavaClassHandle audioRecorderClass("com.zad.android.AudioRecorder");
}  // namespace

bool AudioRecorder::Start() {
  VARDEL_MAIN_THREAD_ONLY();
  return audioRecorderClass.Get().CallStatic<bool>("start");
}
std::string AudioRecorder::Stop() {
  VARDEL_MAIN_THREAD_ONLY();
  return audioRecorderClass.Get().CallStatic<std::string>("stop");
}

}  // namespace Zad
