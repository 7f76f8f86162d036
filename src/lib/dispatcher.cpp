#include "lib/dispatcher.hpp"

namespace qp {

// Being written: until the command table lands every name is refused.
bool handle_invoke(const platform::Ports& /*ports*/, shell::CommandCall& /*call*/) { return false; }

}  // namespace qp
