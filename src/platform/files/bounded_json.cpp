/*
 * Parses JSON text into a rapidjson document within limits of size and depth, and writes a value
 * back as text, both without recursion. ParseJson checks the size first, then lets the document's
 * Populate call Generator, which runs the reader through Read; its events pass through DepthLimit
 * into the document. Generator keeps the parse result and the depth verdict, from which ParseJson
 * words the refusal. JsonText goes the other way, with a vector of open containers in place of the
 * call stack.
 */
#include "platform/files/bounded_json.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <vector>

namespace platform {
namespace {

using rapidjson::SizeType;

// Hands the reader's events to the document and stops the parse one level
// past `maxDepth`, before the document or the reader's own stack grow.
class DepthLimit {
 public:
  DepthLimit(rapidjson::Document& document, int maxDepth) : document_(document), maxDepth_(maxDepth) {}

  bool Null() { return document_.Null(); }
  bool Bool(bool b) { return document_.Bool(b); }
  bool Int(int i) { return document_.Int(i); }
  bool Uint(unsigned u) { return document_.Uint(u); }
  bool Int64(std::int64_t i) { return document_.Int64(i); }
  bool Uint64(std::uint64_t u) { return document_.Uint64(u); }
  bool Double(double d) { return document_.Double(d); }
  bool RawNumber(const char* str, SizeType length, bool copy) { return document_.RawNumber(str, length, copy); }
  bool String(const char* str, SizeType length, bool copy) { return document_.String(str, length, copy); }
  bool Key(const char* str, SizeType length, bool copy) { return document_.Key(str, length, copy); }
  bool StartObject() { return Enter() && document_.StartObject(); }
  bool EndObject(SizeType members) {
    --depth_;
    return document_.EndObject(members);
  }
  bool StartArray() { return Enter() && document_.StartArray(); }
  bool EndArray(SizeType elements) {
    --depth_;
    return document_.EndArray(elements);
  }

  bool tooDeep() const { return tooDeep_; }

 private:
  // Only containers count, scalars do not. With a limit of 2, "[[1]]" passes, while the third
  // bracket of "[[[" brings depth_ to 3 and returns false, which makes the reader stop. The reader
  // reports that as a plain termination error, so tooDeep_ is what tells it from bad syntax.
  bool Enter() {
    if (++depth_ <= maxDepth_) return true;
    tooDeep_ = true;
    return false;
  }

  rapidjson::Document& document_;
  int maxDepth_;
  int depth_ = 0;
  bool tooDeep_ = false;
};

// rapidjson takes its flags as template arguments, hence one instantiation for each combination of
// options in Generator. The memory stream is bounded by the length, so `text` needs no terminating
// zero, and the encoded stream skips a UTF-8 byte order mark.
template <unsigned kFlags>
rapidjson::ParseResult Read(std::string_view text, DepthLimit& handler) {
  rapidjson::MemoryStream bytes(text.data(), text.size());
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytes);
  rapidjson::Reader reader;
  return reader.Parse<kFlags | rapidjson::kParseIterativeFlag>(in, handler);
}

struct Generator {
  std::string_view text;
  int maxDepth;
  JsonParseOptions options;
  rapidjson::ParseResult result;
  bool tooDeep = false;

  // Populate moves the parsed value into the document only when this returns true; after false the
  // document keeps the value it had before.
  bool operator()(rapidjson::Document& document) {
    DepthLimit handler(document, maxDepth);
    if (options.allowNanAndInf && options.stopWhenDone) {
      result = Read<rapidjson::kParseNanAndInfFlag | rapidjson::kParseStopWhenDoneFlag>(text, handler);
    } else if (options.allowNanAndInf) {
      result = Read<rapidjson::kParseNanAndInfFlag>(text, handler);
    } else if (options.stopWhenDone) {
      result = Read<rapidjson::kParseStopWhenDoneFlag>(text, handler);
    } else {
      result = Read<rapidjson::kParseDefaultFlags>(text, handler);
    }
    tooDeep = handler.tooDeep();
    return !result.IsError();
  }
};

// Takes anything but objects and arrays, which JsonText handles itself. The integer tests go from
// narrow to wide: 5 stops at Int, 3000000000 at Uint, -5000000000 at Int64, and only numbers above
// the signed 64-bit range reach the last branch.
void WriteScalar(rapidjson::Writer<rapidjson::StringBuffer>& writer, const rapidjson::Value& value) {
  if (value.IsNull()) {
    writer.Null();
  } else if (value.IsBool()) {
    writer.Bool(value.GetBool());
  } else if (value.IsString()) {
    writer.String(value.GetString(), value.GetStringLength());
  } else if (value.IsDouble()) {
    writer.Double(value.GetDouble());
  } else if (value.IsInt()) {
    writer.Int(value.GetInt());
  } else if (value.IsUint()) {
    writer.Uint(value.GetUint());
  } else if (value.IsInt64()) {
    writer.Int64(value.GetInt64());
  } else {
    writer.Uint64(value.GetUint64());
  }
}

}  // namespace

std::optional<std::string> ParseJson(std::string_view text, DocumentKind kind, rapidjson::Document* document,
                                     JsonParseOptions options) {
  // Resets the document to null before any check, so that no refusal leaves an older value behind.
  // The old contents are freed here, so `text` must not point into them.
  rapidjson::Document().Swap(*document);
  const DocumentLimits limits = DocumentLimits::Current();
  // A text of exactly the limit is still accepted.
  if (text.size() > limits.MaxBytes(kind)) {
    return std::to_string(text.size()) + " bytes, longer than the limit of " + std::to_string(limits.MaxBytes(kind)) +
           " bytes (" + DocumentKindName(kind) + ")";
  }
  Generator generator{text, limits.maxDepth, options, {}, false};
  document->Populate(generator);
  // Asked before IsError, which is also true when the depth limit stopped the parse.
  if (generator.tooDeep) {
    return "nested deeper than " + std::to_string(limits.maxDepth) + " levels at offset " +
           std::to_string(generator.result.Offset());
  }
  if (generator.result.IsError()) {
    return "offset " + std::to_string(generator.result.Offset()) + ": " +
           rapidjson::GetParseError_En(generator.result.Code());
  }
  return std::nullopt;
}

std::string JsonText(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  // `next` is the index of the child to write next. It moves on before that child is written, so
  // the frame resumes at the right place once a nested container is closed.
  struct Frame {
    const rapidjson::Value* container;
    SizeType next;
  };
  std::vector<Frame> open;
  const rapidjson::Value* current = &value;
  // Each round writes `current`, if there is one, then takes the next child from the innermost
  // open container or closes it. For {"a":[1]}: open the object, write key "a", open the array,
  // write 1, close the array, close the object. A lone scalar opens nothing and ends the loop at
  // once.
  for (;;) {
    if (current) {
      if (current->IsObject()) {
        writer.StartObject();
        open.push_back({current, 0});
      } else if (current->IsArray()) {
        writer.StartArray();
        open.push_back({current, 0});
      } else {
        WriteScalar(writer, *current);
      }
      current = nullptr;
    }
    if (open.empty()) break;
    // The reference holds only for this round: the push_back of a later round may move the frames.
    Frame& top = open.back();
    if (top.container->IsObject()) {
      if (top.next == top.container->MemberCount()) {
        writer.EndObject(top.next);
        open.pop_back();
        continue;
      }
      const auto member = top.container->MemberBegin() + top.next++;
      writer.Key(member->name.GetString(), member->name.GetStringLength());
      current = &member->value;
    } else {
      if (top.next == top.container->Size()) {
        writer.EndArray(top.next);
        open.pop_back();
        continue;
      }
      current = &(*top.container)[top.next++];
    }
  }
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace platform
