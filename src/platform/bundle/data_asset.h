// A data asset of a content bundle: one record stored as JSON text, with the
// name of its record type. The engine's record serializer turns it into the
// record (see record_serializer.h); the bundle only checks that the text is a
// JSON document.
//
// Thread-safety: immutable after creation; readable from any thread.
#pragma once

#include <string>

#include "platform/object.h"

namespace platform {

class DataAsset : public Object {
 public:
  DataAsset(std::string name, std::string recordType, std::string json)
      : Object(std::move(name)), recordType_(std::move(recordType)), json_(std::move(json)) {}
  const std::string& recordType() const { return recordType_; }
  const std::string& json() const { return json_; }

 private:
  std::string recordType_;
  std::string json_;
};

}  // namespace platform
