/*
 * Passes both calls straight to the Java class and keeps no recording state of its own.
 */
#include "bridge/audio_recorder.h"

#include "bridge/java_class_handle.h"

namespace Zad {

namespace {
JavaClassHandle audioRecorderClass("com.zad.android.AudioRecorder");
}  // namespace

bool AudioRecorder::Start() { return audioRecorderClass.Get().CallStatic<bool>("start"); }
std::string AudioRecorder::Stop() { return audioRecorderClass.Get().CallStatic<std::string>("stop"); }

}  // namespace Zad
