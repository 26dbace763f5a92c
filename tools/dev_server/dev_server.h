// The development server: everything the client talks to at start-up, on
// 127.0.0.1, for tests (in-process) and the demo (the vardel-dev-server
// command).
//
//   dev_server::DevServer server({.contentRoot = tree, .initReply = json});
//   // the client's init address: server.InitUrl()
//   server.content().Fail("/and/ab/x.assetbundle", {.body = {}, .status = 500}, 1);
//   server.Reports();   // the launch records received, decoded
//
// - init: any path ending in "query.php" answers the init reply, in which
//   "${CONTENT_URL}", "${CONTENT_URL2}" and "${REPORT_URL}" stand for the
//   addresses of the other endpoints; SetInitError makes it answer
//   "HttpError:" + text instead.
// - content, content2: two servers of the same content tree (GET, HEAD, byte
//   ranges).
// - report: records every POST to "/report.php" and answers "ok".
// Each endpoint is a ContentServer, so faults are set per endpoint and path.
//
// Thread-safety: the servers answer on their own threads; every call here may
// come from any thread.
#pragma once

#include <string>
#include <vector>

#include "dev_server/content_server.h"
#include "platform/system/thread_annotations.h"

namespace dev_server {

struct DevServerOptions {
  std::string contentRoot;
  std::string initReply;
  // init, content, content2 and report listen on port, port + 1, ... ; 0 picks free ones.
  int port = 0;
};

class DevServer {
 public:
  explicit DevServer(DevServerOptions options);

  ContentServer& init() { return init_; }
  ContentServer& content() { return content_; }
  ContentServer& content2() { return content2_; }
  ContentServer& report() { return report_; }

  std::string InitUrl() const { return init_.Base() + "/query.php"; }
  std::string ContentUrl() const { return content_.Base() + "/"; }
  std::string ContentUrl2() const { return content2_.Base() + "/"; }
  std::string ReportUrl() const { return report_.Base() + "/report.php"; }

  void SetInitReply(std::string json);
  // Answers "HttpError:" + text until cleared with an empty text.
  void SetInitError(std::string text);
  // Query strings of the init requests, in order.
  std::vector<std::string> InitQueries() const;
  // The records of the report posts: each "data" field decoded.
  std::vector<std::string> Reports() const;

 private:
  std::string Reply() const;

  // Before the servers: a server's threads stop when it goes, and the init
  // server's handler uses these until then.
  mutable platform::Mutex mutex_;
  std::string initReply_ GUARDED_BY(mutex_);
  std::string initError_ GUARDED_BY(mutex_);
  std::vector<std::string> initQueries_ GUARDED_BY(mutex_);
  ContentServer init_;
  ContentServer content_;
  ContentServer content2_;
  ContentServer report_;
};

// "%41%42" -> "AB"; '+' stays as it is.
std::string PercentDecode(std::string_view text);

}  // namespace dev_server
