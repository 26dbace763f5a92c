// content_pipeline: builds the content server tree and the package tree, and
// reads built trees.
//
//   content_pipeline build --content DIR --version V --server-out DIR [--package-out DIR] [--previous TREE]...
//   content_pipeline list TREE          the records of a server tree
//   content_pipeline diff OLD NEW       what a device on OLD downloads for NEW
//   content_pipeline verify TREE        every file against its record, bundles readable
//   content_pipeline keygen PEM         writes a module signing key, prints its public key
//   content_pipeline sign-list LIST VERSION PEM [--rollback]
//                                       writes LIST.sig for an update list edited by hand
//   content_pipeline sample DIR         writes the sample content folder
//
// `build` empties --server-out first (only when it holds an earlier server
// tree), writes the init reply for the version beside it and prints what it
// built and what changed since the tree it replaced.
#include <iostream>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "content_pipeline/content_pipeline.h"
#include "content_pipeline/content_tree.h"
#include "content_pipeline/module_signing.h"
#include "platform/files/atomic_file.h"

namespace {

using content_pipeline::TreeRecord;

// Gives exit status 1, for a command that ran and failed; a `build` call without its needed
// options exits with 2 instead.
int Failed(const std::string& error) {
  std::cerr << "content_pipeline: " << error << "\n";
  return 1;
}

// Shared by Build and Diff, so both report a comparison in the same form. Removed files are
// counted but add nothing to the bytes.
std::string DiffLine(const content_pipeline::TreeDiff& diff) {
  return std::to_string(diff.added.size()) + " added, " + std::to_string(diff.removed.size()) + " removed, " +
         std::to_string(diff.changed.size()) + " changed, " + std::to_string(diff.downloadBytes) + " bytes to download";
}

// The order matters: whatever can be checked without touching the output comes first, then the old
// tree is removed, the new one built, and the init reply written last, so a failed build writes no
// reply.
int Build(const content_pipeline::Options& options, const std::string& initOut) {
  std::string error;
  std::vector<TreeRecord> previous;
  // Checked before PrepareServerOut, so an unreadable image fails while the earlier tree is still
  // on disk.
  if (!options.background.empty() && !content_pipeline::IsReadableImage(options.background, &error)) {
    return Failed(error);
  }
  // After this the earlier tree is gone and only its records survive, in `previous`, for the
  // comparison at the end. A --previous tree must therefore be another folder than --server-out,
  // because its files would be removed before the build could read them.
  if (!content_pipeline::PrepareServerOut(options.serverOut, &previous, &error)) return Failed(error);
  std::vector<VardelEngine::UnpackAssetsData> records;
  if (!content_pipeline::Build(options, &records, &error)) return Failed(error);
  // The default lies inside the server tree, so the next build into that folder removes it with
  // the rest. It is not in `records`, so the printed file count and bytes leave it out.
  const std::string initPath = initOut.empty() ? options.serverOut + "/init.json" : initOut;
  if (!platform::AtomicWriteFile(initPath, content_pipeline::InitReplyText(options.version), &error)) {
    return Failed(error);
  }
  // DiffTrees takes TreeRecords, so the build's records are reduced to path, MD5 and size. The
  // braces below fill the fields by position and depend on TreeRecord's declaration order.
  std::vector<TreeRecord> built;
  std::int64_t bytes = 0;
  for (const auto& record : records) {
    built.push_back({record.p, record.m, record.s});
    bytes += record.s;
  }
  std::cout << "content_pipeline: version " << options.version << ": " << built.size() << " files, " << bytes
            << " bytes in " << options.serverOut << "; init reply " << initPath << "\n";
  // PrepareServerOut leaves `previous` empty for an absent or empty folder, so a first build
  // prints no comparison.
  if (previous.empty()) {
    std::cout << "content_pipeline: no previous tree there\n";
  } else {
    std::cout << "content_pipeline: since the previous tree: " << DiffLine(content_pipeline::DiffTrees(previous, built))
              << "\n";
  }
  return 0;
}

// Prints size, MD5 and path separated by tabs, in the order of the update list, then a total line
// without tabs.
int List(const std::string& tree) {
  std::vector<TreeRecord> records;
  std::string error;
  if (!content_pipeline::ReadTree(tree, &records, &error)) return Failed(error);
  std::int64_t bytes = 0;
  for (const TreeRecord& record : records) {
    std::cout << record.size << "\t" << record.md5 << "\t" << record.path << "\n";
    bytes += record.size;
  }
  std::cout << records.size() << " files, " << bytes << " bytes\n";
  return 0;
}

int Diff(const std::string& before, const std::string& after) {
  std::vector<TreeRecord> old, now;
  std::string error;
  // The second tree is read only if the first succeeded, so `error` describes the first one that
  // failed.
  if (!content_pipeline::ReadTree(before, &old, &error) || !content_pipeline::ReadTree(after, &now, &error)) {
    return Failed(error);
  }
  const content_pipeline::TreeDiff diff = content_pipeline::DiffTrees(old, now);
  // The first entry spells out std::pair to fix the element type for the two bare-braced ones. The
  // pairs hold pointers, so no record list is copied. A changed file shows its new size and a
  // removed one its old size: a file going from 10 to 12 bytes prints 12.
  for (const auto& [mark, list] : {std::pair{"+", &diff.added}, {"-", &diff.removed}, {"~", &diff.changed}}) {
    for (const TreeRecord& record : *list) std::cout << mark << " " << record.path << "\t" << record.size << "\n";
  }
  std::cout << DiffLine(diff) << "\n";
  return 0;
}

// VerifyTree returns true even when files are damaged, so the status depends on `problems` as
// well. Problems go to the error stream, and the success line appears only when there are none.
int Verify(const std::string& tree) {
  std::vector<std::string> problems;
  std::string error;
  if (!content_pipeline::VerifyTree(tree, &problems, &error)) return Failed(error);
  for (const std::string& problem : problems) std::cerr << "content_pipeline: " << problem << "\n";
  if (!problems.empty()) return 1;
  std::cout << "content_pipeline: " << tree << ": every file matches its record\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The commands below store pointers to these locals and the callbacks capture them by reference,
  // so they must live until program.Main returns. Several commands share one: `tree` is the first
  // argument of list, diff and verify and also the folder that sample writes.
  content_pipeline::Options options;
  std::string initOut, tree, other, pem, list, version;
  // Belongs to sign-list alone; the build command's flag of the same name sets options.rollback.
  bool rollback = false;
  // One wording for both the option's help and its error message.
  const std::string versionForm =
      "14 or 15 characters of dotted numbers whose characters 12-13 pick the cache "
      "folder, like 1.0.0.20261201";
  command_line::Command build("build", "builds the content server tree and the package tree");
  build.Text("content", "DIR", "the content folder (needed)", &options.contentFolder)
      .Custom("version", "V", "the content version: " + versionForm,
              [&](const std::string& value, std::string& error) {
                // The value is stored only after it passes, so options.version is either empty or
                // in a form the cache-folder rule can read.
                if (content_pipeline::IsContentVersion(value)) {
                  options.version = value;
                  return true;
                }
                error = "--version needs " + versionForm + ", not " + value;
                return false;
              })
      .Text("server-out", "DIR", "the server tree, written afresh (needed)", &options.serverOut)
      .Text("package-out", "DIR", "the package tree", &options.packageOut)
      .Text("init-out", "FILE", "the init reply (default SERVER-OUT/init.json)", &initOut)
      .Repeated("package", "PREFIX", "files shipped in the package", &options.packagePrefixes)
      .Repeated("on-demand", "PREFIX", "files fetched on first use", &options.onDemandPrefixes)
      .Repeated("previous", "TREE", "an earlier server tree: changed files get patches from it (up to 3)",
                &options.previousTrees)
      .Text("package-version", "V", "the package's version (default --version)", &options.packageVersion)
      .Flag("demo", "a demonstration build", &options.demo)
      .Flag("intranet", "content addresses below and/", &options.intranet)
      .Text("channel", "ID", "the channel (default as1)", &options.channelId)
      .Text("init-url", "URL", "the channel's init address", &options.initUrl)
      .Text("report-url", "URL", "the channel's report address", &options.reportUrl)
      .Text("signing-key", "PEM", "signs module images and the update list", &options.signingKey)
      .Flag("rollback", "the signed list may replace a newer version", &options.rollback)
      .Text("background", "IMAGE", "the loading screen's background (a JPEG)", &options.background);
  command_line::Command listCommand("list", "prints a server tree's records and their total");
  listCommand.Argument("TREE", "a server tree", &tree);
  command_line::Command diff("diff", "what a device on OLD downloads to reach NEW");
  diff.Argument("OLD", "a server tree", &tree).Argument("NEW", "a server tree", &other);
  command_line::Command verify("verify", "checks every file of a server tree against its record");
  verify.Argument("TREE", "a server tree", &tree);
  command_line::Command keygen("keygen", "writes a module signing key and prints its public key");
  keygen.Argument("PEM", "the key file written", &pem);
  // A signature covers the exact bytes of the list, so an edited list no longer matches its old
  // LIST.sig and has to be signed again.
  command_line::Command signList("sign-list", "writes LIST.sig for an update list edited by hand");
  signList.Argument("LIST", "the update list", &list)
      .Argument("VERSION", "its version", &version)
      .Argument("PEM", "the signing key", &pem)
      .Flag("rollback", "the list may replace a newer version", &rollback);
  command_line::Command sample("sample", "writes the sample content folder");
  sample.Argument("DIR", "the folder written", &tree);

  command_line::Program program("content_pipeline", "builds and reads content trees");
  program
      .Add(build,
           [&] {
             // These options are declared like the optional ones, so their absence is caught here,
             // before Build can remove anything. An empty value counts as missing.
             if (options.contentFolder.empty() || options.version.empty() || options.serverOut.empty()) {
               std::cerr << "content_pipeline: --content, --version and --server-out are needed\n"
                         << build.Usage("content_pipeline");
               return 2;
             }
             return Build(options, initOut);
           })
      .Add(listCommand, [&] { return List(tree); })
      .Add(diff, [&] { return Diff(tree, other); })
      .Add(verify, [&] { return Verify(tree); })
      .Add(keygen,
           [&] {
             // Only the public key goes to standard output, on a line of its own; the private key
             // is written to the PEM file and never printed.
             std::string publicKey, error;
             if (!content_pipeline::WriteSigningKey(pem, &publicKey, &error)) return Failed(error);
             std::cout << publicKey << "\n";
             return 0;
           })
      .Add(signList,
           [&] {
             std::string error;
             // The braces build the signed statement from the version and the rollback flag, in
             // that order.
             if (!content_pipeline::SignListFile(list, {version, rollback}, pem, &error)) return Failed(error);
             return 0;
           })
      .Add(sample, [&] {
        std::string error;
        if (!content_pipeline::WriteSampleContent(tree, &error)) return Failed(error);
        return 0;
      });
  // The callbacks' return values are the exit statuses: 0 for success, 1 for failure, 2 for
  // missing build options.
  return program.Main(argc, argv);
}
