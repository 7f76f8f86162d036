// The channel a window's page calls the shell's commands through: the script
// message handler that takes each call, refuses one from a page that is not
// the program's own or without this run's key, hands the rest on, and answers
// the page's promise from any thread.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/command_call.hpp"
#include "shell/gtk/main_queue.hpp"
#include "shell/gtk/shell_window.hpp"

namespace qp::shell::gtk {

// A call the channel accepted, with the resolver that settles its promise.
struct PageCall {
  std::string cmd;
  nlohmann::json args;
  Resolver resolver;
};

using PageCallSink = std::function<void(ShellWindow& window, PageCall call)>;

class PageChannel {
 public:
  // Main thread. Listens on `content` for the calls of `window`'s page and
  // logs the page's failed loads; both outlive the channel's signal use
  // (the channel lives as long as the application).
  PageChannel(ShellWindow& window, WebKitUserContentManager* content, std::string key,
              std::shared_ptr<MainQueue> queue, PageCallSink sink);
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;

 private:
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer channel);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer channel);
  void on_message(JSCValue* value, WebKitScriptMessageReply* reply);

  ShellWindow& window_;
  std::string key_;
  std::shared_ptr<MainQueue> queue_;
  PageCallSink sink_;
};

}  // namespace qp::shell::gtk
