#include "shell/gtk/page_process_watch.hpp"

#include <cstdio>
#include <utility>

#include "shell/gtk/gobject_util.hpp"
#include "shell/gtk/log_line.hpp"

namespace qp::shell::gtk {

namespace {

// The termination reason WebKit gives, as the line that reports it says it.
std::string termination_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "its web process crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "its web process exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "its web process was ended by the program";
  }
  return "its web process ended (reason " + std::to_string(static_cast<int>(reason)) + ")";
}

bool is_blank(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri == nullptr || *uri == '\0';
}

}  // namespace

PageProcessWatch::PageProcessWatch(WebKitWebView* view, std::string label, std::string page)
    : view_(glib::GObjectPtr<WebKitWebView>::ref(view)),
      label_(std::move(label)),
      page_(std::move(page)) {
  connect(view, "web-process-terminated", &on_terminated, this);
  connect(view, "notify::uri", &on_uri_changed, this);
  connect(view, "destroy", &on_view_destroyed, this);
}

PageProcessWatch::~PageProcessWatch() { stop(); }

void PageProcessWatch::stop() {
  if (blank_check_ != 0) g_source_remove(std::exchange(blank_check_, 0));
  if (view_) {
    g_signal_handlers_disconnect_matched(view_.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                         this);
    view_.reset();
  }
}

void PageProcessWatch::recover(const std::string& what) {
  if (reloads_ >= kMaxReloads) {
    log_line("page of " + label_ + ": " + what + "; not loaded again after " +
             std::to_string(kMaxReloads) + " times");
    return;
  }
  ++reloads_;
  log_line("page of " + label_ + ": " + what + "; loading it again");
  // The page's own address, not a reload: a reload waits for the new web
  // process with no address, which a loaded machine keeps blank long enough
  // for the blank-page check to load the page a second time.
  webkit_web_view_load_uri(view_.get(), page_.c_str());
}

void PageProcessWatch::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     gpointer self) {
  static_cast<PageProcessWatch*>(self)->recover(termination_text(reason));
}

// WebKit ends a page's web process for some reasons without the signal above.
// One seen on a loaded machine, about once in thirty starts: during the first
// loads the network process refuses the web process's question whether
// cookies are enabled (WebKit asks it as a page's document starts), as coming
// from a site it has not yet been told the process may show, and has WebKit
// end the process, which takes all three pages at once ("requested by the
// network process", a reason the GTK port does not pass on). The page is
// looked at again a moment after its address became empty, and counts as lost
// only if it is still blank and idle.
void PageProcessWatch::on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer self) {
  auto* watch = static_cast<PageProcessWatch*>(self);
  if (!is_blank(view) || watch->blank_check_ != 0) return;
  watch->blank_check_ = g_timeout_add(kBlankPageCheckMs, &on_blank_check, watch);
}

gboolean PageProcessWatch::on_blank_check(gpointer self) {
  auto* watch = static_cast<PageProcessWatch*>(self);
  watch->blank_check_ = 0;
  WebKitWebView* view = watch->view_.get();
  if (is_blank(view) && !webkit_web_view_is_loading(view)) {
    watch->recover(
        "its address became empty and no load followed (its web process went away unannounced)");
  }
  return G_SOURCE_REMOVE;
}

void PageProcessWatch::on_view_destroyed(GtkWidget*, gpointer self) {
  static_cast<PageProcessWatch*>(self)->stop();
}

}  // namespace qp::shell::gtk
