// The timed loops of the update benchmarks. RunUpdateFlow: each iteration a
// fresh player on a fresh data folder reads its local files (untimed), then
// runs the content update from the init query at `initUrl` to the boot's
// finish, which must have downloaded `files` files. RunCurlList: the
// baseline, the curl tool fetching `urls` in order over one connection and
// writing each to a file.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "update_flow_setup.h"

namespace bench {

inline void RunUpdateFlow(benchmark::State& state, const std::string& initUrl, int files) {
  // The data folders are all removed at the end: this VM's ext4 runs without
  // a journal, and there a new inode skips (by a linear scan) every inode
  // deleted in the last minutes, so emptying the last iteration's folder
  // would make each new file cost ~0.2 ms more.
  std::vector<std::unique_ptr<test_support::TempFolder>> folders;
  for (auto _ : state) {
    state.PauseTiming();
    const auto& data = *folders.emplace_back(std::make_unique<test_support::TempFolder>("vardel-update-data"));
    auto flow = std::make_unique<UpdateFlowSetup>(data.path(), initUrl);
    state.ResumeTiming();
    const bool finished = flow->Run(std::chrono::minutes(2));
    if (!finished || flow->http().curerntUpdateAssetsCount != files) state.SkipWithError("the update did not finish");
    state.PauseTiming();
    flow.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * files);
}

// `urls` goes to a curl config file in `folder`. Each iteration writes the
// files into a fresh folder, as the update writes them into its data
// folder: a baseline that threw the bytes away would charge the subject for
// the disk. The folders stay until the end, as the update's do.
inline void RunCurlList(benchmark::State& state, const std::string& folder, const std::vector<std::string>& urls) {
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string into = folder + "/curl-" + std::to_string(run++);
    std::string config = "create-dirs\n";
    for (std::size_t i = 0; i < urls.size(); ++i) {
      config += "url = \"" + urls[i] + "\"\noutput = \"" + into + "/f" + std::to_string(i) + ".bin\"\n";
    }
    const std::string list = into + ".txt";
    test_support::WriteFile(list, config);
    const std::string command = "curl -s -K " + list;
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(urls.size()));
}

}  // namespace bench
