// What the pipeline's command line does with built trees: read a server
// tree's update list, compare two trees, check a tree's files against their
// records, start a server tree afresh, and the init reply for a version.
//
//   std::vector<content_pipeline::TreeRecord> old, now;
//   content_pipeline::ReadTree("out/v1", &old, &error);
//   content_pipeline::ReadTree("out/v2", &now, &error);
//   auto diff = content_pipeline::DiffTrees(old, now);   // diff.downloadBytes
//
// A tree is a server tree's folder: its "unpackServer.json", or that of its
// "and/" folder (an intranet build).
//
// Thread-safety: stateless.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content_pipeline {

struct TreeRecord {
  std::string path;  // p
  std::string md5;   // m
  std::int64_t size = 0;
};

// The records of `tree`'s update list, in their order; false with `error`.
bool ReadTree(const std::string& tree, std::vector<TreeRecord>* records, std::string* error);

struct TreeDiff {
  std::vector<TreeRecord> added, removed, changed;  // changed: the new record
  std::int64_t downloadBytes = 0;                   // added and changed, as the new tree stores them
};
TreeDiff DiffTrees(const std::vector<TreeRecord>& before, const std::vector<TreeRecord>& after);

// Every record's file exists with its size and MD5, and every bundle opens
// (descrambled as the loader does); one line per problem in `problems`.
// False with `error` only when the list itself cannot be read.
bool VerifyTree(const std::string& tree, std::vector<std::string>* problems, std::string* error);

// Makes `folder` ready for a new build: absent or empty, or a previous server
// tree (its records go to `previous`), which is removed. Anything else is
// refused, so a mistyped folder is never wiped.
bool PrepareServerOut(const std::string& folder, std::vector<TreeRecord>* previous, std::string* error);

// A version the cache-folder rule can read: 14 or 15 characters of dotted
// numbers, characters 12-13 (from 0) digits ("1.0.0.20261201").
bool IsContentVersion(const std::string& version);

// A file that decodes as an image.
bool IsReadableImage(const std::string& path, std::string* error);

// The init reply the development server answers for `version` (its
// "${CONTENT_URL}" fields filled in by the server).
std::string InitReplyText(const std::string& version);

}  // namespace content_pipeline
