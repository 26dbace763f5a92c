// The timed loop of the update benchmarks: each iteration a fresh player on
// a fresh data folder reads its local files (untimed), then runs the content
// update from the init query at `initUrl` to the boot's finish, which must
// have downloaded `files` files.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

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

}  // namespace bench
