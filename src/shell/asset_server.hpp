// Answers a page request on the program's own URL scheme from the embedded
// front end: resolves the path against the asset table, picks the media type
// and adds the content-security header to every HTML page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/app_context.hpp"

namespace qp::shell {

struct ServedAsset {
  std::string path;  // the table entry that answered, e.g. "/index.html"
  std::vector<std::uint8_t> bytes;
  std::string media_type;
  std::vector<std::pair<std::string, std::string>> headers;
};

// `request_path` is the request's path, possibly with a query or fragment
// ("/index.html?window=welcome"). Tried in order: the path, the path with
// ".html", the path with "/index.html", and last "index.html" itself. Nothing
// only when the table has no page at all.
std::optional<ServedAsset> serve_asset(const config::AppContext& context,
                                       std::string_view request_path);

// The media type for a file path, by its extension (case-insensitive).
std::string_view media_type_for(std::string_view path);

// `policy` with `hashes` added to its script sources; the policy unchanged
// when there are none.
std::string policy_with_script_hashes(std::string_view policy,
                                      const std::vector<std::string>& hashes);

}  // namespace qp::shell
