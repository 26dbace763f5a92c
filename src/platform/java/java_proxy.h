// JavaProxy: a native object that stands for a Java interface. Passed as a
// call argument, it reaches Java as an object implementing that interface;
// Java calls its methods by name, on Java's own threads.
//
//   class Listener : public platform::JavaProxy {
//    public:
//     Listener() : JavaProxy("com.zad.android.DialogListener") {}
//     void Invoke(const std::string& method, const std::vector<platform::JavaValue>& args) override;
//   };
//
// Thread-safety: Invoke runs on any thread, concurrently with anything; an
// implementation touches only state that is safe there.
#pragma once

#include <string>
#include <vector>

#include "platform/java/java_value.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API JavaProxy {
 public:
  explicit JavaProxy(std::string interfaceName) : interfaceName_(std::move(interfaceName)) {}
  virtual ~JavaProxy() = default;
  JavaProxy(const JavaProxy&) = delete;
  JavaProxy& operator=(const JavaProxy&) = delete;

  // Dotted name of the Java interface.
  const std::string& interfaceName() const { return interfaceName_; }

  // One call from Java. Exceptions thrown here are logged by the back end and
  // go no further.
  virtual void Invoke(const std::string& method, const std::vector<JavaValue>& args) = 0;

  // Argument access for Invoke: the text at `index` ("" for null or missing),
  // the boolean at `index` (false for null or missing).
  static std::string StringArg(const std::vector<JavaValue>& args, std::size_t index);
  static bool BoolArg(const std::vector<JavaValue>& args, std::size_t index);

 private:
  std::string interfaceName_;
};

}  // namespace platform
