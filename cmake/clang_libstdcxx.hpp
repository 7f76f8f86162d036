// Forced into every translation unit when clang builds against GCC 12's
// standard library. That library offers <expected> only to compilers that
// announce the C++20 concepts revision 202002 (conditionally trivial special
// members). Clang 16 implements that revision but still announces 201907, so
// without this the header is empty and the project cannot be built.
#pragma once

#if defined(__clang__) && defined(__cpp_concepts) && __cpp_concepts < 202002L
#undef __cpp_concepts
#define __cpp_concepts 202002L
#endif

// Asio looks for the coroutine support of old clang releases
// (<experimental/coroutine>) and so turns co_await off; clang 16 has the
// standard <coroutine>, which Asio already uses with GCC.
#if defined(__clang__) && defined(__cpp_impl_coroutine) && !defined(ASIO_HAS_CO_AWAIT)
#define ASIO_HAS_CO_AWAIT 1
#endif
