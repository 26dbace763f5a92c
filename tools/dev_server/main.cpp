// vardel-dev-server: the init, content and report servers of the client on
// 127.0.0.1, until interrupted.
//
//   vardel-dev-server --content <tree> --init <reply.json> [--port N] [--ready FILE]
//                     [--fault <endpoint>:<path>:<kind>[:times]]...
//
// <endpoint> is init, content, content2 or report; <kind> is a status code
// (500), short, reset, stall, trickle or ignore-range; <path> may be "*".
// The addresses are printed, and written as key=value lines to the --ready
// file once the servers listen.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "dev_server/dev_server.h"

namespace {

struct FaultArg {
  std::string endpoint, path;
  dev_server::Answer answer;
  int times = -1;
};

const std::vector<std::string> kEndpoints = {"init", "content", "content2", "report"};

bool ParseFault(const std::string& text, FaultArg* out, std::string& error) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(':', start)) != std::string::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  if (parts.size() < 3 || parts.size() > 4) {
    error = "--fault needs <endpoint>:<path>:<kind>[:times], not " + text;
    return false;
  }
  out->endpoint = parts[0];
  out->path = parts[1];
  if (std::find(kEndpoints.begin(), kEndpoints.end(), out->endpoint) == kEndpoints.end()) {
    error = command_line::UnknownValue("endpoint", out->endpoint, kEndpoints);
    return false;
  }
  const std::string& kind = parts[2];
  using dev_server::Fault;
  static const std::pair<const char*, Fault> kKinds[] = {{"short", Fault::Short},
                                                         {"reset", Fault::Reset},
                                                         {"stall", Fault::Stall},
                                                         {"trickle", Fault::Trickle},
                                                         {"ignore-range", Fault::IgnoreRange}};
  bool known = false;
  for (const auto& [name, fault] : kKinds) {
    if (kind == name) out->answer.fault = fault, known = true;
  }
  std::int64_t number = 0;
  if (!known) {
    if (!command_line::ParseNumber(kind, 100, 599, &number)) {
      error = command_line::UnknownValue(
          "fault kind", kind, {"a status code 100-599", "short", "reset", "stall", "trickle", "ignore-range"});
      return false;
    }
    out->answer.status = static_cast<int>(number);
  }
  if (parts.size() == 4) {
    if (!command_line::ParseNumber(parts[3], 1, 1000000, &number)) {
      error = "--fault times needs a whole number from 1 to 1000000, not " + parts[3];
      return false;
    }
    out->times = static_cast<int>(number);
  }
  return true;
}

dev_server::ContentServer& Endpoint(dev_server::DevServer& server, const std::string& name) {
  if (name == "init") return server.init();
  if (name == "content") return server.content();
  if (name == "content2") return server.content2();
  return server.report();
}

int Serve(const std::string& content, const std::string& initFile, const std::string& ready, int port,
          std::vector<FaultArg>& faults) {
  std::ifstream in(initFile, std::ios::binary);
  if (!in) {
    std::cerr << "vardel-dev-server: cannot read " << initFile << "\n";
    return 1;
  }
  std::string reply{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  // Block the stop signals before the server threads start, so only sigwait sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  dev_server::DevServer server({.contentRoot = content, .initReply = std::move(reply), .port = port});
  for (FaultArg& fault : faults)
    Endpoint(server, fault.endpoint).Fail(fault.path, std::move(fault.answer), fault.times);
  const std::string addresses = "init=" + server.InitUrl() + "\ncontent=" + server.ContentUrl() +
                                "\ncontent2=" + server.ContentUrl2() + "\nreport=" + server.ReportUrl() + "\n";
  std::cout << addresses << std::flush;
  if (!ready.empty()) {
    // Written whole under another name first, so a reader never sees half of it.
    const std::string temporary = ready + ".partial";
    std::ofstream(temporary) << addresses;
    std::rename(temporary.c_str(), ready.c_str());
  }
  int signal = 0;
  sigwait(&stop, &signal);
  std::cout << "vardel-dev-server: stopped\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string content, initFile, ready;
  int port = 0;
  std::vector<FaultArg> faults;
  command_line::Command command("", "serves the init, content and report endpoints on 127.0.0.1 until interrupted");
  command.Text("content", "TREE", "the content server tree served", &content)
      .Text("init", "REPLY.json", "the init reply served", &initFile)
      // Four endpoints take the ports from N on.
      .Number("port", "N", "the init port; the others follow it (0: free ports)", &port, 0, 65532)
      .Text("ready", "FILE", "written with the addresses once the servers listen", &ready)
      .Custom("fault", "<endpoint>:<path>:<kind>[:times]",
              "endpoint init, content, content2 or report; kind a status code, short, reset, stall, trickle or "
              "ignore-range; path may be \"*\" (may be repeated)",
              [&faults](const std::string& value, std::string& error) {
                FaultArg fault;
                if (!ParseFault(value, &fault, error)) return false;
                faults.push_back(std::move(fault));
                return true;
              });
  command_line::Program program("vardel-dev-server", "");
  program.Add(command, [&]() -> int {
    if (content.empty() || initFile.empty()) {
      std::cerr << "vardel-dev-server: --content and --init are needed\n" << command.Usage("vardel-dev-server");
      return 2;
    }
    return Serve(content, initFile, ready, port, faults);
  });
  return program.Main(argc, argv);
}
