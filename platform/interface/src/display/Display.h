// The seam between the kit and FLTK: the display thread, and the only way other
// threads reach it.
//
// - The display thread is started by the application object, takes FLTK's lock first,
//   opens the display and runs FLTK's event loop. Every FLTK callback runs on it; a
//   callback only updates kit state and posts messages, it never waits on a looper.
// - DisplayLock (FLTK's lock) guards every widget and all view state. Menu state has a
//   mutex of its own (Menu.h), and a text view's bytes theirs (TextStore.h). Take it
//   around each view operation from any thread; never wait for anything while holding it.
//   Lock order: looper lock, then display lock.
// - Creating, showing, hiding and destroying windows happens on the display thread:
//   other threads hand that work over with DisplayLoop::Call and wait without the lock held.
// - FLTK has one event dispatch; the display owns it (DisplayEvents). Parts of the kit
//   add and remove their filters and watches on the display thread only, so the lists
//   need no lock; they run on the display thread, inside FLTK's handling of an event.
#pragma once

#include <functional>
#include <string>

#include <FL/Fl.H>

namespace DisplayLoop {

// Starts the display thread and waits until the display is open; the application's
// signature names the program to the desktop.
void Start(const std::string& signature);
// Ends the event loop and joins the display thread.
void Stop();
bool IsDisplayThread();

// Runs work on the display thread and waits for it. On the display thread itself it
// runs at once. The caller must not hold the display lock.
void Call(const std::function<void()>& work);
// Runs work on the display thread later; returns at once.
void Post(std::function<void()> work);
// Makes the event loop look at changed widgets soon.
void Wake();

}  // namespace DisplayLoop

// Every event FLTK takes from the display passes the filters, newest first, then goes to
// its window, then past every watch. One filter going never takes another's with it.
namespace DisplayEvents {

// Sees an event before its window does; true when it has taken the event, which then
// goes no further (counted as handled).
using Filter = bool (*)(int event, Fl_Window* window);
// Sees that an event was handled, by a filter or by its window.
using Watch = void (*)();

// Adding what is there already, or removing what is not, changes nothing. One that is
// removed while an event passes sees no more of it; one added sees the next event.
void AddFilter(Filter filter);
void RemoveFilter(Filter filter);
void AddWatch(Watch watch);
void RemoveWatch(Watch watch);

}  // namespace DisplayEvents

class DisplayLock {
public:
	DisplayLock() { Fl::lock(); }
	~DisplayLock() { Fl::unlock(); }
	DisplayLock(const DisplayLock&) = delete;
	DisplayLock& operator=(const DisplayLock&) = delete;
};
