// libzembrik-access.so: the kit's windows and views on the AT-SPI accessibility bus,
// through ATK and its bridge. The interface kit loads it only when assistive technology
// is on, and calls ZembrikAccessStart once. Start reading there.
//
// Threads: the module runs a main context of its own on a thread of its own; the bridge
// and every ATK object live there. GLib's global default context is not ours: the
// desktop's file chooser (GTK, which FLTK loads) iterates it on the display thread. The
// kit calls the sink from its own threads: each call only queues an event under the
// sink's mutex and wakes the GLib thread, which applies the events to the tree in order.
// Changes of long texts are gathered and passed on a few times a second; status lines
// are passed on at every change, with their text as it was then.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "AccessBridge.h"
#include "AccessTree.h"
#include "KeyVerdicts.h"

namespace {

constexpr gint64 kGatherUsec = 50 * 1000;  // a text change waits this long for more
constexpr gint64 kSpacingUsec = 300 * 1000;  // and texts are passed on at most this often
constexpr gulong kSharedContextPollUsec = 10 * 1000;
constexpr long kWaitingBytes = 256 * 1024;  // a text's next piece waits while more is unsent
constexpr guint kWaitingPollMs = 5;
// The longest a key waits for the screen reader to say whether it takes it: Orca answers
// in milliseconds, and the bridge gives up on the registry after 500 ms. Past this the
// key goes to the program as if not taken.
constexpr std::chrono::milliseconds kKeyAnswerBound{600};

// Runs `function` on `context` after `milliseconds` (0: when it is idle).
GSource* Schedule(GMainContext* context, guint milliseconds, GSourceFunc function, gpointer data)
{
	GSource* source = milliseconds == 0 ? g_idle_source_new() : g_timeout_source_new(milliseconds);
	g_source_set_callback(source, function, data, nullptr);
	g_source_attach(source, context);
	return source;
}

bool IsMissingSourceComplaint(const gchar* message)
{
	return g_str_has_prefix(message, "Source ID ")
		&& std::strstr(message, "was not found") != nullptr;
}

void DropMissingSourceComplaint(const gchar* domain, GLogLevelFlags level, const gchar* message,
	gpointer data)
{
	if (!IsMissingSourceComplaint(message))
		g_log_default_handler(domain, level, message, data);
}

// The bridge removes its pending timers by id from the global default context, though
// they are attached to ours (which is not run again); GLib finds nothing there and says
// so on standard error at every quit. That one complaint is dropped.
void CleanUpBridge()
{
	guint handler =
		g_log_set_handler("GLib", G_LOG_LEVEL_CRITICAL, DropMissingSourceComplaint, nullptr);
	atk_bridge_adaptor_cleanup();
	g_log_remove_handler("GLib", handler);
}

void Cancel(GSource** source)
{
	if (*source == nullptr)
		return;
	g_source_destroy(*source);
	g_source_unref(*source);
	*source = nullptr;
}

// What the bridge has handed its bus connection and the connection has not yet sent.
long BytesWaitingForBus()
{
	DBusConnection* bus = atspi_get_a11y_bus();
	return bus != nullptr ? dbus_connection_get_outgoing_size(bus) : 0;
}

AtkObject* GetRoot()
{
	return Tree().Root();
}

const gchar* ToolkitName()
{
	return "Zembrik-kit";
}

const gchar* ToolkitVersion()
{
	return "0.1";
}

// The bridge listens to keys through ATK (that is how it hears every toolkit's); the kit
// tells the module each key, which hands it to every listener and answers whether one
// of them took it. The listeners live on the GLib thread; their number is read by the
// display thread too, so that keys nobody listens to are not waited for.
struct KeyListener {
	AtkKeySnoopFunc function;
	gpointer data;
};
std::unordered_map<guint, KeyListener> sKeyListeners;
guint sLastKeyListener = 0;
std::atomic<size_t> sKeyListenerCount{0};

gboolean TellFocusAgain(gpointer)
{
	Tree().TellFocusAgain();
	return G_SOURCE_REMOVE;
}

// The bridge passes ATK's events on only once it knows of a screen reader, and adds its
// key listener last when it begins. Whatever was told before that went nowhere: a
// window that had the focus before the module started would never be spoken.
guint AddKeyListener(AtkKeySnoopFunc function, gpointer data)
{
	if (sKeyListeners.empty())
		g_source_unref(Schedule(g_main_context_get_thread_default(), 0, TellFocusAgain, nullptr));
	sKeyListeners[++sLastKeyListener] = KeyListener{function, data};
	sKeyListenerCount = sKeyListeners.size();
	return sLastKeyListener;
}

void RemoveKeyListener(guint id)
{
	sKeyListeners.erase(id);
	sKeyListenerCount = sKeyListeners.size();
}

// Every listener hears the key, as in GTK; it is taken when one of them takes it.
bool TellKeyListeners(const AccessKeyEvent& key)
{
	std::string text = key.text;
	AtkKeyEventStruct event{};
	event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
	event.state = key.state;
	event.keyval = key.keysym;
	event.length = gint(text.size());
	event.string = text.data();
	event.keycode = guint16(key.keycode);
	event.timestamp = key.time;
	std::vector<KeyListener> listeners;
	for (const auto& entry : sKeyListeners)
		listeners.push_back(entry.second);
	bool taken = false;
	for (const KeyListener& listener : listeners)
		taken = listener.function(&event, listener.data) != 0 || taken;
	return taken;
}

// ATK asks its own util class for the root; the kit answers.
void InstallUtil()
{
	auto* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
	util->get_root = GetRoot;
	util->add_key_event_listener = AddKeyListener;
	util->remove_key_event_listener = RemoveKeyListener;
	util->get_toolkit_name = ToolkitName;
	util->get_toolkit_version = ToolkitVersion;
}

class Module final : public AccessSink, public TextWatch {
public:
	explicit Module(AccessSource* source)
		: fSource(source), fContext(g_main_context_new()), fKeyVerdicts(kKeyAnswerBound)
	{
	}

	void Start()
	{
		fThread = std::thread([this] { Run(); });
	}

	void WindowShown(AccessKey window) override { Post({Event::Shown, window}); }
	void WindowClosing(AccessKey window) override { Post({Event::Closing, window}); }
	void ViewAdded(AccessKey view) override { Post({Event::Views, view}); }
	void ViewRemoved(AccessKey view) override { Post({Event::Views, view}); }
	void CaretMoved(AccessKey view) override { Post({Event::Caret, view}); }
	void MenuChanged(AccessKey field) override { Post({Event::Menu, field}); }

	void MenuOpen(AccessKey field, bool open, int item) override
	{
		Event event{Event::MenuOpen, field};
		event.open = open;
		event.caret = item;
		Post(std::move(event));
	}

	bool KeyEvent(const AccessKeyEvent& key) override
	{
		if (sKeyListenerCount == 0)
			return false;
		Event event{Event::Key, nullptr};
		event.keyEvent = key;
		event.ticket = fKeyVerdicts.Open();
		uint64_t ticket = event.ticket;
		Post(std::move(event));
		return fKeyVerdicts.Await(ticket);
	}

	void Announce(AccessKey view, const std::string& text) override
	{
		Event event{Event::Announce, view};
		event.text = text;
		Post(std::move(event));
	}

	void FocusChanged(AccessKey node, AccessKey window) override
	{
		Event event{Event::Focus, node};
		event.window = window;
		Post(std::move(event));
	}

	void EntryChanged(AccessKey entry, const std::string& text, int caretByte) override
	{
		Event event{Event::Entry, entry};
		event.text = text;
		event.caret = caretByte;
		Post(std::move(event));
	}

	void TextChanged(AccessKey view, const char* bytes, size_t length,
		size_t unchangedPrefix) override
	{
		std::lock_guard<std::mutex> guard(fMutex);
		auto watched = fTexts.find(view);
		if (fStopped || watched == fTexts.end())
			return;
		WatchedText& text = watched->second;
		if (text.everyChange) {
			Event event{Event::Status, view};
			event.text.assign(bytes, length);
			Queue(std::move(event));
			return;
		}
		text.unchangedPrefix =
			text.dirty ? std::min(text.unchangedPrefix, unchangedPrefix) : unchangedPrefix;
		if (!text.dirty)
			Queue({Event::TextDirty, view});
		text.dirty = true;
	}

	void Stop() override
	{
		{
			std::lock_guard<std::mutex> guard(fMutex);
			if (fStopped && !fThread.joinable())
				return;
			fStopped = true;
		}
		fKeyVerdicts.Close();
		g_source_unref(Schedule(fContext, 0, Quit, this));
		if (fThread.joinable())
			fThread.join();
	}

	// GLib thread.
	void Watch(AccessKey view, bool everyChange) override
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fTexts[view] = WatchedText{everyChange, false, 0};
	}

	void Unwatch(AccessKey view) override
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fTexts.erase(view);
	}

	size_t TakeChange(AccessKey view) override
	{
		std::lock_guard<std::mutex> guard(fMutex);
		auto watched = fTexts.find(view);
		if (watched == fTexts.end() || !watched->second.dirty)
			return SIZE_MAX;  // going on with what is left: nothing told has changed since
		watched->second.dirty = false;
		return watched->second.unchangedPrefix;
	}

private:
	struct Event {
		enum Kind {
			Shown,
			Closing,
			Views,
			Caret,
			Menu,
			Focus,
			Entry,
			Status,
			TextDirty,
			Announce,
			Key,
			MenuOpen
		};
		Kind kind;
		AccessKey key;
		AccessKey window = nullptr;
		std::string text = {};
		int caret = 0;
		AccessKeyEvent keyEvent = {};
		uint64_t ticket = 0;  // a key whose answer is waited for
		bool open = false;
	};
	struct WatchedText {
		bool everyChange;
		bool dirty;
		size_t unchangedPrefix;
	};

	void Post(Event event)
	{
		std::lock_guard<std::mutex> guard(fMutex);
		if (!fStopped)
			Queue(std::move(event));
	}

	// fMutex held.
	void Queue(Event event)
	{
		fEvents.push_back(std::move(event));
		if (fDrainPending)
			return;
		fDrainPending = true;
		g_source_unref(Schedule(fContext, 0, Drain, this));
	}

	// One event at a time, the drain pending until none is left: a key listener runs
	// the loop again while it waits for the registry, and no second drain may then
	// apply later events before the rest of these.
	static gboolean Drain(gpointer data)
	{
		auto* self = static_cast<Module*>(data);
		size_t queued = 0;
		{
			std::lock_guard<std::mutex> guard(self->fMutex);
			queued = self->fEvents.size();
		}
		// Those queued now; later ones in a drain of their own, so the bridge gets its turn.
		for (; queued > 0; queued--) {
			Event event{Event::Views, nullptr};
			{
				std::lock_guard<std::mutex> guard(self->fMutex);
				event = std::move(self->fEvents.front());
				self->fEvents.pop_front();
			}
			self->Handle(event);
		}
		std::lock_guard<std::mutex> guard(self->fMutex);
		if (self->fEvents.empty())
			self->fDrainPending = false;
		else
			g_source_unref(Schedule(self->fContext, 0, Drain, self));
		return G_SOURCE_REMOVE;
	}

	void Handle(const Event& event)
	{
		switch (event.kind) {
			case Event::Shown:
				fTree->WindowShown(event.key);
				break;
			case Event::Closing:
				fTree->WindowClosing(event.key);
				break;
			case Event::Views:
				fTree->ViewsChanged();
				break;
			case Event::Caret:
				fTree->CaretMoved(event.key);
				break;
			case Event::Menu:
				fTree->MenuChanged(event.key);
				break;
			case Event::Focus:
				fTree->FocusChanged(event.key, event.window);
				break;
			case Event::Entry:
				fTree->EntryChanged(event.key, event.text, event.caret);
				break;
			case Event::Status:
				fTree->StatusChanged(event.key, event.text);
				break;
			case Event::MenuOpen:
				fTree->MenuOpen(event.key, event.open, event.caret);
				break;
			case Event::Key:
				fKeyVerdicts.Answer(event.ticket, TellKeyListeners(event.keyEvent));
				break;
			case Event::Announce:
				fTree->Announce(event.key, event.text);
				break;
			case Event::TextDirty:
				fDirtyTexts.insert(event.key);
				ScheduleFlush();
				break;
		}
	}

	void ScheduleFlush()
	{
		if (fFlushTimer != nullptr)
			return;
		gint64 wait = std::max(kGatherUsec, fLastFlush + kSpacingUsec - g_get_monotonic_time());
		fFlushTimer = Schedule(fContext, guint(wait / 1000), Flush, this);
	}

	static gboolean Flush(gpointer data)
	{
		auto* self = static_cast<Module*>(data);
		Cancel(&self->fFlushTimer);
		self->fLastFlush = g_get_monotonic_time();
		std::set<AccessKey> dirty;
		dirty.swap(self->fDirtyTexts);
		bool more = false;
		for (AccessKey view : dirty) {
			if (self->fTree->SyncDocument(view, self->TakeChange(view))) {
				self->fDirtyTexts.insert(view);
				more = true;
			}
		}
		if (more)
			self->TellRestSoon();
		return G_SOURCE_REMOVE;
	}

	// The rest is told once the bridge has written out nearly all it was given: a reader
	// slower than the text arrives holds only a piece or two waiting here.
	void TellRestSoon()
	{
		bool waiting = BytesWaitingForBus() > kWaitingBytes;
		fFlushTimer = Schedule(fContext, waiting ? kWaitingPollMs : 0, Flush, this);
		g_source_set_priority(fFlushTimer, G_PRIORITY_LOW);
	}

	static gboolean Quit(gpointer data)
	{
		g_main_loop_quit(static_cast<Module*>(data)->fLoop);
		return G_SOURCE_REMOVE;
	}

	bool Stopped()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fStopped;
	}

	// The bridge attaches its bus connection to the global default context while it
	// starts, and moves it to ours only afterwards. Owning the default context until
	// then keeps a file chooser that is open meanwhile from dispatching the bridge's
	// first calls on the display thread (which then waits for it: nothing here takes
	// the display lock).
	bool StartBridge()
	{
		GMainContext* shared = g_main_context_default();
		while (!g_main_context_acquire(shared)) {
			if (Stopped())
				return false;
			g_usleep(kSharedContextPollUsec);
		}
		bool started = atk_bridge_adaptor_init(nullptr, nullptr) == 0;
		if (started)
			atk_bridge_set_event_context(fContext);
		g_main_context_release(shared);
		return started;
	}

	void Run()
	{
		g_main_context_push_thread_default(fContext);
		fLoop = g_main_loop_new(fContext, FALSE);
		InstallUtil();
		fTree = std::make_unique<AccessTree>(fSource, this);
		SetTree(fTree.get());
		if (!StartBridge()) {
			std::lock_guard<std::mutex> guard(fMutex);
			fStopped = true;  // no accessibility bus: nothing to tell anyone
		} else {
			fTree->AddWindows();
			g_main_loop_run(fLoop);
			fTree->Clear();
			CleanUpBridge();
		}
		Cancel(&fFlushTimer);
		fTree.reset();
		SetTree(nullptr);
		g_main_loop_unref(fLoop);
		g_main_context_pop_thread_default(fContext);
	}

	AccessSource* fSource;
	GMainContext* fContext;  // the module's own, never freed: the sink outlives Stop
	std::thread fThread;
	KeyVerdicts fKeyVerdicts;

	std::mutex fMutex;  // guards the fields below; nothing else is taken while held
	std::deque<Event> fEvents;
	bool fDrainPending = false;
	bool fStopped = false;
	std::unordered_map<AccessKey, WatchedText> fTexts;

	// GLib thread.
	GMainLoop* fLoop = nullptr;
	std::unique_ptr<AccessTree> fTree;
	std::set<AccessKey> fDirtyTexts;
	GSource* fFlushTimer = nullptr;
	gint64 fLastFlush = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) AccessSink* ZembrikAccessStart(
	AccessSource* source)
{
	auto* module = new Module(source);  // lives as long as the process: hooks may still call
	module->Start();
	return module;
}
