// AudioRecorder: voice recording by com.zad.android.AudioRecorder.
//
//   if (Zad::AudioRecorder::Start()) { ...; std::string file = Zad::AudioRecorder::Stop(); }
//
// Errors: a failing Java call throws platform::JavaException.
//
// Thread-safety: main thread only.
#pragma once

#include <string>

#include "platform/system/export.h"

namespace Zad {

class VARDEL_API AudioRecorder {
 public:
  // Whether recording started.
  static bool Start();
  // The recording's result, a file reference ("" when there is none).
  static std::string Stop();
};

}  // namespace Zad
