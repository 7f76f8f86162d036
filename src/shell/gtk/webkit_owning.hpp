// WebKit's and libsoup's boxed types that the shell owns, in the free table
// of glib::GPtr (their GObjects need nothing: glib::GObjectPtr owns them).
#pragma once

#include <webkit2/webkit2.h>

#include "glib/owning_ptr.hpp"

namespace qp::glib {

template <>
struct Free<WebKitScriptMessageReply> : FreeWith<&webkit_script_message_reply_unref> {};
template <>
struct Free<WebKitUserScript> : FreeWith<&webkit_user_script_unref> {};
template <>
struct Free<SoupMessageHeaders> : FreeWith<&soup_message_headers_unref> {};

}  // namespace qp::glib
