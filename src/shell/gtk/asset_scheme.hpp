// The program's own URI scheme in the web engine: pages and their assets are
// served from the embedded asset table, with their media types and the
// content-security header, to the program's own pages only.
#pragma once

#include <webkit2/webkit2.h>

#include "config/app_context.hpp"

namespace qp::shell::gtk {

// Registers the scheme on `web_context` as secure and CORS-enabled. `context`
// holds the asset table and must outlive the web context.
void register_asset_scheme(WebKitWebContext* web_context, const config::AppContext& context);

}  // namespace qp::shell::gtk
