// An owning pointer for an object of a C library (xcb, libpulse, libcurl),
// given back with that library's own function on every path out of a scope:
//
//   CPtr<pa_mainloop, pa_mainloop_free> loop(pa_mainloop_new());
//
// GObject and GLib memory have theirs in glib/owning_ptr.hpp.
#pragma once

#include <cstdlib>
#include <memory>

namespace qp {

template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* object) const noexcept {
    Free(object);
  }
};

template <class T, auto Free>
using CPtr = std::unique_ptr<T, FreeWith<Free>>;

// For blocks a C library hands over to be given back with free().
inline void free_block(void* block) noexcept { std::free(block); }

}  // namespace qp
