/*
 * Answers the web view's requests under the app and asset schemes. An app request is served at
 * once from the shell's assets, while an asset request is looked up in a GTask worker and answered
 * from the task's callback. Both paths end in finish, which turns a SchemeResponse into WebKit's
 * response with a body stream, either bytes in memory or a file read as WebKit pulls it. The
 * handlers hold the shell as a bare pointer, so it must outlive the context and any running
 * lookup.
 */
#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "shell/gtk/gtk_window.hpp"
#include "ui/web_assets.hpp"

namespace quarn::gtk {

namespace {

// A status without a case here, say 304, still goes out as 304 but with the text "Internal Server
// Error", so a new status needs its own case.
const char* reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    default:
      return "Internal Server Error";
  }
}

// A file's stretch as WebKit's input: it pulls the body slice by slice, and
// GIO runs each read on a worker thread, never on the main loop.
struct BodyStream {
  GInputStream parent;
  // Held by pointer because GObject hands out zeroed memory and runs no C++ constructor or
  // destructor: init creates the shared_ptr and finalize deletes it.
  std::shared_ptr<FileBody>* body;
};

struct BodyStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(BodyStream, body_stream, G_TYPE_INPUT_STREAM)

gssize body_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                        GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  auto& body = *reinterpret_cast<BodyStream*>(stream)->body;
  auto n = body->read(static_cast<char*>(buffer), count);
  if (!n) {
    // GLib copies the text, so the message need not outlive this call.
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, n.error().display().c_str());
    return -1;
  }
  // May be less than count; GIO takes 0 as the end of the body.
  return static_cast<gssize>(*n);
}

gboolean body_stream_close(GInputStream* stream, GCancellable*, GError**) {
  // Lets go of the file at close, leaving an empty shared_ptr for finalize to delete. GIO refuses
  // reads on a closed stream, so the read function doesn't meet the empty one.
  reinterpret_cast<BodyStream*>(stream)->body->reset();
  return TRUE;
}

void body_stream_finalize(GObject* object) {
  delete reinterpret_cast<BodyStream*>(object)->body;
  G_OBJECT_CLASS(body_stream_parent_class)->finalize(object);
}

void body_stream_class_init(BodyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = body_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = body_stream_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = body_stream_close;
}

void body_stream_init(BodyStream* self) {
  self->body = new std::shared_ptr<FileBody>();
}

GInputStream* body_stream_new(std::shared_ptr<FileBody> body) {
  auto* self = static_cast<BodyStream*>(g_object_new(body_stream_get_type(), nullptr));
  *self->body = std::move(body);
  return G_INPUT_STREAM(self);
}

GInputStream* stream_of(SchemeResponse& r) {
  if (r.file) return body_stream_new(std::move(r.file));
  // Moved to the heap so that the GBytes can point at the text without copying it; its free
  // function deletes the string with the last reference.
  auto* body = new std::string(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  return stream;
}

void finish(WebKitURISchemeRequest* request, SchemeResponse r) {
  // Must be read before stream_of, which moves the body out of the response.
  const auto length = static_cast<gint64>(r.content_length());
  GInputStream* stream = stream_of(r);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status),
                                        reason_of(r.status));
  webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Named as a header too, so the page can read it from a fetch.
  soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  for (const auto& [name, value] : r.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void on_app_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  const char* path = webkit_uri_scheme_request_get_path(request);
  finish(request, serve_app_asset(shell->assets(), shell->policy(), path ? path : "/"));
}

// Owned by the task. It has its own copies of the path and range, since WebKit's strings belong to
// the request; the worker fills in the response before the callback moves it out, so no lock is
// needed.
struct AssetJob {
  const AssetScope* scope;
  std::string path;
  std::optional<std::string> range;
  SchemeResponse response;
};

void on_asset_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  auto* job = new AssetJob{&shell->scope(), "", std::nullopt, {}};
  if (const char* path = webkit_uri_scheme_request_get_path(request)) job->path = path;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
    if (const char* range = soup_message_headers_get_one(headers, "Range")) job->range = range;

  // The file is looked up off the main thread; the answer is given back on it.
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer req) {
        auto* job = static_cast<AssetJob*>(g_task_get_task_data(G_TASK(result)));
        finish(WEBKIT_URI_SCHEME_REQUEST(req), std::move(job->response));
        // Drops the reference taken when the task was made, which kept the request alive after the
        // handler had returned.
        g_object_unref(req);
      },
      g_object_ref(request));
  g_task_set_task_data(task, job, [](gpointer j) { delete static_cast<AssetJob*>(j); });
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<AssetJob*>(data);
    std::optional<std::string_view> range;
    if (job->range) range = *job->range;
    job->response = serve_asset_file(*job->scope, job->path, range);
    // Queues the callback on the main loop, so the response has to be complete by now. The TRUE
    // itself is not read.
    g_task_return_boolean(t, TRUE);
  });
  // The running task keeps its own reference until the callback is done.
  g_object_unref(task);
}

}  // namespace

void register_schemes(GtkShell& shell, WebKitWebContext* context) {
  const std::string app(kAppScheme), asset(kAssetScheme);
  webkit_web_context_register_uri_scheme(context, app.c_str(), on_app_request, &shell, nullptr);
  webkit_web_context_register_uri_scheme(context, asset.c_str(), on_asset_request, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure keeps WebKit from treating these loads as mixed content; CORS-enabled lets a page of
  // one scheme make cross-origin requests to the other.
  for (const auto& scheme : {app, asset}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
}

}  // namespace quarn::gtk
