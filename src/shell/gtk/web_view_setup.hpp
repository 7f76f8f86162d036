// How the shell sets up what its web views draw with: their web context, the
// settings all of its views share and the see-through background of a
// transparent window. The
// browser tests' WebKit browser calls these same functions, so the pages are
// tested as they are drawn for users.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "glib/owning_ptr.hpp"

namespace qp::shell::gtk {

// A new web context over `data` (the caller keeps its reference) with the
// cache model of every view's context.
glib::GObjectPtr<WebKitWebContext> new_web_context(WebKitWebsiteDataManager* data);

// A new settings object for every view.
glib::GObjectPtr<WebKitSettings> new_view_settings();

// Gives `window` an RGBA visual and `view` a clear background, so that only
// what the page paints shows. Needs a compositing desktop; returns whether the
// window became see-through.
bool make_view_transparent(GtkWidget* window, WebKitWebView* view);

}  // namespace qp::shell::gtk
