// Asio included before any standard header, as some of the program's files do;
// its choices must not depend on that order.
#include <asio.hpp>

namespace qp::test {

bool asio_uses_aligned_alloc_when_included_first() {
#if defined(ASIO_HAS_STD_ALIGNED_ALLOC)
  return true;
#else
  return false;
#endif
}

}  // namespace qp::test
