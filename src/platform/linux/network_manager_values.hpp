// Values read from NetworkManager, taken only as the type its D-Bus interface
// gives them: a property, a dictionary entry or a reply of another type is a
// failure that names what was read, never a null pointer or a silent default.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "glib/owning_ptr.hpp"

namespace qp::platform::network_manager {

using Variant = glib::GPtr<GVariant>;

struct BusFailure {
  // "NetworkManager: <what the bus said>", or, when the call's limit passed,
  // "NetworkManager did not answer within 2 s".
  std::string message;
  bool unanswered = false;
  // NetworkManager answered with a value of another type than its interface's.
  bool malformed = false;
};

struct ObjectPath {
  std::string path;
};
struct ByteString {  // an "ay", such as a network name: bytes, maybe not UTF-8
  std::string bytes;
};
struct StateAndReason {  // a device's StateReason
  std::uint32_t state = 0;
  std::uint32_t reason = 0;
};
using ObjectPaths = std::vector<ObjectPath>;

// "NetworkManager: <what> is a uint32 (u), not an object path (o)".
BusFailure type_mismatch(GVariant* value, const GVariantType* expected, std::string_view what);

// `value` itself when it is of `type`, else the mismatch naming `what`.
std::expected<void, BusFailure> check_type(GVariant* value, const GVariantType* type,
                                           std::string_view what);

template <class T>
struct WireType;
template <>
struct WireType<bool> {
  static constexpr const char* type = "b";
  static bool from(GVariant* v) { return g_variant_get_boolean(v) != FALSE; }
};
template <>
struct WireType<std::uint8_t> {
  static constexpr const char* type = "y";
  static std::uint8_t from(GVariant* v) { return g_variant_get_byte(v); }
};
template <>
struct WireType<std::uint32_t> {
  static constexpr const char* type = "u";
  static std::uint32_t from(GVariant* v) { return g_variant_get_uint32(v); }
};
template <>
struct WireType<std::int64_t> {
  static constexpr const char* type = "x";
  static std::int64_t from(GVariant* v) { return g_variant_get_int64(v); }
};
template <>
struct WireType<std::string> {
  static constexpr const char* type = "s";
  static std::string from(GVariant* v) { return g_variant_get_string(v, nullptr); }
};
template <>
struct WireType<ObjectPath> {
  static constexpr const char* type = "o";
  static ObjectPath from(GVariant* v) { return {g_variant_get_string(v, nullptr)}; }
};
template <>
struct WireType<ByteString> {
  static constexpr const char* type = "ay";
  static ByteString from(GVariant* v) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_variant_get_fixed_array(v, &size, 1));
    return {std::string(data, size)};
  }
};
template <>
struct WireType<StateAndReason> {
  static constexpr const char* type = "(uu)";
  static StateAndReason from(GVariant* v) {
    StateAndReason out;
    g_variant_get(v, "(uu)", &out.state, &out.reason);
    return out;
  }
};
template <>
struct WireType<ObjectPaths> {
  static constexpr const char* type = "ao";
  static ObjectPaths from(GVariant* v) {
    ObjectPaths paths;
    GVariantIter iter;
    g_variant_iter_init(&iter, v);
    const gchar* path = nullptr;
    while (g_variant_iter_next(&iter, "&o", &path)) paths.push_back({path});
    return paths;
  }
};
template <>
struct WireType<Variant> {  // a dictionary of settings, a{sv}
  static constexpr const char* type = "a{sv}";
  static Variant from(GVariant* v) { return Variant(g_variant_ref(v)); }
};

// `value` read as T, or the mismatch naming `what`.
template <class T>
std::expected<T, BusFailure> read_as(GVariant* value, std::string_view what) {
  const GVariantType* type = G_VARIANT_TYPE(WireType<T>::type);
  if (auto checked = check_type(value, type, what); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return WireType<T>::from(value);
}

// The entry `key` of an a{sv} (or a{sa{sv}}) dictionary read as T; nothing
// when the dictionary has no such entry.
template <class T>
std::expected<std::optional<T>, BusFailure> lookup_as(GVariant* dictionary, const char* key) {
  const Variant value(g_variant_lookup_value(dictionary, key, nullptr));
  if (!value) return std::optional<T>();
  auto read = read_as<T>(value.get(), key);
  if (!read) return std::unexpected(std::move(read.error()));
  return std::optional<T>(std::move(*read));
}

// Like lookup_as, into `into`, which keeps its value when there is no entry.
template <class T>
std::expected<void, BusFailure> lookup_into(GVariant* dictionary, const char* key, T& into) {
  auto found = lookup_as<T>(dictionary, key);
  if (!found) return std::unexpected(std::move(found.error()));
  if (*found) into = std::move(**found);
  return {};
}

}  // namespace qp::platform::network_manager
