// Keeps a window's page through the loss of its web process. WebKit reports
// most losses ("web-process-terminated"); some it does not, and the page's
// address then falls back to none with no load following. Either way the
// page's own address is loaded again, under the recovery rule below.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "glib/owning_ptr.hpp"

namespace qp::shell::gtk {

class PageProcessWatch {
 public:
  // The recovery rule: a page that lost its web process is loaded again at
  // most this many times in a run; one that keeps losing it stays blank, and
  // a line says so.
  static constexpr int kMaxReloads = 3;
  // How long a page may stay blank and idle before it counts as lost: a
  // navigation that replaces another passes through an empty address too.
  static constexpr guint kBlankPageCheckMs = 1000;

  // Main thread. Watches `view` (the window `label`'s), whose page is loaded
  // from `page`, until the view is destroyed or the watch is.
  PageProcessWatch(WebKitWebView* view, std::string label, std::string page);
  ~PageProcessWatch();
  PageProcessWatch(const PageProcessWatch&) = delete;
  PageProcessWatch& operator=(const PageProcessWatch&) = delete;

 private:
  // Loads the page again after `what`, if the recovery rule allows it.
  void recover(const std::string& what);
  void stop();

  static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                            gpointer self);
  static void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer self);
  static gboolean on_blank_check(gpointer self);
  static void on_view_destroyed(GtkWidget*, gpointer self);

  glib::GObjectPtr<WebKitWebView> view_;
  std::string label_;
  std::string page_;
  int reloads_ = 0;
  guint blank_check_ = 0;  // the pending look at a blank page
};

}  // namespace qp::shell::gtk
