/*
 * Creates the web context and settings for the shell's web views, and clears the backgrounds of a
 * window and its view so the desktop can show through.
 */
#include "shell/gtk/web_view_setup.hpp"

namespace qp::shell::gtk {

glib::GObjectPtr<WebKitWebContext> new_web_context(WebKitWebsiteDataManager* data) {
  // The constructor returns a new reference, which `adopt` takes over without adding another.
  auto context = glib::GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(data));
  // Pages come from memory; WebKit need not keep a page cache for them.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

glib::GObjectPtr<WebKitSettings> new_view_settings() {
  auto settings = glib::GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_media_stream(settings.get(), TRUE);
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  return settings;
}

// Both checks come before any change, so a false result leaves window and view as they were. Call
// it before the window is realized, since a GdkWindow's visual is fixed when it is created.
bool make_view_transparent(GtkWidget* window, WebKitWebView* view) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  if (!gdk_screen_is_composited(screen)) return false;
  GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
  if (visual == nullptr) return false;
  gtk_widget_set_visual(window, visual);
  // Stops GTK from painting the theme's background over the window, which would hide the
  // transparency.
  gtk_widget_set_app_paintable(window, TRUE);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  return true;
}

}  // namespace qp::shell::gtk
