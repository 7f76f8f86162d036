// Small C++ helpers over GObject's C casts and signal connection, so the
// shell's code needs no C-style casts.
#pragma once

#include <glib-object.h>

namespace qp::shell::gtk {

template <class To, class From>
To* as(From* object) {
  return reinterpret_cast<To*>(object);
}

template <class Fn>
gulong connect(gpointer instance, const char* signal, Fn* handler, gpointer data) {
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(handler), data,
                               nullptr, GConnectFlags{});
}

}  // namespace qp::shell::gtk
