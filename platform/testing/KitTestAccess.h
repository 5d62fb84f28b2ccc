// What the tests may see of the kit beyond its public headers. Only tests (and the
// bench) have this folder on their include path; the kit implements these calls
// beside the state they read.
#pragma once

#include <functional>
#include <string>
#include <vector>

class BLooper;
class BMessage;
class BMenuField;
class BTextView;

struct KitTestAccess {
	// Nothing queued and nothing being handled.
	static bool IsIdle(BLooper* looper);
	// The next `count` looper threads fail to start as if the system refused them.
	static void RefuseThreadStarts(int count);
	// Makes the message one that came from outside the program; `finished` runs once it
	// and whatever its handling opened are gone.
	static void MarkFromOutside(BMessage* message, std::function<void()> finished = nullptr);
	// What the display holds now.
	static std::string ShownText(const BTextView* view);
	// Called with the whole text after every change, on the changing thread.
	static void SetTextObserver(BTextView* view, std::function<void(const char* text)> observer);
	// The label the field shows now.
	static std::string ShownLabel(const BMenuField* field);
	// "title: text" of every alert that is up now.
	static std::vector<std::string> ShownAlerts();
};
