// Other programs on the display, as far as the X selections go. Tests only.
// - ClipOwner: xclip holding a selection with a file's bytes (INCR beyond about 1 MiB),
//   until the owner goes.
// - ReadWithXclip: what xclip gets when it asks for a selection.
// - SelectionPeer: an Xlib client of the test's own, for what xclip does not show: the
//   targets offered, the type of an answer, and owners that stop answering.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class ClipOwner {
public:
	// `selection` is "clipboard" or "primary".
	ClipOwner(const std::string& selection, const std::string& bytes);
	~ClipOwner();
	ClipOwner(const ClipOwner&) = delete;
	ClipOwner& operator=(const ClipOwner&) = delete;
	// Waits until xclip holds the selection.
	bool Ready(int timeoutMs = 10000);

private:
	std::string fSelection;
	std::string fFile;
	pid_t fPid = -1;
};

// The bytes xclip reads, or "" after the time-out.
std::string ReadWithXclip(const std::string& selection, const std::string& target,
	int timeoutMs = 60000);

class SelectionPeer {
public:
	SelectionPeer();
	~SelectionPeer();
	SelectionPeer(const SelectionPeer&) = delete;
	SelectionPeer& operator=(const SelectionPeer&) = delete;

	struct Answer {
		bool answered = false;  // a SelectionNotify with a property came
		std::string type;  // the property's type, "INCR" for an incremental one
		std::string bytes;  // the first property's bytes (format 8), as the owner wrote it
	};
	// Asks as a reader does, and takes no chunks of an INCR answer.
	Answer Ask(const std::string& selection, const std::string& target, int timeoutMs = 5000);
	std::vector<std::string> Targets(const std::string& selection);

	// Takes the selection and never answers a request.
	void HoldSilently(const std::string& selection);
	// Waits until another window than ours owns the selection.
	bool WaitForAnotherOwner(const std::string& selection, int timeoutMs = 10000);
	// Takes the selection and answers every request with the start of an INCR transfer
	// of `size` bytes, then sends no chunk.
	void HoldAndStall(const std::string& selection, long size);

private:
	void Stall(const std::string& selection, long size);

	struct _XDisplay* fDisplay;
	unsigned long fWindow;
	std::atomic<bool> fStop{false};
	std::thread fServing;
};
