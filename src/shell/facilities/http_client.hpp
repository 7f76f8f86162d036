// One HTTP exchange on libcurl, limited to a URL scope: the request URL and
// every redirect target are checked against it before anything is sent there.
// Blocking: callers run it off the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/permissions.hpp"

namespace qp::shell::facilities {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // canonical, already inside the scope
  HeaderList headers;
  std::optional<std::string> body;
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::milliseconds total_timeout{120'000};
  unsigned max_redirections = 10;
};

struct HttpResponse {
  long status = 0;
  std::string status_text;
  std::string url;  // after redirects
  HeaderList headers;
  std::string body;
};

inline constexpr std::size_t kMaxResponseBody = 16 * 1024 * 1024;

// Checks a page's method and headers: the method is an HTTP token other than
// CONNECT, TRACE or TRACK; header names are tokens and values hold no CR, LF
// or NUL. Headers that the client sets itself (Host, Content-Length,
// Transfer-Encoding, Connection) are refused.
std::expected<void, std::string> validate_request(const HttpRequest& request);

std::expected<HttpResponse, std::string> perform_request(HttpRequest request,
                                                         const config::UrlScope& scope,
                                                         const std::filesystem::path& cookie_file,
                                                         const std::atomic<bool>& cancelled);

}  // namespace qp::shell::facilities
