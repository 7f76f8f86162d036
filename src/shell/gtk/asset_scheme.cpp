/*
 * Answers the web engine's requests for the program's own scheme. Registration hands WebKit a
 * callback with the application context as its data; each request then has its address checked,
 * its asset looked up and its bytes wrapped in a stream for the response. A refused address and an
 * asset that is not found get the same "not found" error, and an exception becomes a failed
 * request.
 */
#include "shell/gtk/asset_scheme.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "glib/owning_ptr.hpp"
#include "shell/asset_server.hpp"
#include "shell/gtk/bridge_protocol.hpp"
#include "shell/gtk/webkit_owning.hpp"

namespace qp::shell::gtk {

namespace {

using glib::GObjectPtr;
using glib::GPtr;

void finish_with_error(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
  const GPtr<GError> error(g_error_new_literal(G_IO_ERROR, code, message));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve_scheme_request(WebKitURISchemeRequest* request, const config::AppContext& context) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<ServedAsset> served;
  if (uri != nullptr && is_own_page_uri(uri)) served = serve_asset(context, path ? path : "");
  if (!served) return finish_with_error(request, G_IO_ERROR_NOT_FOUND, "not found");
  using Bytes = std::vector<std::uint8_t>;
  // The bytes move to a heap vector that the GBytes borrows without a copy. The unique_ptr owns it
  // until the GBytes exists, and from then on the free function deletes it once the last reference
  // goes, which may be after this function returns. Only the bytes are moved out of `served`; its
  // media type and headers are still read below.
  auto bytes = std::make_unique<Bytes>(std::move(served->bytes));
  const GPtr<GBytes> body(g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer owned) { delete static_cast<Bytes*>(owned); },
      bytes.get()));
  static_cast<void>(bytes.release());  // the block's free function has it now
  const auto length = static_cast<gint64>(g_bytes_get_size(body.get()));
  const auto stream =
      GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body.get()));

  const auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), served->media_type.c_str());
  GPtr<SoupMessageHeaders> headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  soup_message_headers_append(headers.get(), "Content-Type", served->media_type.c_str());
  for (const auto& [name, value] : served->headers) {
    soup_message_headers_append(headers.get(), name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());  // takes them
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer context) {
  try {
    serve_scheme_request(request, *static_cast<const config::AppContext*>(context));
  } catch (...) {
    // An exception must not unwind into WebKit's C code, and the request still needs an answer or
    // the page would wait for it.
    finish_with_error(request, G_IO_ERROR_FAILED, "serving failed");
  }
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web_context, const config::AppContext& context) {
  // The C calls need a terminated string, which a string_view does not promise.
  const std::string scheme(kSchemeName);
  // The callback only reads the context.
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), &on_scheme_request,
                                         const_cast<config::AppContext*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace qp::shell::gtk
