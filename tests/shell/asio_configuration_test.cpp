// Every file sees Asio configured alike: memory that Asio allocates in one file
// is freed in another, so both must choose the same allocator.
#include <gtest/gtest.h>

#include <asio.hpp>

namespace qp::test {

bool asio_uses_aligned_alloc_when_included_first();

namespace {

TEST(AsioConfiguration, TheAllocatorDoesNotDependOnTheOrderOfIncludes) {
#if defined(ASIO_HAS_STD_ALIGNED_ALLOC)
  constexpr bool here = true;
#else
  constexpr bool here = false;
#endif
  EXPECT_EQ(asio_uses_aligned_alloc_when_included_first(), here);
}

}  // namespace
}  // namespace qp::test
