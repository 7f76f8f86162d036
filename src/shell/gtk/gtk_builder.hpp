// The shell's builder on GTK 3 and WebKitGTK 4.1.
#pragma once

#include <memory>

#include "shell/builder.hpp"

namespace qp::shell::gtk {

std::unique_ptr<Builder> make_builder();

}  // namespace qp::shell::gtk
