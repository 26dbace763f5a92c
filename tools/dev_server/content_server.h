// A loopback content server for tests and the development server: cpp-httplib
// on an ephemeral port of 127.0.0.1, serving answers put by path or files of a
// folder, counting requests per path, able to hold a path's answers until
// released (to keep a download in flight), and misbehaving on request the way
// real servers and networks do. Stopped when the object goes.
//
//   dev_server::ContentServer server;
//   server.Put("/a.txt", "text");                                   // 200, Range honoured
//   server.Put("/b", {.body = part, .fault = Fault::Short, .declared = 1000});
//   fetch(server.Url("/b"));
//   server.ServeFolder(contentTree);                                // everything else
//   server.Fail("/and/ab/x", {.status = 500}, 2);                   // the next two requests
//   server.PutFile("/package.apk", path);                           // streamed from disk
//   server.Fail("/package.apk", {.fault = Fault::Stall, .after = n}); // n bytes, then until ReleaseStalls
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dev_server/raw_server.h"
#include "platform/system/thread_annotations.h"

namespace dev_server {

// How an answer misbehaves once its status line is sent.
enum class Fault {
  None,         // the whole body; a Range request gets 206 and the range
  IgnoreRange,  // the whole body with 200, Range or not
  Short,        // announces `declared` bytes, sends the body, closes
  Reset,        // announces `declared` bytes, sends the body, resets the connection
  Stall,        // announces `declared` bytes, sends the body, then nothing (until ReleaseStalls or
                //   stopped, at most 10 s)
  Trickle,      // sends the body one byte per `interval`
  NoLength,     // a HEAD answer without Content-Length; a GET as with None
  ZeroLength,   // a HEAD answer with "Content-Length: 0"; a GET as with None
};

const char* FaultName(Fault fault);

struct Answer {
  std::string body{};  // {}: designated initialisers may leave it out under -Wextra
  int status = 200;
  Fault fault = Fault::None;
  std::size_t declared = 0;                 // Short, Reset, Stall: the Content-Length announced
  std::chrono::milliseconds interval{100};  // Trickle
  // A file answer: the body is read from this file as it is sent (GET with
  // Range, and HEAD), so a large file costs no memory. Short, Reset and Stall
  // then announce the whole length and stop after `after` bytes of the body,
  // Trickle sends `after` bytes (at least one) per `interval`, IgnoreRange
  // sends the whole file chunked (without a length cpp-httplib leaves it whole).
  std::string file{};
  std::uint64_t after = 0;
};

class ContentServer {
 public:
  // `port` 0 picks a free one.
  explicit ContentServer(int port = 0);
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  std::string Base() const;  // "http://127.0.0.1:port"
  // The address of `path`. Answers cpp-httplib would not send as asked
  // (Fault::IgnoreRange, Fault::Reset) come from a raw socket on a second
  // port, which this address then names.
  std::string Url(const std::string& path) const;

  void Put(const std::string& path, Answer answer);
  void Put(const std::string& path, std::string body, int status = 200);
  void Put(const std::string& path, const std::vector<std::uint8_t>& body, int status = 200);
  // Announces `declared` bytes but sends only `body` and drops the connection.
  void PutTruncated(const std::string& path, std::string body, std::size_t declared);
  // Answers `path` from the file `file` (see Answer::file); 404 while it
  // cannot be opened. File answers close their connection.
  void PutFile(const std::string& path, std::string file);
  // Any other answer (redirects, headers, echoes), written by the test.
  void Handle(const std::string& path, httplib::Server::Handler handler);
  // Paths nobody Put are answered from the files below `folder` (GET and
  // HEAD, Range honoured); a name that would leave the folder gets 404.
  // Files of 16 MiB and more are file answers (see Answer::file).
  void ServeFolder(std::string folder);
  // The next `times` requests of `path` (all of them when negative; "*"
  // stands for every path) get `answer` instead, on whichever port they come;
  // an empty body is the one the path would have had. Raw faults (IgnoreRange,
  // Reset) need the raw port, which only Url() names: on the main port a Reset
  // is a close after the announced part, IgnoreRange a plain answer.
  void Fail(const std::string& path, Answer answer, int times = -1);
  void ClearFaults();
  // Answers what neither a Put answer, a handler nor a file answers.
  void HandleOther(httplib::Server::Handler handler);
  // Answers for `path` wait until Release (or a 10 s bound).
  void Hold(const std::string& path);
  void Release(const std::string& path);
  // Ends every stall sending now (Fault::Stall): its connection closes.
  void ReleaseStalls();

  // Requests seen for `path` (query ignored), and in total.
  int Hits(const std::string& path) const;
  int TotalHits() const;
  // Paths in the order they were asked for.
  std::vector<std::string> Order() const;
  // Body of the last POST to `path`, and of every POST, oldest first.
  std::string LastPostBody(const std::string& path) const;
  std::vector<std::string> Posts(const std::string& path) const;
  // On the main port: the Range header of every GET of `path` ("" when it had
  // none), oldest first, and the number of HEADs of `path`.
  std::vector<std::string> Ranges(const std::string& path) const;
  int Heads(const std::string& path) const;

 private:
  struct FileBody;

  struct Rule {
    Answer answer;
    int times;
  };

  // Locker of the condition variable.
  struct Lockable {
    platform::Mutex& mutex;
    void lock() ACQUIRE(mutex) { mutex.Lock(); }
    void unlock() RELEASE(mutex) { mutex.Unlock(); }
  };

  void Count(const std::string& path);
  void AnswerRaw(RawConnection& connection);
  // What `path` is answered with now, counting down a fault rule; nullopt
  // when nothing answers it.
  std::optional<Answer> Resolve(const std::string& path) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  std::optional<Answer> FolderAnswer(const std::string& path) const EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void Serve(const httplib::Request& req, httplib::Response& res);
  void ServeFile(const httplib::Request& req, httplib::Response& res, const Answer& answer);
  bool WaitUnlessStopping(std::chrono::milliseconds time);
  // Waits for ReleaseStalls or the stop, at most `time`.
  void WaitForStallRelease(std::chrono::milliseconds time);

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable platform::Mutex mutex_;
  std::unique_ptr<RawHttpServer> raw_ GUARDED_BY(mutex_);
  std::atomic<bool> stopping_{false};
  std::condition_variable_any changed_;
  std::map<std::string, Answer> answers_ GUARDED_BY(mutex_);
  std::map<std::string, httplib::Server::Handler> handlers_ GUARDED_BY(mutex_);
  std::map<std::string, bool> held_ GUARDED_BY(mutex_);
  std::map<std::string, int> hits_ GUARDED_BY(mutex_);
  std::map<std::string, std::vector<std::string>> posts_ GUARDED_BY(mutex_);
  std::map<std::string, std::vector<std::string>> ranges_ GUARDED_BY(mutex_);
  std::map<std::string, int> heads_ GUARDED_BY(mutex_);
  int stallReleases_ GUARDED_BY(mutex_) = 0;
  std::map<std::string, Rule> rules_ GUARDED_BY(mutex_);
  httplib::Server::Handler other_ GUARDED_BY(mutex_);
  std::string folder_ GUARDED_BY(mutex_);
  std::vector<std::string> order_ GUARDED_BY(mutex_);
  int total_ GUARDED_BY(mutex_) = 0;
};

}  // namespace dev_server
