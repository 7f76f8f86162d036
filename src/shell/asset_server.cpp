/*
 * Finds the bundled asset for a request path and gives it a media type and, for HTML, a
 * Content-Security-Policy header. serve_asset normalises the path, tries several keys in turn and
 * takes the first that the asset table has. For a page it adds the script hashes stored under that
 * same key to the configured policy, so that the page's hashed scripts may run under it.
 */
#include "shell/asset_server.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace qp::shell {

namespace {

struct MediaType {
  std::string_view extension;
  std::string_view type;
};

// Scripts must be text/javascript: WebKit refuses module scripts of other types.
constexpr std::array<MediaType, 22> kMediaTypes{{
    {"js", "text/javascript"},    {"mjs", "text/javascript"},   {"css", "text/css"},
    {"html", "text/html"},        {"htm", "text/html"},         {"png", "image/png"},
    {"svg", "image/svg+xml"},     {"json", "application/json"}, {"map", "application/json"},
    {"woff2", "font/woff2"},      {"woff", "font/woff"},        {"ttf", "font/ttf"},
    {"otf", "font/otf"},          {"ico", "image/x-icon"},      {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},       {"gif", "image/gif"},         {"webp", "image/webp"},
    {"wasm", "application/wasm"}, {"txt", "text/plain"},        {"wav", "audio/wav"},
    {"mp3", "audio/mpeg"},
}};

constexpr std::string_view kFallbackType = "application/octet-stream";

std::string lower(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF,
  // which a plain char above 0x7F could give.
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> split_directives(std::string_view policy) {
  std::vector<std::string_view> out;
  // Each round cuts off the text up to the next semicolon; blank pieces, as after a trailing
  // semicolon, are dropped. The views point into policy and live no longer than its text.
  while (!policy.empty()) {
    const auto end = policy.find(';');
    const auto directive = trim(policy.substr(0, end));
    if (!directive.empty()) out.push_back(directive);
    if (end == std::string_view::npos) break;
    policy.remove_prefix(end + 1);
  }
  return out;
}

std::string_view directive_name(std::string_view directive) {
  return directive.substr(0, directive.find_first_of(" \t"));
}

bool is_html(std::string_view media_type) { return media_type == "text/html"; }

// The request path as a table key: without query or fragment, with one
// leading "/", and "/index.html" for the root.
std::string table_key(std::string_view request_path) {
  // The query goes first, so that a slash or dot inside it cannot affect the key: "//a.js?v=1"
  // becomes "/a.js", and "/?x" becomes "/index.html".
  request_path = request_path.substr(0, request_path.find_first_of("?#"));
  while (!request_path.empty() && request_path.front() == '/') request_path.remove_prefix(1);
  if (request_path.empty()) return "/index.html";
  return "/" + std::string(request_path);
}

}  // namespace

std::string_view media_type_for(std::string_view path) {
  // Only the last path segment is searched for a dot, so "/v1.2/readme" gets the fallback type and
  // not one for "2/readme".
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return kFallbackType;
  const std::string extension = lower(name.substr(dot + 1));
  for (const auto& entry : kMediaTypes) {
    if (entry.extension == extension) return entry.type;
  }
  return kFallbackType;
}

std::string policy_with_script_hashes(std::string_view policy,
                                      const std::vector<std::string>& hashes) {
  if (hashes.empty()) return std::string(policy);
  const auto directives = split_directives(policy);
  std::string extra;
  // Each hash brings its own leading space, so the list can be appended straight to a directive.
  for (const auto& hash : hashes) extra += " " + hash;

  const auto has = [&](std::string_view name) {
    return std::ranges::any_of(directives,
                               [&](std::string_view d) { return directive_name(d) == name; });
  };
  const bool has_script_src = has("script-src");
  // Without script-src or default-src scripts are not restricted at all, and
  // a hash list would only restrict them.
  if (!has_script_src && !has("default-src")) return std::string(policy);

  std::string out;
  const auto append = [&](std::string_view directive) {
    if (!out.empty()) out += "; ";
    out += directive;
  };
  for (const auto directive : directives) {
    if (directive_name(directive) == "script-src") {
      append(std::string(directive) + extra);
    } else {
      append(directive);
    }
  }
  // A script-src directive replaces default-src for scripts, so the new one must repeat the
  // default sources. With hash H, "default-src 'self'" becomes "default-src 'self'; script-src
  // 'self' H".
  if (!has_script_src) {
    for (const auto directive : directives) {
      if (directive_name(directive) != "default-src") continue;
      const auto sources = trim(directive.substr(directive_name(directive).size()));
      append("script-src" + (sources.empty() ? std::string() : " " + std::string(sources)) + extra);
      // Browsers ignore repeats of a directive, so only the first default-src counts.
      break;
    }
  }
  return out;
}

std::optional<ServedAsset> serve_asset(const config::AppContext& context,
                                       std::string_view request_path) {
  const std::string key = table_key(request_path);
  // The order sets the priority: "/about" tries "/about", "/about.html", "/about/index.html" and
  // last "/index.html". An unknown path therefore gets the start page, and nothing is returned
  // only when that is absent too.
  const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html",
                                              "/index.html"};
  for (const auto& candidate : candidates) {
    auto bytes = context.assets.get(candidate);
    if (!bytes) continue;
    // The type comes from the key that matched, not from the request: "/about" found as
    // "/about.html" is text/html and so gets the policy header.
    ServedAsset served{candidate, std::move(*bytes), std::string(media_type_for(candidate)), {}};
    if (is_html(served.media_type)) {
      served.headers.emplace_back("Content-Security-Policy",
                                  policy_with_script_hashes(context.content_security_policy,
                                                            context.assets.page_hashes(candidate)));
    }
    return served;
  }
  return std::nullopt;
}

}  // namespace qp::shell
