/*
 * Shows native dialogs for two sides: the program, which asks for files or folders, and the page,
 * whose alert and confirm calls become message boxes. Neither path blocks: the dialog is shown,
 * the function returns, and a response handler later delivers the result and releases what was
 * kept for it.
 */
#include <cctype>

#include "platform/path_queries.hpp"
#include "shell/gtk/gtk_window.hpp"

namespace quarn::gtk {

namespace {

// "jar" → "*.[jJ][aA][rR]": GTK's patterns care about case, file names on
// other systems don't.
std::string any_case_pattern(const std::string& ext) {
  std::string out = "*.";
  // Unsigned, because isalpha and its kin are undefined for negative values, which a plain char
  // may give for bytes above 127.
  for (unsigned char c : ext) {
    if (std::isalpha(c)) {
      out += '[';
      out += static_cast<char>(std::tolower(c));
      out += static_cast<char>(std::toupper(c));
      out += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // A pattern character goes into a class of its own, so "*" becomes "[*]" and matches only
      // itself.
      out += '[';
      out += static_cast<char>(c);
      out += ']';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Carries the callback through GTK's untyped data pointer: allocated in run_file_dialog, freed in
// on_response.
struct DialogRun {
  DialogDone done;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogRun> run(static_cast<DialogRun*>(data));
  // Stays nullopt when the user cancels, so the callback can tell that from an accepted choice.
  std::optional<std::vector<std::filesystem::path>> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    chosen.emplace();
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    // GTK hands over both the names and the list, so each name is freed once copied and the list
    // after them.
    for (GSList* f = files; f; f = f->next) {
      chosen->emplace_back(static_cast<const char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
  }
  // Drops the reference run_file_dialog got when it created the dialog; the paths are already
  // copied out.
  g_object_unref(dialog);
  run->done(std::move(chosen));
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  auto type = webkit_script_dialog_get_dialog_type(dialog);
  // FALSE leaves the other kinds, such as prompt, to WebKit's own handling.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  auto* shell = static_cast<GtkShell*>(self);
  const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  // The page's message goes through "%s", so a percent sign in it isn't read as a format.
  GtkWidget* box = gtk_message_dialog_new(
      shell->window(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
      confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
      webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), "Quarn");
  // With this reference held and TRUE returned, the script dialog stays open and the page's script
  // waits until the response handler closes it.
  webkit_script_dialog_ref(dialog);
  g_signal_connect(
      box, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
        auto* script = static_cast<WebKitScriptDialog*>(data);
        // Closing the box with the window's own button also arrives as a response, so a confirm is
        // true only for OK.
        if (webkit_script_dialog_get_dialog_type(script) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
          webkit_script_dialog_confirm_set_confirmed(script, response == GTK_RESPONSE_OK);
        webkit_script_dialog_close(script);
        webkit_script_dialog_unref(script);
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      dialog);
  gtk_widget_show(box);
  return TRUE;
}

}  // namespace

void run_file_dialog(GtkShell& shell, bool save, const FileDialogOptions& options,
                     DialogDone done) {
  // Saving wins over `directory` when both are set.
  const GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = options.title.value_or(save ? "Save" : "Open");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), shell.window(), action,
                                                             save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // GTK doesn't allow a multiple choice in a save dialog.
  gtk_file_chooser_set_select_multiple(chooser, !save && options.multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  for (const auto& f : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions)
      gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
  }
  if (options.default_path) {
    const auto& p = *options.default_path;
    // An existing folder is simply opened. Any other path in a save is split: "/a/b.txt" opens /a
    // if that is a folder, and fills in b.txt either way. When opening, the path itself is
    // selected.
    if (is_folder_at(p)) {
      gtk_file_chooser_set_current_folder(chooser, p.c_str());
    } else if (save) {
      if (p.has_parent_path() && is_folder_at(p.parent_path()))
        gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
      gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, p.c_str());
    }
  }
  auto* run = new DialogRun{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), run);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void connect_script_dialogs(GtkShell& shell) {
  g_signal_connect(shell.view(), "script-dialog", G_CALLBACK(on_script_dialog), &shell);
}

}  // namespace quarn::gtk
