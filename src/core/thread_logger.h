// ThreadLogger: hands log texts from worker threads to the main thread.
//
// Worker threads append texts (LoggerHelper does that for them) to one of
// three lists under one lock; the component on the persistent scene object
// "ThreadLogger" takes the lists over once per frame and prints them through
// LoggerHelper on the main thread: every debug text in arrival order as
// "ThreadDebug:" + text, then the warnings ("ThreadWarn:"), then the errors
// ("ThreadError:"). No text is lost or repeated; the demo flag and level mask
// apply when the texts are printed.
//
// The holder object is created by Instance(), which must run on the main
// thread (scene objects are main-thread only); the boot sequence calls it at
// start. Texts handed over before that wait in the lists and are printed at
// the first frame after it. Once the holder is destroyed, texts are dropped
// until a new holder is made (a new player's).
//
// Thread-safety: Debug/Warn/Error from any thread; Instance and CheckLogger
// on the main thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/objects/component.h"
#include "platform/system/export.h"
#include "platform/system/thread_annotations.h"

namespace VardelEngine {

class VARDEL_API ThreadLogger : public platform::Component {
 public:
  // Finds or creates the holder object and its component; null while no
  // player runs. Main thread only.
  static ThreadLogger* Instance();

  static void Debug(std::string content);
  static void Warn(std::string content);
  static void Error(std::string content);

  // Prints and empties the lists; run every frame by Update.
  static void CheckLogger();

  static bool isDisposed() { return disposed_.load(); }

  std::string TypeName() const override { return "ThreadLogger"; }
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Lists {
    platform::Mutex lockobj;
    std::vector<std::string> debugList GUARDED_BY(lockobj);
    std::vector<std::string> warnList GUARDED_BY(lockobj);
    std::vector<std::string> errorList GUARDED_BY(lockobj);
  };
  static Lists& TheLists();
  static void Add(std::vector<std::string> Lists::*list, std::string content);

  static ThreadLogger* instance_;
  static std::atomic<bool> disposed_;
};

}  // namespace VardelEngine
