/*
 * Carries messages from the page to the shell's message handler and brings the answers back. The
 * page posts a string on the "ipc" channel; on_message keeps the reply object alive and gives the
 * handler a callback, which may be called at once or later from another thread.
 */
#include "shell/gtk/gtk_window.hpp"

namespace quarn::gtk {

namespace {

// Holds what a later answer needs; freed once the answer is given.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  // May run only once per message: it gives up both references taken in on_message, so neither
  // object may be touched afterwards.
  void answer(const std::string& envelope) {
    JSCValue* value = jsc_value_new_string(context, envelope.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  if (!shell->page_is_ours() || !jsc_value_is_string(value) || !shell->message_handler()) {
    webkit_script_message_reply_return_error_message(reply, "refused");
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  std::string message = text ? text : "";
  g_free(text);

  // WebKit lends both objects for the signal only, so each gets a reference of its own. Copies of
  // the callback share this one reply.
  auto pending = std::make_shared<PendingReply>(
      PendingReply{webkit_script_message_reply_ref(reply),
                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))});
  auto answer = [shell, pending](std::string envelope) {
    // Answers from workers (asynchronous commands) hop to the main thread.
    if (shell->on_main_thread())
      pending->answer(envelope);
    else
      shell->run_on_main([pending, envelope = std::move(envelope)] { pending->answer(envelope); });
  };
  shell->message_handler()(std::move(message), std::move(answer));
  return TRUE;
}

}  // namespace

void connect_bridge(GtkShell& shell, WebKitUserContentManager* content) {
  // The name must equal the part after "::" in the signal below, or on_message isn't called.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::ipc", G_CALLBACK(on_message),
                   &shell);
}

}  // namespace quarn::gtk
