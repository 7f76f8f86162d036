#include "shell/gtk/web_view_setup.hpp"

namespace qp::shell::gtk {

WebKitWebContext* new_web_context(WebKitWebsiteDataManager* data) {
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // Pages come from memory; WebKit need not keep a page cache for them.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

WebKitSettings* new_view_settings() {
  WebKitSettings* settings = webkit_settings_new();
  g_object_ref_sink(settings);
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  return settings;
}

bool make_view_transparent(GtkWidget* window, WebKitWebView* view) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  if (!gdk_screen_is_composited(screen)) return false;
  GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
  if (visual == nullptr) return false;
  gtk_widget_set_visual(window, visual);
  gtk_widget_set_app_paintable(window, TRUE);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  return true;
}

}  // namespace qp::shell::gtk
