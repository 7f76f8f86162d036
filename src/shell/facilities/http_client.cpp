/*
 * Runs a request as a loop of hops, each with a fresh curl handle. perform_request checks the
 * request and its URL, lets the curl callbacks fill the hop's response through an Exchange, then
 * either returns it or checks the redirect target and rewrites its own copy of the request for the
 * next hop. Cookies pass between hops and between calls through the cookie file alone, which is
 * read before a transfer and written after it. The cancel flag belongs to the caller and must
 * outlive the call.
 */
#include "shell/facilities/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "project_version.hpp"
#include "shell/facilities/atomic_file.hpp"
#include "shell/owning_c_ptr.hpp"
#include "shell/regular_file.hpp"
#include "shell/url_scope.hpp"

namespace qp::shell::facilities {

namespace {

// The cast to unsigned char matters: tolower is undefined for negative values other than EOF, and
// a plain char above 0x7F can be one.
std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return out;
}

// Empty text needs its own test, because all_of holds for an empty range. Spaces, colons and line
// ends fail, so a name that passes cannot start a second header line.
bool is_token(std::string_view text) {
  static constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           kSpecials.find(c) != std::string_view::npos;
  });
}

// Handed to the callbacks as their user pointer. It owns nothing: both pointers must be set before
// the transfer starts, since the callbacks use them without a null test. too_large lets
// perform_request tell the size limit from other write errors.
struct Exchange {
  const std::atomic<bool>* cancelled = nullptr;
  HttpResponse* response = nullptr;
  bool too_large = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  // Tested before appending, so the body stays within the limit: 16,777,216 bytes pass, one more
  // does not. curl has already unpacked compressed data here, so unpacked bytes count. Returning 0
  // for a block with data makes curl end the transfer with a write error.
  if (exchange->response->body.size() + bytes > kMaxResponseBody) {
    exchange->too_large = true;
    return 0;
  }
  exchange->response->body.append(data, bytes);
  return bytes;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  std::string_view line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response (after 1xx or a redirect): start its headers afresh.
    exchange->response->headers.clear();
    // The text after the second space is the reason: in "HTTP/1.1 404 Not Found" the spaces are at
    // 8 and 12, which leaves "Not Found". A status line without a reason, as in HTTP/2, gives an
    // empty text.
    const auto first = line.find(' ');
    const auto second = first == line.npos ? line.npos : line.find(' ', first + 1);
    exchange->response->status_text =
        second == line.npos ? std::string() : std::string(line.substr(second + 1));
    return bytes;
  }
  const auto colon = line.find(':');
  // The blank line that ends the headers comes through here too and is skipped. The full byte
  // count is still returned, as anything less would abort the transfer.
  if (colon == line.npos) return bytes;
  auto value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  // A repeated header such as set-cookie keeps one entry per line, in the order received.
  exchange->response->headers.emplace_back(lowered(line.substr(0, colon)), std::string(value));
  return bytes;
}

// A result other than 0 makes curl stop with CURLE_ABORTED_BY_CALLBACK. The flag is atomic because
// another thread may set it while the transfer runs.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* exchange = static_cast<Exchange*>(user);
  return exchange->cancelled->load() ? 1 : 0;
}

void global_init() {
  // Requests can start on several threads at once, so the process-wide set-up of curl must run
  // once, before the first handle is made.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The cookies are read and written by this client, never by curl, which
// would open a named pipe put in the file's place and wait on it for good.
constexpr std::string_view kCookieFileHeader = "# Netscape HTTP Cookie File\n";

// Hands the cookies kept in `file` to the exchange and gives the file's text.
// A missing file, or one that is unreadable or not a regular file, keeps no
// cookies (and is replaced by the next save).
std::string load_cookies(CURL* easy, const std::filesystem::path& file) {
  // Needed even when the file holds nothing: without the engine curl would ignore Set-Cookie, and
  // save_cookies would find no cookies to write.
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the cookie engine, reading no file
  auto text = read_regular_file(file);
  if (!text) return {};
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Cookie lines have tab-separated fields; this also keeps curl's own
    // commands ("ALL", "FLUSH", ...) out of what a file can ask for.
    if (line.find('\t') != std::string::npos) {
      curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
    }
  }
  // The text goes back unaltered, so that save_cookies can compare it with what it would write.
  return std::move(*text);
}

// Writes the exchange's cookies to `file` when they differ from `before`.
void save_cookies(CURL* easy, const std::filesystem::path& file, const std::string& before) {
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return;
  CPtr<curl_slist, curl_slist_free_all> owned(list);
  std::string text(kCookieFileHeader);
  for (const curl_slist* item = list; item != nullptr; item = item->next) {
    text += item->data;
    text += '\n';
  }
  // With no cookies now and no text before, no file is made. When the last cookie of an existing
  // file has gone, the header line alone replaces the old text.
  if (text == before || (list == nullptr && before.empty())) return;
  static_cast<void>(write_file_atomically(file, text));
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

std::expected<void, std::string> validate_request(const HttpRequest& request) {
  if (!is_token(request.method)) return std::unexpected("invalid method: " + request.method);
  const auto method = lowered(request.method);
  if (method == "connect" || method == "trace" || method == "track") {
    return std::unexpected("method not allowed: " + request.method);
  }
  for (const auto& [name, value] : request.headers) {
    if (!is_token(name)) return std::unexpected("invalid header name: " + name);
    // The length 3 is given because the literal holds a NUL, where a plain string would end. A
    // line end in a value would let it add header lines of its own.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return std::unexpected("invalid value of the header " + name);
    }
    const auto lower = lowered(name);
    if (lower == "host" || lower == "content-length" || lower == "transfer-encoding" ||
        lower == "connection") {
      return std::unexpected("the header " + name + " is set by the client itself");
    }
  }
  return {};
}

std::expected<HttpResponse, std::string> perform_request(HttpRequest request,
                                                         const config::UrlScope& scope,
                                                         const std::filesystem::path& cookie_file,
                                                         const std::atomic<bool>& cancelled) {
  global_init();
  if (auto valid = validate_request(request); !valid) return std::unexpected(valid.error());
  auto checked = check_url_scope(scope, request.url);
  if (!checked) return std::unexpected(checked.error());
  // The fragment is for the page only and is not sent, so it is dropped here and from each
  // redirect target.
  request.url = checked->serialize_without_fragment();
  if (!cookie_file.empty()) static_cast<void>(make_folders(cookie_file.parent_path()));

  for (unsigned hop = 0;; ++hop) {
    CPtr<CURL, curl_easy_cleanup> easy(curl_easy_init());
    if (!easy) return std::unexpected(std::string("the HTTP client cannot start"));
    CURL* e = easy.get();
    HttpResponse response;
    Exchange exchange{&cancelled, &response, false};

    CPtr<curl_slist, curl_slist_free_all> headers;
    for (const auto& [name, value] : request.headers) {
      // "Name;" is curl's way of sending a header with an empty value.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }
    // For larger bodies curl adds "Expect: 100-continue" and waits for the server's go-ahead. A
    // bare "Expect:" removes that header, unless the page set its own.
    if (request.body && std::ranges::none_of(request.headers, [](const auto& header) {
          return lowered(header.first) == "expect";
        })) {
      headers.reset(curl_slist_append(headers.release(), "Expect:"));
    }

    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by the loop below, because curl would go to the target without asking
    // the scope.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which does not work well with transfers on
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    const std::string user_agent = "Quibblepad/" + std::string(config::kVersionText);
    curl_easy_setopt(e, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connect_timeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &exchange);
    // curl calls the progress function only with this set to 0; without it a running transfer
    // could not be cancelled.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
#ifdef QP_TEST_CA_FROM_ENV
    // The loopback test server's own certificate authority (test builds only).
    if (const char* bundle = std::getenv("QP_TEST_CA_BUNDLE"); bundle && *bundle) {
      curl_easy_setopt(e, CURLOPT_CAINFO, bundle);
    }
#endif
    std::string cookies_before;
    if (!cookie_file.empty()) cookies_before = load_cookies(e, cookie_file);
    if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

    const std::string method = request.method;
    if (method == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (request.body) {
      // The explicit size lets the body hold NUL bytes. curl keeps only a pointer to the data, so
      // request.body must stay unchanged until the transfer ends. POSTFIELDS implies POST, hence
      // the custom name for other methods.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body->size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body->data());
      if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    if (cancelled.load()) return std::unexpected(std::string("request cancelled"));
    const CURLcode code = curl_easy_perform(e);
    // Saved before the result is looked at, so cookies from a failed transfer or a redirect are
    // kept, and the next hop can load them.
    if (!cookie_file.empty()) save_cookies(e, cookie_file, cookies_before);
    if (code == CURLE_ABORTED_BY_CALLBACK && cancelled.load()) {
      return std::unexpected(std::string("request cancelled"));
    }
    if (exchange.too_large) return std::unexpected(std::string("response body too large"));
    if (code != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(code)));

    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status);
    response.url = request.url;
    char* location = nullptr;
    curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location);
    // With max_redirections at 0 the redirect itself is the answer, not an error.
    if (!is_redirect(response.status) || location == nullptr || request.max_redirections == 0) {
      return response;
    }

    // With a limit of 1, a redirect at hop 0 is followed, and another at hop 1 is an error: at
    // most two transfers.
    if (hop >= request.max_redirections) return std::unexpected(std::string("too many redirects"));
    auto next = check_url_scope(scope, location);
    if (!next) return std::unexpected("redirect refused: " + next.error());
    request.url = next->serialize_without_fragment();
    // A POST answered with 302 goes on as a GET without body, and the headers that described the
    // body go with it. A PUT answered with 302, or any method with 307 or 308, is repeated with
    // its body.
    if (response.status == 303 ||
        ((response.status == 301 || response.status == 302) && request.method == "POST")) {
      if (request.method != "HEAD") request.method = "GET";
      request.body.reset();
      std::erase_if(request.headers, [](const auto& header) {
        const auto lower = lowered(header.first);
        return lower == "content-type" || lower == "content-encoding" ||
               lower == "content-language" || lower == "content-location";
      });
    }
  }
}

}  // namespace qp::shell::facilities
