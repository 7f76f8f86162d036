/*
 * Takes a page's script messages, checks them and passes accepted calls to the sink. The view's
 * address is checked first, then that the message is a string, then its key and command; a failure
 * at any step is answered at once. An accepted call travels with a resolver that shares one
 * pending reply, which may be answered from any thread but is sent on the main one through the
 * queue. Failed page loads are only logged.
 */
#include "shell/gtk/page_channel.hpp"

#include <exception>

#include "glib/owning_ptr.hpp"
#include "shell/gtk/bridge_protocol.hpp"
#include "shell/gtk/gobject_util.hpp"
#include "shell/gtk/log_line.hpp"
#include "shell/gtk/webkit_owning.hpp"
#include "shell/invoke_router.hpp"

namespace qp::shell::gtk {

namespace {

using glib::GObjectPtr;
using glib::GPtr;

// The reply to one page call. Answered on the main thread; released there too.
// A reply unanswered when it is let go settles the page's promise with no value.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* jsc, std::shared_ptr<MainQueue> queue)
      : reply_(webkit_script_message_reply_ref(reply)),
        jsc_(GObjectPtr<JSCContext>::ref(jsc)),
        queue_(std::move(queue)) {}

  ~PendingReply() {
    // WebKit's objects belong to the main thread, so a last release elsewhere must not drop them
    // on the spot. The lambda carries raw pointers because std::function needs a copyable target;
    // the holders inside the task take them over and release them when it ends.
    if (queue_->on_main_thread()) return;  // the members let go here
    // The references go along to the main thread (and are dropped unrun,
    // leaked, only once the loop has ended).
    queue_->post([reply = reply_.release(), jsc = jsc_.release()] {
      const GPtr<WebKitScriptMessageReply> held_reply(reply);
      const auto held_jsc = GObjectPtr<JSCContext>::adopt(jsc);
    });
  }

  void send(const InvokeAnswer& answer) {
    // The first answer resets the reply, so a later one finds it empty and does nothing.
    if (!reply_) return;
    const std::string text = encode_reply(answer);
    // Passing the length keeps a zero byte in the answer from cutting the text short.
    const GPtr<GBytes> bytes(g_bytes_new(text.data(), text.size()));
    const auto value =
        GObjectPtr<JSCValue>::adopt(jsc_value_new_string_from_bytes(jsc_.get(), bytes.get()));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
    reply_.reset();
  }

 private:
  GPtr<WebKitScriptMessageReply> reply_;
  GObjectPtr<JSCContext> jsc_;
  std::shared_ptr<MainQueue> queue_;
};

void reply_now(WebKitScriptMessageReply* reply, JSCContext* jsc, const std::string& rejection) {
  // The rejection takes the same form as a command's: the text no becomes j"no", which the page
  // script reads as a rejection with a JSON string.
  const std::string text = encode_reply(InvokeAnswer{false, nlohmann::json(rejection).dump()});
  const auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(jsc, text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace

PageChannel::PageChannel(ShellWindow& window, WebKitUserContentManager* content, std::string key,
                         std::shared_ptr<MainQueue> queue, PageCallSink sink)
    : window_(window), key_(std::move(key)), queue_(std::move(queue)), sink_(std::move(sink)) {
  // The signal is connected before the handler is registered, so no message can arrive with nobody
  // listening. The detail after "::" limits it to this handler's name.
  connect(content,
          ("script-message-with-reply-received::" + std::string(kMessageHandlerName)).c_str(),
          &on_script_message, this);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, std::string(kMessageHandlerName).c_str(), nullptr);
  connect(window_.web_view(), "load-failed", &on_load_failed, this);
}

gboolean PageChannel::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                     gpointer data) {
  // A cancelled load, such as one replaced by another navigation, is no failure worth a line.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
  auto* channel = static_cast<PageChannel*>(data);
  log_line("page of " + channel->window_.label() + " failed to load (" +
           (uri != nullptr ? uri : "") + "): " + error->message);
  // FALSE leaves WebKit's own handling of the failure in place.
  return FALSE;
}

gboolean PageChannel::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer data) {
  // Exceptions stop here, as they must not pass through WebKit's C code that emits the signal.
  try {
    static_cast<PageChannel*>(data)->on_message(value, reply);
  } catch (const std::exception& error) {
    log_line(std::string("command call failed: ") + error.what());
  } catch (...) {
    log_line("command call failed");
  }
  return TRUE;
}

void PageChannel::on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  WebKitWebView* view = window_.web_view();
  if (value == nullptr) {
    webkit_script_message_reply_return_error_message(reply, "call refused: no message");
    return;
  }
  // Replies are made in the context WebKit delivered the message in: values
  // made in a context of the shell's own corrupted WebKit's strings after a
  // few thousand large answers.
  JSCContext* jsc = jsc_value_get_context(value);
  // The address comes from the view, not from the message, so a page cannot claim another origin
  // in what it posts.
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  if (uri == nullptr || !is_own_page_uri(uri)) {
    reply_now(reply, jsc, std::string(kForeignOriginText));
    return;
  }
  if (!jsc_value_is_string(value)) {
    reply_now(reply, jsc, "call refused: message is not a text");
    return;
  }
  const GPtr<gchar> text(jsc_value_to_string(value));
  auto parsed = parse_bridge_message(text != nullptr ? text.get() : "", key_);
  if (!parsed) {
    reply_now(reply, jsc, "call refused: " + parsed.error());
    return;
  }

  // Every copy of the resolver shares this reply. If all are dropped unanswered, its destructor
  // lets the reply go.
  auto pending = std::make_shared<PendingReply>(reply, jsc, queue_);
  // The resolver captures the queue and the reply but not the channel, so it can be called from
  // another thread without touching the channel's members.
  auto queue = queue_;
  Resolver resolver([pending, queue](InvokeAnswer answer) {
    if (queue->on_main_thread()) {
      pending->send(answer);
    } else {
      queue->post([pending, answer = std::move(answer)] { pending->send(answer); });
    }
  });
  sink_(window_, PageCall{std::move(parsed->cmd), std::move(parsed->args), std::move(resolver)});
}

}  // namespace qp::shell::gtk
