// Foundation objects shared by the framework ports. Every object a port hands
// out is retained for its owner: the owning pointer releases it when dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace qp::platform {

template <class T>
using Retained = std::unique_ptr<T>;

// An NSString: its UTF-8 bytes (UTF8String) and their count
// (lengthOfBytesUsingEncoding: with UTF-8). A name that a system keeps as
// bytes (a Wi-Fi network's) comes as those bytes, which may not be UTF-8.
class StringObject {
 public:
  virtual ~StringObject() = default;
  virtual std::string_view utf8() const = 0;
};

// An NSError: localizedDescription (may be nothing) and code.
class ErrorObject {
 public:
  virtual ~ErrorObject() = default;
  virtual Retained<StringObject> localized_description() const = 0;
  virtual std::int64_t code() const = 0;
};

// An NSURL: its file-system path (may be nothing).
class UrlObject {
 public:
  virtual ~UrlObject() = default;
  virtual Retained<StringObject> path() const = 0;
};

}  // namespace qp::platform
