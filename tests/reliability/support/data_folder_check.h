// What a data folder must hold whatever happened to the run that wrote it:
// no temporary file of an atomic write once the next start has swept, every
// version and manifest file readable, and every file the cache manifest
// records holding the bytes its fingerprint names.
//
// Thread-safety: stateless.
#pragma once

#include <string>
#include <vector>

namespace VardelEngine {
class ManifestMap;
}

namespace reliability_test {

// Temporary files of atomic writes below `folder`, as paths below it.
std::vector<std::string> AtomicTempFiles(const std::string& folder);

// The version and manifest files of `data` that exist but do not read: an
// empty version file, a manifest that does not parse.
std::vector<std::string> UnreadableStateFiles(const std::string& data);

// The records of `cached` whose file below `cacheFolder` is missing or whose
// MD5 is not the record's fingerprint.
std::vector<std::string> WrongCachedFiles(const VardelEngine::ManifestMap& cached, const std::string& cacheFolder);

}  // namespace reliability_test
