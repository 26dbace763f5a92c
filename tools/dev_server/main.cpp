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
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "dev_server/dev_server.h"

namespace {

int Usage() {
  std::cerr << "usage: vardel-dev-server --content <tree> --init <reply.json> [--port N] [--ready FILE]\n"
               "                         [--fault <endpoint>:<path>:<kind>[:times]]...\n";
  return 2;
}

struct FaultArg {
  std::string endpoint, path;
  dev_server::Answer answer;
  int times = -1;
};

bool ParseFault(const std::string& text, FaultArg* out) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(':', start)) != std::string::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  if (parts.size() < 3 || parts.size() > 4) return false;
  out->endpoint = parts[0];
  out->path = parts[1];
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
  try {
    if (!known) out->answer.status = std::stoi(kind);
    if (parts.size() == 4) out->times = std::stoi(parts[3]);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string content, initFile, ready;
  int port = 0;
  std::vector<FaultArg> faults;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--content") {
      content = value;
    } else if (arg == "--init") {
      initFile = value;
    } else if (arg == "--ready") {
      ready = value;
    } else if (arg == "--port") {
      port = std::atoi(value.c_str());
    } else if (arg == "--fault") {
      FaultArg fault;
      if (!ParseFault(value, &fault)) return Usage();
      faults.push_back(std::move(fault));
    } else {
      return Usage();
    }
  }
  if (content.empty() || initFile.empty()) return Usage();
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
  for (FaultArg& fault : faults) {
    dev_server::ContentServer* endpoint = fault.endpoint == "init"       ? &server.init()
                                          : fault.endpoint == "content"  ? &server.content()
                                          : fault.endpoint == "content2" ? &server.content2()
                                          : fault.endpoint == "report"   ? &server.report()
                                                                         : nullptr;
    if (!endpoint) return Usage();
    endpoint->Fail(fault.path, std::move(fault.answer), fault.times);
  }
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
