/*
 * Runs GTK's save dialog on a thread of its own, calling GTK through pointers looked up at run
 * time. Load fills that table and must succeed before Open. Open starts a thread for a chooser,
 * which makes the dialog, runs it and calls `chosen` or `failed` from that same thread. Open and
 * Close reach a running dialog through the state under sMutex and through idle callbacks, which
 * carry a generation so that a late one leaves the next dialog alone.
 */
#include "GtkSaveChooser.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "AppDefs.h"
#include "Application.h"
#include "Messenger.h"
#include "ThreadReaper.h"

namespace {

// GTK 2 and GLib, as far as the chooser uses them; the system has no headers for them
// here, so the few types are spelt out.
struct GList {
	void* data;
	GList* next;
	GList* prev;
};
// Only read through GTK's own pointer, so later fields can be left out, but these must keep GTK's
// order and types.
struct KeyEvent {  // GdkEventKey's first fields
	int type;
	void* window;
	signed char sendEvent;
	uint32_t time;
	unsigned state;
	unsigned keyval;
};
using Widget = void;
using SourceFunc = int (*)(void*);
using KeySnooper = int (*)(Widget*, KeyEvent*, void*);

constexpr int kActionSave = 1;
constexpr int kResponseAccept = -3;
constexpr int kResponseCancel = -6;
constexpr int kKeyPress = 8;
constexpr unsigned kShift = 1 << 0, kControl = 1 << 2, kAlt = 1 << 3;

// The signatures are written by hand and dlsym cannot check them. A new entry needs its line in
// FindAll too, or it stays null.
struct Gtk {
	void (*disableSetlocale)();
	int (*initCheck)(int*, char***);
	Widget* (*newDialog)(const char*, Widget*, int, const char*, ...);
	void (*setOverwriteConfirmation)(Widget*, int);
	void (*setCreateFolders)(Widget*, int);
	int (*setCurrentFolder)(Widget*, const char*);
	void (*setCurrentName)(Widget*, const char*);
	char* (*getFilename)(Widget*);
	void (*realize)(Widget*);
	void* (*windowOf)(Widget*);
	unsigned long (*xidOf)(void*);
	Display* (*xdisplayOf)(void*);
	int (*run)(Widget*);
	void (*respond)(Widget*, int);
	void (*present)(Widget*);
	void (*destroy)(Widget*);
	GList* (*toplevels)();
	void (*freeList)(GList*);
	unsigned long (*dialogType)();
	int (*isA)(void*, unsigned long);
	unsigned (*installSnooper)(KeySnooper, void*);
	void (*removeSnooper)(unsigned);
	unsigned (*idleAdd)(SourceFunc, void*);
	void (*free)(void*);
	void (*flush)();
};

template <typename Function>
bool Find(void* library, const char* name, Function& function)
{
	function = reinterpret_cast<Function>(dlsym(library, name));
	return function != nullptr;
}

bool FindAll(void* gtk, Gtk& f)
{
	// The gdk and g functions are found through GTK's handle as well, since dlsym also searches
	// the libraries it depends on.
	return Find(gtk, "gtk_disable_setlocale", f.disableSetlocale)
		&& Find(gtk, "gtk_init_check", f.initCheck)
		&& Find(gtk, "gtk_file_chooser_dialog_new", f.newDialog)
		&& Find(gtk, "gtk_file_chooser_set_do_overwrite_confirmation", f.setOverwriteConfirmation)
		&& Find(gtk, "gtk_file_chooser_set_create_folders", f.setCreateFolders)
		&& Find(gtk, "gtk_file_chooser_set_current_folder", f.setCurrentFolder)
		&& Find(gtk, "gtk_file_chooser_set_current_name", f.setCurrentName)
		&& Find(gtk, "gtk_file_chooser_get_filename", f.getFilename)
		&& Find(gtk, "gtk_widget_realize", f.realize)
		&& Find(gtk, "gtk_widget_get_window", f.windowOf)
		&& Find(gtk, "gdk_x11_drawable_get_xid", f.xidOf)
		&& Find(gtk, "gdk_x11_drawable_get_xdisplay", f.xdisplayOf)
		&& Find(gtk, "gtk_dialog_run", f.run) && Find(gtk, "gtk_dialog_response", f.respond)
		&& Find(gtk, "gtk_window_present", f.present) && Find(gtk, "gtk_widget_destroy", f.destroy)
		&& Find(gtk, "gtk_window_list_toplevels", f.toplevels)
		&& Find(gtk, "g_list_free", f.freeList) && Find(gtk, "gtk_dialog_get_type", f.dialogType)
		&& Find(gtk, "g_type_check_instance_is_a", f.isA)
		&& Find(gtk, "gtk_key_snooper_install", f.installSnooper)
		&& Find(gtk, "gtk_key_snooper_remove", f.removeSnooper)
		&& Find(gtk, "g_idle_add", f.idleAdd) && Find(gtk, "g_free", f.free)
		&& Find(gtk, "gdk_flush", f.flush);
}

const Gtk* sGtk = nullptr;  // written once, on the display thread, before any chooser

// The chooser's state. The dialog itself is touched on the chooser's thread only.
std::mutex sMutex;
// True from Open until Closed, so also while the thread has no dialog yet.
bool sOpen = false;
// Remembers a Close that came before there was a dialog to cancel.
bool sCancelled = false;
uintptr_t sGeneration = 0;  // which chooser an idle callback was meant for
Widget* sDialog = nullptr;
// Used without the lock: a new chooser starts only after the one before has passed through Closed.
int sInitialised = 0;  // 1 GTK started, -1 it could not

bool IsCurrent(void* generation)
{
	// The lock is gone when the caller acts on the answer. That is enough, as idle callbacks run
	// on the chooser's thread, the only one that destroys the dialog.
	std::lock_guard<std::mutex> guard(sMutex);
	return sOpen && sDialog != nullptr && sGeneration == reinterpret_cast<uintptr_t>(generation);
}

// On the chooser's thread: every dialog of GTK's (the chooser, its question before
// replacing a file) answers Cancel.
void CancelDialogs()
{
	// Gathered before any is answered, because an answer can close windows and change GTK's list.
	std::vector<Widget*> dialogs;
	GList* toplevels = sGtk->toplevels();
	for (GList* entry = toplevels; entry != nullptr; entry = entry->next) {
		if (sGtk->isA(entry->data, sGtk->dialogType()))
			dialogs.push_back(entry->data);
	}
	sGtk->freeList(toplevels);
	for (Widget* dialog : dialogs)
		sGtk->respond(dialog, kResponseCancel);
}

int CancelWhenIdle(void* generation)
{
	if (IsCurrent(generation))
		CancelDialogs();
	return 0;  // once
}

int PresentWhenIdle(void* generation)
{
	if (IsCurrent(generation))
		sGtk->present(sDialog);
	return 0;
}

// The kit's window keys, in GTK's windows.
int KeyPressed(Widget*, KeyEvent* event, void* application)
{
	// Takes Ctrl alone, not Ctrl+Shift or Ctrl+Alt. Caps Lock is not looked at, which is why the
	// capital letters are tested as well.
	if (event->type != kKeyPress || (event->state & (kShift | kControl | kAlt)) != kControl)
		return 0;
	if (event->keyval == 'q' || event->keyval == 'Q') {
		static_cast<BMessenger*>(application)->SendMessage(B_QUIT_REQUESTED);
		// A result other than 0 keeps the key from GTK's own widgets.
		return 1;
	}
	if (event->keyval == 'w' || event->keyval == 'W') {
		CancelDialogs();
		return 1;
	}
	return 0;
}

bool Initialise()
{
	if (sInitialised == 0) {
		// Has an effect only before GTK is initialised, so it must stay first.
		sGtk->disableSetlocale();  // the process's locale stays the program's
		// A failure is remembered too, and later choosers fail without trying again.
		sInitialised = sGtk->initCheck(nullptr, nullptr) ? 1 : -1;
	}
	return sInitialised > 0;
}

Widget* MakeDialog(unsigned long owner, const std::string& folder, const std::string& name)
{
	// The buttons are pairs of a label and the response it gives, ended by a null pointer.
	Widget* dialog = sGtk->newDialog("Save Reply As", nullptr, kActionSave, "gtk-cancel",
		kResponseCancel, "gtk-save", kResponseAccept, nullptr);
	sGtk->setOverwriteConfirmation(dialog, 1);
	sGtk->setCreateFolders(dialog, 1);
	sGtk->setCurrentFolder(dialog, folder.c_str());
	sGtk->setCurrentName(dialog, name.c_str());
	// The dialog has no X window until it is realized, and the hint below needs one.
	sGtk->realize(dialog);
	if (owner != 0) {
		void* window = sGtk->windowOf(dialog);
		// The owner is a bare X window id and no GTK window, so the hint is set through Xlib.
		XSetTransientForHint(sGtk->xdisplayOf(window), sGtk->xidOf(window), owner);
	}
	return dialog;
}

// "" when nothing was chosen.
std::string RunDialog(Widget* dialog, BMessenger& application)
{
	// GTK keeps the address of `application`, so the snooper has to be removed before this method
	// returns.
	unsigned snooper = sGtk->installSnooper(KeyPressed, &application);
	// Runs GTK's loop until the dialog is answered; the snooper and the idle callbacks run inside
	// this call.
	int response = sGtk->run(dialog);
	std::string path;
	if (char* chosen = response == kResponseAccept ? sGtk->getFilename(dialog) : nullptr) {
		path = chosen;
		// GTK hands over the string, and it must be freed with GLib's own function.
		sGtk->free(chosen);
	}
	sGtk->removeSnooper(snooper);
	sGtk->destroy(dialog);
	sGtk->flush();  // gone from the screen now, not at GTK's next turn
	return path;
}

struct Request {
	unsigned long owner;
	std::string folder;
	std::string name;
	std::function<void(const std::string&)> chosen;
	std::function<void()> failed;
	BMessenger application;
};

// Ends the chooser's turn; true unless it was cancelled.
bool Closed()
{
	std::lock_guard<std::mutex> guard(sMutex);
	// Read and reset under one lock: a Close before this point drops the choice, and one after it
	// finds no chooser open.
	bool chosen = !sCancelled;
	sOpen = false;
	sCancelled = false;
	sDialog = nullptr;
	return chosen;
}

void ChooserMain(Request request)
{
	if (!Initialise()) {
		// Ends the turn first, so that the callback may open a chooser again.
		Closed();
		request.failed();
		return;
	}
	Widget* dialog = MakeDialog(request.owner, request.folder, request.name);
	bool cancelled;
	{
		// From here on a Close reaches the dialog; one that came earlier is seen here.
		std::lock_guard<std::mutex> guard(sMutex);
		// Both steps share one lock, so that no Close can fall between them unnoticed.
		sDialog = dialog;
		cancelled = sCancelled;
	}
	if (cancelled) {
		sGtk->destroy(dialog);
		sGtk->flush();
		Closed();
		return;
	}
	std::string path = RunDialog(dialog, request.application);
	// Called with the lock free and the turn over, so the callback may call Open.
	if (Closed() && !path.empty())
		request.chosen(path);
}

}  // namespace

bool GtkSaveChooser::Load()
{
	static bool loaded = [] {
		// RTLD_GLOBAL lets modules that GTK loads later find its symbols.
		void* gtk = dlopen("libgtk-x11-2.0.so.0", RTLD_LAZY | RTLD_GLOBAL);
		static Gtk functions;
		if (gtk == nullptr || !FindAll(gtk, functions))
			return false;
		// Set only when every function was found, so a table with gaps is never used.
		sGtk = &functions;
		return true;
	}();
	return loaded;
}

void GtkSaveChooser::Open(unsigned long owner, const std::string& folder, const std::string& name,
	std::function<void(const std::string&)> chosen, std::function<void()> failed)
{
	// Held until the state below is set. The new thread needs the same lock before it can end its
	// turn or publish its dialog, so it cannot get ahead of this.
	std::lock_guard<std::mutex> guard(sMutex);
	if (sOpen) {
		// One chooser at a time: a second request brings the open one to the front, and its own
		// callbacks are not used.
		sGtk->idleAdd(PresentWhenIdle, reinterpret_cast<void*>(sGeneration));
		return;
	}
	Request request{owner, folder, name, std::move(chosen), std::move(failed), BMessenger(be_app)};
	try {
		ThreadReaper::Adopt(std::thread([request = std::move(request)]() mutable {
			ChooserMain(std::move(request));
			ThreadReaper::MarkFinished();
		}));
	} catch (const std::system_error& error) {
		std::fprintf(stderr, "zembrik: no thread for the file chooser: %s\n", error.what());
		// sOpen is still false here, so a later Open can try again.
		return;
	}
	sOpen = true;
	sCancelled = false;
	sGeneration++;
}

void GtkSaveChooser::Close()
{
	std::lock_guard<std::mutex> guard(sMutex);
	if (!sOpen || sGtk == nullptr)
		return;
	// The flag serves a chooser still starting, the idle callback one whose dialog is already
	// running. Either may find its work done by the other.
	sCancelled = true;
	sGtk->idleAdd(CancelWhenIdle, reinterpret_cast<void*>(sGeneration));
}
