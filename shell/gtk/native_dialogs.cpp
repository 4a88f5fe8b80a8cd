// GtkFileChooserNative for open and save (the save dialog settles the extension, then asks itself
// before an existing file is replaced, unless that file is write-protected); GtkMessageDialog for
// messages, whose text is always given as an argument of "%s" so that no part of it is read as a
// format.
#include "native_dialogs.hpp"

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ravik/file_io.hpp"
#include "ravik/save_name.hpp"

namespace ravik::gtk {
namespace {

void add_filters(GtkFileChooser* chooser, const std::vector<DialogFilter>& filters) {
  for (const DialogFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

GtkFileChooserNative* new_chooser(GtkWindow* parent, const std::optional<std::string>& title,
                                  GtkFileChooserAction action) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title ? title->c_str() : nullptr, parent, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  return chooser;
}

// Shows `chooser` and hands the response to `answer` once, then releases the chooser.
template <class Answer>
void run_chooser(GtkFileChooserNative* chooser, Answer answer) {
  auto* owned = new Answer(std::move(answer));
  g_signal_connect_data(
      chooser, "response",
      G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        (*static_cast<Answer*>(data))(GTK_FILE_CHOOSER(dialog), response == GTK_RESPONSE_ACCEPT);
        g_object_unref(dialog);
      }),
      owned, [](gpointer data, GClosure*) { delete static_cast<Answer*>(data); }, GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

std::string take_string(gchar* text) {
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

}  // namespace

std::string extension_pattern(std::string_view extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += char(std::tolower(u));
      pattern += char(std::toupper(u));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void show_open_dialog(GtkWindow* parent, const OpenDialogOptions& options, Host::OpenDone done) {
  GtkFileChooserNative* chooser = new_chooser(parent, options.title, GTK_FILE_CHOOSER_ACTION_OPEN);
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(files, options.multiple);
  add_filters(files, options.filters);
  if (options.default_path) {
    if (std::filesystem::is_directory(*options.default_path)) {
      gtk_file_chooser_set_current_folder(files, options.default_path->c_str());
    } else {
      gtk_file_chooser_set_filename(files, options.default_path->c_str());
    }
  }
  run_chooser(chooser, [done = std::move(done)](GtkFileChooser* chosen, bool accepted) {
    if (!accepted) return done(std::optional<std::vector<std::string>>());
    std::vector<std::string> paths;
    GSList* names = gtk_file_chooser_get_filenames(chosen);
    for (GSList* item = names; item; item = item->next) paths.push_back(take_string(static_cast<gchar*>(item->data)));
    g_slist_free(names);
    done(std::optional<std::vector<std::string>>(std::move(paths)));
  });
}

namespace {

// Asks whether the existing file at `path` may be replaced; `answer` gets true for "Ersetzen".
void ask_to_replace(GtkWindow* parent, const std::string& path, std::function<void(bool)> answer) {
  const std::string name = std::filesystem::path(path).filename().string();
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                             "„%s“ gibt es schon. Soll die Datei ersetzt werden?", name.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Datei ersetzen?");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Abbrechen", GTK_RESPONSE_CANCEL, "_Ersetzen", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  auto* owned = new std::function<void(bool)>(std::move(answer));
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* shown, gint response, gpointer data) {
        // A copy: destroying the dialog frees the connected answer.
        const std::function<void(bool)> reply = *static_cast<std::function<void(bool)>*>(data);
        gtk_widget_destroy(GTK_WIDGET(shown));
        reply(response == GTK_RESPONSE_ACCEPT);
      }),
      owned, [](gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); }, GConnectFlags(0));
  gtk_widget_show(dialog);
}

}  // namespace

void show_save_dialog(GtkWindow* parent, const SaveDialogOptions& options, Host::SaveDone done) {
  GtkFileChooserNative* chooser = new_chooser(parent, options.title, GTK_FILE_CHOOSER_ACTION_SAVE);
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  // The chooser's own question would ask about the name as typed, before the filter's extension is
  // added: the question is asked below, about the file that will really be written.
  gtk_file_chooser_set_do_overwrite_confirmation(files, FALSE);
  add_filters(files, options.filters);
  if (options.default_path) {
    const std::filesystem::path path(*options.default_path);
    if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path())) {
      gtk_file_chooser_set_current_folder(files, path.parent_path().c_str());
    }
    if (path.has_filename()) gtk_file_chooser_set_current_name(files, path.filename().c_str());
  }
  run_chooser(chooser, [parent, options, done = std::move(done)](GtkFileChooser* chosen, bool accepted) {
    if (!accepted) return done(std::optional<std::string>());
    const std::string path = with_filter_extension(take_string(gtk_file_chooser_get_filename(chosen)), options.filters);
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return done(std::optional<std::string>(path));
    // A write-protected file is never replaced (write_whole_file refuses it): asking whether to
    // replace it would promise what cannot happen. The path is answered, and the refused write tells
    // the user in the page's words.
    if (write_protected(path)) return done(std::optional<std::string>(path));
    ask_to_replace(parent, path, [parent, options, path, done](bool replace) {
      if (replace) return done(std::optional<std::string>(path));
      // Back to the chooser, with the name the user typed, to pick another one.
      SaveDialogOptions again = options;
      again.default_path = path;
      show_save_dialog(parent, again, done);
    });
  });
}

void show_message_dialog(GtkWindow* parent, std::string_view title, std::string_view text) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                             "%s", std::string(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(title).c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

}  // namespace ravik::gtk
