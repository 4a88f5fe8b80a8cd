// Each page dialog becomes a GtkMessageDialog whose text is given as an argument of "%s", so that no
// part of the page's text is read as a format or as markup. The engine's dialog is held (ref) until
// the GTK dialog is destroyed, by a button, by Escape or with its window; only then is it closed,
// which lets the page go on.
#include "script_dialogs.hpp"

namespace ravik::gtk {
namespace {

struct Held {
  WebKitScriptDialog* dialog;
  GtkWidget* entry;
};

void answered(GtkDialog* shown, gint response, gpointer data) {
  auto* held = static_cast<Held*>(data);
  const bool accepted = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(held->dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: webkit_script_dialog_confirm_set_confirmed(held->dialog, accepted); break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      webkit_script_dialog_prompt_set_text(held->dialog, accepted ? gtk_entry_get_text(GTK_ENTRY(held->entry)) : nullptr);
      break;
    default: break;
  }
  gtk_widget_destroy(GTK_WIDGET(shown));
}

void released(GtkWidget*, gpointer data) {
  auto* held = static_cast<Held*>(data);
  webkit_script_dialog_close(held->dialog);
  webkit_script_dialog_unref(held->dialog);
  delete held;
}

}  // namespace

gboolean show_script_dialog(GtkWindow* parent, WebKitScriptDialog* dialog, const std::string& title) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
  const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
  GtkWidget* shown = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                            webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(shown), title.c_str());
  if (!alert) gtk_dialog_add_button(GTK_DIALOG(shown), "_Abbrechen", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(shown), "_OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(shown), GTK_RESPONSE_OK);
  auto* held = new Held{webkit_script_dialog_ref(dialog), nullptr};
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    held->entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(held->entry), webkit_script_dialog_prompt_get_default_text(dialog));
    gtk_entry_set_activates_default(GTK_ENTRY(held->entry), TRUE);
    gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(shown))), held->entry);
    gtk_widget_show(held->entry);
  }
  // Return answers as the page's default does; in a prompt the entry has the keyboard and passes it on.
  gtk_widget_grab_focus(held->entry ? held->entry : gtk_dialog_get_widget_for_response(GTK_DIALOG(shown), GTK_RESPONSE_OK));
  g_signal_connect(shown, "response", G_CALLBACK(answered), held);
  g_signal_connect(shown, "destroy", G_CALLBACK(released), held);
  gtk_widget_show(shown);
  return TRUE;
}

}  // namespace ravik::gtk
