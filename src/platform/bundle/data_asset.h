// A data asset of a content bundle: one record stored as JSON text, with the
// name of its record type. The engine's record serializer turns it into the
// record (see record_serializer.h); the bundle only checks that the text is a
// JSON document.
//
// Thread-safety: immutable after creation; readable from any thread.
#pragma once

#include <string>

#include "platform/files/record_serializer.h"
#include "platform/objects/object.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API DataAsset : public Object {
 public:
  DataAsset(std::string name, std::string recordType, std::string json)
      : Object(std::move(name)), recordType_(std::move(recordType)), json_(std::move(json)) {}
  const std::string& recordType() const { return recordType_; }
  const std::string& json() const { return json_; }

  // Overwrites the fields of `record` that the text holds; false (record
  // unchanged) when the text is not a JSON object.
  template <class T>
  bool Read(T& record) const {
    try {
      RecordSerializer::FromJsonOverwrite(json_, record);
      return true;
    } catch (const RecordSerializer::Error&) {
      return false;
    }
  }

 private:
  std::string recordType_;
  std::string json_;
};

}  // namespace platform
