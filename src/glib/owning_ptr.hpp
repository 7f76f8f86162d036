// Owning pointers for GObject and GLib memory, so a reference or a block is
// given back on every path out of a scope, early returns included.
//
//   GObjectPtr<T>  one reference to a GObject: adopt() takes a reference the
//                  caller holds (a floating one is sunk), ref() adds one to a
//                  borrowed object; copies add a reference, moves do not.
//   GPtr<T>        std::unique_ptr with the free function of T from the table
//                  below (g_free for gchar, g_error_free, g_variant_unref...).
//   out(ptr)       a GError** (or other T**) out-parameter that fills a GPtr.
//   AttachedSource a source that is destroyed, then given back, when dropped.
//
// release() hands the reference or block to a call that takes it (transfer
// full), and is the only way one leaves without being given back.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <cstddef>
#include <memory>
#include <utility>

namespace qp::glib {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() noexcept = default;
  GObjectPtr(std::nullptr_t) noexcept {}

  [[nodiscard]] static GObjectPtr adopt(T* object) noexcept {
    if (object != nullptr && g_object_is_floating(object)) g_object_ref_sink(object);
    return GObjectPtr(object);
  }
  [[nodiscard]] static GObjectPtr ref(T* object) noexcept {
    if (object != nullptr) g_object_ref_sink(object);
    return GObjectPtr(object);
  }

  GObjectPtr(const GObjectPtr& other) noexcept : object_(other.object_) {
    if (object_ != nullptr) g_object_ref(object_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() { reset(); }

  void reset() noexcept {
    if (T* object = std::exchange(object_, nullptr)) g_object_unref(object);
  }
  [[nodiscard]] T* release() noexcept { return std::exchange(object_, nullptr); }

  T* get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  explicit GObjectPtr(T* object) noexcept : object_(object) {}

  T* object_ = nullptr;
};

// The deleter of GPtr<T>: specialised once per type, here for GLib's own and
// beside their headers for the boxed types of other libraries.
template <class T>
struct Free;

template <auto free_function>
struct FreeWith {
  template <class T>
  void operator()(T* pointer) const noexcept {
    free_function(pointer);
  }
};

template <class T>
using GPtr = std::unique_ptr<T, Free<T>>;

template <>
struct Free<gchar> : FreeWith<&g_free> {};
template <>
struct Free<GError> : FreeWith<&g_error_free> {};
template <>
struct Free<GBytes> : FreeWith<&g_bytes_unref> {};
template <>
struct Free<GVariant> : FreeWith<&g_variant_unref> {};
template <>
struct Free<GSource> : FreeWith<&g_source_unref> {};
template <>
struct Free<GMainContext> : FreeWith<&g_main_context_unref> {};
template <>
struct Free<GMainLoop> : FreeWith<&g_main_loop_unref> {};

// GLib's out-parameter of a new block (a GError** mostly), given to `owner`
// once the call's full expression ends: f(..., glib::out(error)). A call that
// gives nothing leaves the owner as it was, so that in
// `write(..., out(error)) && close(..., out(error))` the second's error stays.
template <class T>
class OutParam {
 public:
  explicit OutParam(GPtr<T>& owner) noexcept : owner_(owner) {}
  ~OutParam() {
    if (raw_ != nullptr) owner_.reset(raw_);
  }
  OutParam(const OutParam&) = delete;
  OutParam& operator=(const OutParam&) = delete;
  operator T**() noexcept { return &raw_; }

 private:
  GPtr<T>& owner_;
  T* raw_ = nullptr;
};

template <class T>
[[nodiscard]] OutParam<T> out(GPtr<T>& owner) noexcept {
  return OutParam<T>(owner);
}

// A source attached to a context: destroyed (it runs no more) and given back
// when dropped.
struct DestroySource {
  void operator()(GSource* source) const noexcept {
    g_source_destroy(source);
    g_source_unref(source);
  }
};
using AttachedSource = std::unique_ptr<GSource, DestroySource>;

// A variant that may be floating (as g_variant_new makes them), owned: a
// floating reference is sunk, a borrowed one gains a reference.
[[nodiscard]] inline GPtr<GVariant> sink_variant(GVariant* value) noexcept {
  return GPtr<GVariant>(value != nullptr ? g_variant_ref_sink(value) : nullptr);
}

}  // namespace qp::glib
