#include "dev_server/content_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "dev_server/connection_pool.h"
#include "util/safe_path.h"

namespace dev_server {

using namespace std::chrono_literals;

namespace {

constexpr auto kHoldBound = 10s;
constexpr std::size_t kKeepAliveRequests = 1000;
constexpr int kListenBacklog = 511;  // nginx's
// What a file answer reads and sends at a time.
constexpr std::size_t kFileChunk = 256 * 1024;
// 16 * 1,048,576 = 16,777,216 bytes. Smaller folder files are read whole into the answer's body.
constexpr std::uintmax_t kFolderFileFromDisk = 16u << 20;

// File answers stream on the main port whatever their fault.
bool ByRawSocket(const Answer& answer) {
  return answer.file.empty() && (answer.fault == Fault::IgnoreRange || answer.fault == Fault::Reset);
}

std::string HeadFor(const Answer& answer) {
  // A reset answer announces more than it sends: with a declared length of 101 and a body of 50
  // bytes, the client is still waiting for 51 when the connection breaks.
  const std::size_t length = answer.fault == Fault::Reset ? answer.declared : answer.body.size();
  return "HTTP/1.1 " + std::to_string(answer.status) + " Answer\r\nContent-Length: " + std::to_string(length) +
         "\r\nConnection: close\r\n\r\n";
}

}  // namespace

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::None:
      return "none";
    case Fault::IgnoreRange:
      return "ignore-range";
    case Fault::Short:
      return "short";
    case Fault::Reset:
      return "reset";
    case Fault::Stall:
      return "stall";
    case Fault::Trickle:
      return "trickle";
    case Fault::NoLength:
      return "no-length";
    case Fault::ZeroLength:
      return "zero-length";
  }
  // Reached only for a value outside the enumerators above. Leaving out a default case lets
  // compiler warnings point at a new Fault that has no name here.
  return "?";
}

// cpp-httplib cuts every body to the requested range and does not hand out
// its sockets: answers that ignore a range or reset the connection come from
// a raw server on its own port, one request per connection.
void ContentServer::AnswerRaw(RawConnection& connection) {
  // "GET /path?query HTTP/1.1"
  const std::string& request = connection.head();
  const auto start = request.find(' ');
  const auto end = request.find_first_of(" ?", start + 1);
  const std::string path = start == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
  Count(path);
  Answer answer;
  {
    platform::MutexLock lock(mutex_);
    if (auto resolved = Resolve(path)) answer = std::move(*resolved);
  }
  if (!connection.Send(HeadFor(answer) + answer.body)) return;
  if (answer.fault == Fault::Reset) {
    connection.Pause(50ms);  // let the client read what was sent
    connection.ResetOnClose();
  }
}

// A file answer's open file, owned by the content provider sending it (one
// connection's thread), closed with it.
struct ContentServer::FileBody {
  static std::shared_ptr<FileBody> Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Seeking to the end gives the size. The moved position does not matter later, since Send
    // reads with pread at explicit offsets.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0) {
      ::close(fd);
      return nullptr;
    }
    return std::make_shared<FileBody>(fd, static_cast<std::uint64_t>(size));
  }
  FileBody(int fd, std::uint64_t size) : fd(fd), size(size) {}
  ~FileBody() { ::close(fd); }
  // A copy would close the same descriptor a second time.
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;

  // Sends `count` bytes (at most kFileChunk) from `offset`; false when the
  // file ends early or the client went away.
  bool Send(std::uint64_t offset, std::size_t count, httplib::DataSink& sink) {
    buffer.resize(kFileChunk);
    // Sending less than asked is fine: cpp-httplib calls the provider again with the advanced
    // offset until the length is reached.
    count = std::min(count, buffer.size());
    std::size_t got = 0;
    // pread may return fewer bytes than asked, so it repeats until the piece is complete. A result
    // of 0 means the file has become shorter since it was opened.
    while (got < count) {
      const ssize_t n = ::pread(fd, buffer.data() + got, count - got, static_cast<off_t>(offset + got));
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return sink.write(buffer.data(), got);
  }

  const int fd;
  const std::uint64_t size;
  std::optional<std::uint64_t> start;  // where the answer's body began
  std::vector<char> buffer;
};

ContentServer::ContentServer(int port) {
  const auto handler = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  server_.set_tcp_nodelay(true);  // no Nagle wait between header and body segments
  // Connections stay open for as many requests as nginx's default allows, so
  // a client's "one connection" is one; every open connection has a worker.
  server_.set_keep_alive_max_count(kKeepAliveRequests);
  server_.new_task_queue = [] { return new ConnectionPool(ConnectionPool::kMaxWorkers); };
  int listening = -1;
  server_.set_socket_options([&listening](int sock) {
    httplib::default_socket_options(sock);
    listening = sock;
  });
  if (port == 0) {
    port_ = server_.bind_to_any_port("127.0.0.1");
  } else if (server_.bind_to_port("127.0.0.1", port)) {
    port_ = port;
  }
  server_.set_socket_options(httplib::default_socket_options);
  if (port_ <= 0) throw std::runtime_error("ContentServer: cannot bind 127.0.0.1:" + std::to_string(port));
  // cpp-httplib listens with a backlog of 5: a client opening a few dozen
  // connections at once would wait a second or more for its SYN retries.
  ::listen(listening, kListenBacklog);
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() before the loop runs is lost and the join would hang.
  while (!server_.is_running()) std::this_thread::yield();
}

ContentServer::~ContentServer() {
  {
    platform::MutexLock lock(mutex_);
    held_.clear();
    stopping_ = true;
  }
  changed_.notify_all();
  server_.stop();
  thread_.join();
  // Its loop takes the lock: joined outside it.
  std::unique_ptr<RawHttpServer> raw;
  {
    platform::MutexLock lock(mutex_);
    raw = std::move(raw_);
  }
}

std::string ContentServer::Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string ContentServer::Url(const std::string& path) const {
  platform::MutexLock lock(mutex_);
  const auto it = answers_.find(path.substr(0, path.find('?')));
  if (it != answers_.end() && ByRawSocket(it->second)) {
    return raw_->Url(path);
  }
  return Base() + path;
}

void ContentServer::Put(const std::string& path, Answer answer) {
  platform::MutexLock lock(mutex_);
  if (ByRawSocket(answer) && !raw_) {
    raw_ = std::make_unique<RawHttpServer>([this](RawConnection& connection) { AnswerRaw(connection); });
  }
  answers_[path] = std::move(answer);
}

void ContentServer::Put(const std::string& path, std::string body, int status) {
  Put(path, Answer{.body = std::move(body), .status = status});
}

void ContentServer::Put(const std::string& path, const std::vector<std::uint8_t>& body, int status) {
  Put(path, std::string(body.begin(), body.end()), status);
}

void ContentServer::PutTruncated(const std::string& path, std::string body, std::size_t declared) {
  // The declared length should exceed the body's: the provider in Serve sends the body, then
  // aborts, and the client sees the connection end early.
  Put(path, Answer{.body = std::move(body), .fault = Fault::Short, .declared = declared});
}

// The file is opened per request, so a path that does not exist shows as a 404 then and not as an
// error here.
void ContentServer::PutFile(const std::string& path, std::string file) { Put(path, Answer{.file = std::move(file)}); }

void ContentServer::Handle(const std::string& path, httplib::Server::Handler handler) {
  platform::MutexLock lock(mutex_);
  handlers_[path] = std::move(handler);
}

void ContentServer::Hold(const std::string& path) {
  platform::MutexLock lock(mutex_);
  held_[path] = true;
}

void ContentServer::Release(const std::string& path) {
  {
    platform::MutexLock lock(mutex_);
    held_.erase(path);
  }
  changed_.notify_all();
}

void ContentServer::ReleaseStalls() {
  {
    platform::MutexLock lock(mutex_);
    ++stallReleases_;
  }
  changed_.notify_all();
}

int ContentServer::Hits(const std::string& path) const {
  platform::MutexLock lock(mutex_);
  const auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

int ContentServer::TotalHits() const {
  platform::MutexLock lock(mutex_);
  return total_;
}

std::vector<std::string> ContentServer::Order() const {
  platform::MutexLock lock(mutex_);
  return order_;
}

std::string ContentServer::LastPostBody(const std::string& path) const {
  platform::MutexLock lock(mutex_);
  const auto it = posts_.find(path);
  return it == posts_.end() || it->second.empty() ? std::string() : it->second.back();
}

std::vector<std::string> ContentServer::Posts(const std::string& path) const {
  platform::MutexLock lock(mutex_);
  const auto it = posts_.find(path);
  return it == posts_.end() ? std::vector<std::string>() : it->second;
}

std::vector<std::string> ContentServer::Ranges(const std::string& path) const {
  platform::MutexLock lock(mutex_);
  const auto it = ranges_.find(path);
  return it == ranges_.end() ? std::vector<std::string>() : it->second;
}

int ContentServer::Heads(const std::string& path) const {
  platform::MutexLock lock(mutex_);
  const auto it = heads_.find(path);
  return it == heads_.end() ? 0 : it->second;
}

void ContentServer::ServeFolder(std::string folder) {
  platform::MutexLock lock(mutex_);
  folder_ = std::move(folder);
}

void ContentServer::Fail(const std::string& path, Answer answer, int times) {
  platform::MutexLock lock(mutex_);
  rules_[path] = Rule{std::move(answer), times};
}

void ContentServer::ClearFaults() {
  platform::MutexLock lock(mutex_);
  rules_.clear();
}

void ContentServer::HandleOther(httplib::Server::Handler handler) {
  platform::MutexLock lock(mutex_);
  other_ = std::move(handler);
}

std::optional<Answer> ContentServer::FolderAnswer(const std::string& path) const {
  // The bare "/" names no file, and without a served folder there is nothing to look up.
  if (folder_.empty() || path.size() < 2 || path[0] != '/') return std::nullopt;
  const auto file = VardelEngine::SafeJoinPath(folder_, path.substr(1));
  if (!file) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*file, ec)) return std::nullopt;
  // A large file is sent from disk as it goes, so a HEAD or a first byte
  // does not wait for the whole file to be read.
  if (std::filesystem::file_size(*file, ec) >= kFolderFileFromDisk && !ec) return Answer{.file = *file};
  // When file_size fails it returns the largest value and sets ec, which the test above excludes,
  // so such a file ends up here and the open decides.
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  return Answer{.body = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

// Callers hold mutex_, because the rule's remaining count is changed here and the tables are read.
std::optional<Answer> ContentServer::Resolve(const std::string& path) {
  std::optional<Answer> answer;
  if (const auto it = answers_.find(path); it != answers_.end()) {
    answer = it->second;
  } else {
    answer = FolderAnswer(path);
  }
  auto rule = rules_.find(path);
  // A path's own rule hides "*" even when it is used up; the path then gets its normal answer.
  if (rule == rules_.end()) rule = rules_.find("*");
  if (rule == rules_.end() || rule->second.times == 0) return answer;
  // With times at 2, the first two requests get the fault and the third the normal answer.
  if (rule->second.times > 0) --rule->second.times;
  Answer fault = rule->second.answer;
  // A rule that brings no content of its own borrows the path's real answer, so a fault can be
  // laid over existing content without repeating it.
  if (fault.body.empty() && fault.file.empty() && answer) {
    const std::string& whole = answer->body;
    if (!answer->file.empty()) {
      fault.file = answer->file;  // `after` says where the fault cuts it
    } else if (fault.fault == Fault::Short || fault.fault == Fault::Reset || fault.fault == Fault::Stall) {
      // Half of it arrives, all of it is announced.
      fault.body = whole.substr(0, whole.size() / 2);
      // For a 100-byte body, 50 bytes are sent and 101 announced. The extra byte makes even an
      // empty body fall short of its announced length.
      if (fault.declared == 0) fault.declared = whole.size() + 1;
    } else {
      // A rule with another status replaces the content by a short text such as "error 503".
      fault.body = fault.status == 200 ? whole : "error " + std::to_string(fault.status);
    }
  }
  // Covers rules with their own body or with nothing to borrow: a 20-byte body is announced as 21,
  // so cut and stalled answers still end too early.
  if (fault.declared == 0) fault.declared = fault.body.size() + 1;
  return fault;
}

void ContentServer::Count(const std::string& path) {
  platform::MutexLock lock(mutex_);
  ++hits_[path];
  ++total_;
  order_.push_back(path);
}

// True when the server began to stop before `time` passed.
bool ContentServer::WaitUnlessStopping(std::chrono::milliseconds time) {
  const auto deadline = std::chrono::steady_clock::now() + time;
  Lockable lockable{mutex_};
  platform::MutexLock lock(mutex_);
  while (!stopping_ && changed_.wait_until(lockable, deadline) != std::cv_status::timeout) {
  }
  return stopping_;
}

void ContentServer::WaitForStallRelease(std::chrono::milliseconds time) {
  const auto deadline = std::chrono::steady_clock::now() + time;
  Lockable lockable{mutex_};
  platform::MutexLock lock(mutex_);
  const int releases = stallReleases_;
  while (!stopping_ && stallReleases_ == releases &&
         changed_.wait_until(lockable, deadline) != std::cv_status::timeout) {
  }
}

void ContentServer::ServeFile(const httplib::Request& req, httplib::Response& res, const Answer& answer) {
  // The client closes after each answer, as a package download's would, so
  // no idle connection holds the server's stop for the keep-alive time.
  res.set_header("Connection", "close");
  // The file is not opened for another status; that status goes out with a short error text
  // instead.
  const auto file = answer.status == 200 ? FileBody::Open(answer.file) : nullptr;
  if (!file) {
    res.status = answer.status == 200 ? 404 : answer.status;
    res.set_content("error " + std::to_string(res.status), "text/plain");
    return;
  }
  const char* type = "application/octet-stream";
  // A HEAD has no range to ignore: it announces the length.
  if (answer.fault == Fault::IgnoreRange && req.method != "HEAD") {
    res.status = 200;
    // A chunked answer has no total length to cut a range from, so it starts at offset 0 and sends
    // the whole file. The captured shared_ptr keeps the file open until the answer has been sent.
    res.set_chunked_content_provider(type, [this, file](std::size_t offset, httplib::DataSink& sink) {
      if (stopping_) return false;
      if (offset >= file->size) {
        sink.done();
        return true;
      }
      return file->Send(offset, static_cast<std::size_t>(file->size - offset), sink);
    });
    return;
  }
  // The status left unset becomes 200, or 206 for a Range request, which
  // cpp-httplib then asks the provider for.
  res.set_content_provider(
      static_cast<std::size_t>(file->size), type,
      [this, file, answer](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        if (stopping_) return false;
        // A Range request starts in the middle of the file, so the fault is measured from the
        // first offset asked for. With a range from 1000 and `after` at 300, sending stops at
        // offset 1300.
        if (!file->start) file->start = offset;
        const std::uint64_t sent = offset - *file->start;
        switch (answer.fault) {
          case Fault::Short:
          case Fault::Reset:
          case Fault::Stall:
            // Returning false makes cpp-httplib drop the connection before the announced length is
            // reached. A stall first keeps it open and silent; a reset of a file answer ends like
            // a short one.
            if (sent >= answer.after) {
              if (answer.fault == Fault::Stall) WaitForStallRelease(kHoldBound);
              return false;
            }
            // Trims the last piece, so exactly `after` bytes go out when the request covers that
            // many.
            length = static_cast<std::size_t>(std::min<std::uint64_t>(length, answer.after - sent));
            break;
          case Fault::Trickle:
            // No wait before the first piece; the ones after it are spaced by the interval.
            if (sent > 0 && WaitUnlessStopping(answer.interval)) return false;
            // At least one byte per piece, since a piece of 0 bytes would never move the offset
            // on.
            length =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, std::max<std::uint64_t>(answer.after, 1)));
            break;
          default:
            break;
        }
        return file->Send(offset, length, sink);
      });
}

void ContentServer::Serve(const httplib::Request& req, httplib::Response& res) {
  Count(req.path);
  Answer answer;
  {
    const auto deadline = std::chrono::steady_clock::now() + kHoldBound;
    Lockable lockable{mutex_};
    platform::MutexLock lock(mutex_);
    if (req.method == "POST") posts_[req.path].push_back(req.body);
    if (req.method == "HEAD") ++heads_[req.path];
    if (req.method == "GET") ranges_[req.path].push_back(req.get_header_value("Range"));
    while (held_.count(req.path) && changed_.wait_until(lockable, deadline) != std::cv_status::timeout) {
    }
    if (const auto it = handlers_.find(req.path); it != handlers_.end()) {
      const auto handler = it->second;
      lock.Unlock();
      handler(req, res);
      return;
    }
    auto resolved = Resolve(req.path);
    if (!resolved) {
      if (other_) {
        const auto handler = other_;
        lock.Unlock();
        handler(req, res);
        return;
      }
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    answer = std::move(*resolved);
  }
  if (answer.fault == Fault::NoLength || answer.fault == Fault::ZeroLength) {
    if (req.method == "HEAD") {
      res.status = answer.status;
      res.set_header("Connection", "close");
      if (answer.fault == Fault::ZeroLength) {
        res.set_content("", "application/octet-stream");
      } else {  // chunked: no length to announce
        res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
          sink.done();
          return true;
        });
      }
      return;
    }
    answer.fault = Fault::None;
  }
  if (!answer.file.empty()) {
    ServeFile(req, res, answer);
    return;
  }
  // Left unset, the status becomes 200, or 206 for a Range request, which
  // cpp-httplib then answers with the range.
  if (answer.status != 200 || answer.fault != Fault::None) res.status = answer.status;
  auto body = std::make_shared<std::string>(std::move(answer.body));
  const char* type = "application/octet-stream";
  switch (answer.fault) {
    case Fault::None:
    case Fault::NoLength:
    case Fault::ZeroLength:
    case Fault::IgnoreRange:  // served by the raw listener; here only when asked through Base()
      res.set_content(*body, type);
      return;
    case Fault::Reset:
    case Fault::Short:
      res.set_content_provider(answer.declared, type, [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        return offset < body->size() && sink.write(body->data() + offset, body->size() - offset);
      });
      return;
    case Fault::Stall:
      res.set_content_provider(answer.declared, type,
                               [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset < body->size())
                                   return sink.write(body->data() + offset, body->size() - offset);
                                 WaitForStallRelease(kHoldBound);
                                 return false;
                               });
      return;
    case Fault::Trickle:
      res.set_content_provider(
          body->size(), type,
          [this, body, interval = answer.interval](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset > 0 && WaitUnlessStopping(interval)) return false;
            return sink.write(body->data() + offset, 1);
          });
      return;
  }
}

}  // namespace dev_server
