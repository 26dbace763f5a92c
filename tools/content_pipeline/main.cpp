// content_pipeline: builds the content server tree and the package tree.
//
//   content_pipeline build --content DIR --version V --server-out DIR
//                          [--package-out DIR] [--package PREFIX]... [--on-demand PREFIX]...
//                          [--package-version V] [--demo] [--intranet]
//                          [--channel ID] [--init-url URL] [--report-url URL] [--signing-key PEM]
//                          [--rollback] [--background JPEG] [--previous TREE]...
//   content_pipeline keygen PEM        writes a module signing key, prints its public key
//   content_pipeline sign-list LIST VERSION PEM [--rollback]
//                                      writes LIST.sig for an update list edited by hand
//   content_pipeline sample DIR        writes the sample content folder
#include <iostream>
#include <string>
#include <vector>

#include "content_pipeline/content_pipeline.h"
#include "content_pipeline/module_signing.h"

namespace {

int Usage() {
  std::cerr << "usage: content_pipeline build --content DIR --version V --server-out DIR [--package-out DIR]\n"
               "         [--package PREFIX]... [--on-demand PREFIX]... [--package-version V]\n"
               "         [--demo] [--intranet] [--channel ID] [--init-url URL] [--report-url URL]\n"
               "         [--signing-key PEM] [--rollback] [--background JPEG] [--previous TREE]...\n"
               "       content_pipeline keygen PEM\n"
               "       content_pipeline sign-list LIST VERSION PEM [--rollback]\n"
               "       content_pipeline sample DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  if (args.size() == 2 && args[0] == "sample") {
    if (content_pipeline::WriteSampleContent(args[1], &error)) return 0;
    std::cerr << "content_pipeline: " << error << "\n";
    return 1;
  }
  if (args.size() == 2 && args[0] == "keygen") {
    std::string publicKey;
    if (content_pipeline::WriteSigningKey(args[1], &publicKey, &error)) {
      std::cout << publicKey << "\n";
      return 0;
    }
    std::cerr << "content_pipeline: " << error << "\n";
    return 1;
  }
  if ((args.size() == 4 || (args.size() == 5 && args[4] == "--rollback")) && args[0] == "sign-list") {
    if (content_pipeline::SignListFile(args[1], {args[2], args.size() == 5}, args[3], &error)) return 0;
    std::cerr << "content_pipeline: " << error << "\n";
    return 1;
  }
  if (args.empty() || args[0] != "build") return Usage();
  content_pipeline::Options options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--demo") {
      options.demo = true;
      continue;
    }
    if (flag == "--intranet") {
      options.intranet = true;
      continue;
    }
    if (flag == "--rollback") {
      options.rollback = true;
      continue;
    }
    if (i + 1 >= args.size()) return Usage();
    const std::string& value = args[++i];
    if (flag == "--content") {
      options.contentFolder = value;
    } else if (flag == "--version") {
      options.version = value;
    } else if (flag == "--server-out") {
      options.serverOut = value;
    } else if (flag == "--package-out") {
      options.packageOut = value;
    } else if (flag == "--package") {
      options.packagePrefixes.push_back(value);
    } else if (flag == "--on-demand") {
      options.onDemandPrefixes.push_back(value);
    } else if (flag == "--package-version") {
      options.packageVersion = value;
    } else if (flag == "--channel") {
      options.channelId = value;
    } else if (flag == "--init-url") {
      options.initUrl = value;
    } else if (flag == "--report-url") {
      options.reportUrl = value;
    } else if (flag == "--signing-key") {
      options.signingKey = value;
    } else if (flag == "--background") {
      options.background = value;
    } else if (flag == "--previous") {
      options.previousTrees.push_back(value);
    } else {
      return Usage();
    }
  }
  if (options.contentFolder.empty()) return Usage();
  if (!content_pipeline::Build(options, nullptr, &error)) {
    std::cerr << "content_pipeline: " << error << "\n";
    return 1;
  }
  return 0;
}
