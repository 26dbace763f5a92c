// GameHttpReportedManager: posts the launch milestones (10000 ... 10050) to
// the report server, each at most once per run, as one tab-separated record
// in the form field "data" (UTF-8, Base64, then every byte as "%xx"). The
// reply is not read; a failed post changes nothing.
//
//   GameHttpReportedManager::_instance()->StartApp();
//
// Thread-safety: main thread only.
#pragma once

#include <initializer_list>
#include <map>
#include <string>

#include "platform/objects/component.h"
#include "platform/objects/routine.h"
#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API GameHttpReportedManager : public platform::Component {
 public:
  static inline platform::Ref<GameHttpReportedManager> instance;
  static inline std::string gamereporturl;
  // Creates the object "GameHttpReportedManager" with the component on first use.
  static GameHttpReportedManager* _instance();

  bool StartAppFirst = false;
  bool ReportedFirstPHPBegin = false;
  bool ReportedFirstPHPEnd = false;
  bool ReportedUpdateAssBeging = false;
  bool ReportedUpdateAssEnd = false;
  bool ReportedVerifyBeging = false;

  void StartApp();
  void ReportedFirstPHPLogBegin();
  void ReportedFirstPHPLogEnd();
  void ReportedUpdateAssPHPLogBeging();
  void ReportedUpdateAssPHPLogEnd();
  void ReportedVerifyPHPLogBeging();

  static std::string GetLogReportDataUrl();
  // Posts `dic` as a form and waits for the answer; yields whether it came without error.
  static platform::Routine CheckUrlValid(std::string url, std::map<std::string, std::string> dic);

  void Awake() override;

 private:
  // Sets `flag` and posts the record of `fields`; an address that is not
  // http or https gets nothing.
  void Report(bool& flag, std::initializer_list<std::string> fields);

  std::string refusedAddress_;  // the last address refused, logged once
};

}  // namespace VardelEngine
