#include "StandardOutput.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Interrupter.h"
#include "KitTestAccess.h"
#include "StandardOutputControl.h"
#include "TerminalText.h"
#include "WriteFully.h"

namespace {

// Descriptors 0 to 2 that are closed when the process starts are opened on /dev/null
// before anything else can open a descriptor; otherwise the next one opened (the
// display's connection, the bus bridge's) would be taken for standard output.
__attribute__((constructor(101))) void OpenClosedStandardDescriptors()
{
	for (int fd = 0; fd <= 2; fd++) {
		if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
			open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);  // the lowest free: fd
	}
}

constexpr auto kGatherTime = std::chrono::milliseconds(5);
constexpr auto kPatience = std::chrono::milliseconds(500);
constexpr size_t kBlockSize = 64 * 1024;  // and the most one write call takes
constexpr size_t kSpareBlocks = 8;
constexpr uint64_t kMostBuffered = 64 * 1024 * 1024;  // past it, appending waits
constexpr auto kKeepSpares = std::chrono::milliseconds(250);

// Bytes waiting to be written, in blocks filled in turn, so that appending never moves
// what is there. Written blocks come back for reuse while the writer is busy.
class PendingBytes {
public:
	void Append(const char* bytes, size_t length)
	{
		while (length > 0) {
			if (fBlocks.empty() || fBlocks.back().size() == kBlockSize)
				fBlocks.push_back(NewBlock());
			std::string& block = fBlocks.back();
			size_t taken = std::min(length, kBlockSize - block.size());
			block.append(bytes, taken);
			bytes += taken;
			length -= taken;
		}
	}

	bool Empty() const { return fBlocks.empty(); }

	std::vector<std::string> Take()
	{
		std::vector<std::string> taken;
		taken.swap(fBlocks);
		return taken;
	}

	void GiveBack(std::vector<std::string>& blocks)
	{
		for (std::string& block : blocks) {
			block.clear();
			if (fSpares.size() < kSpareBlocks)
				fSpares.push_back(std::move(block));
		}
		blocks.clear();
	}

	// Returns how many bytes were dropped.
	size_t Drop()
	{
		size_t size = 0;
		for (const std::string& block : fBlocks)
			size += block.size();
		GiveBack(fBlocks);
		return size;
	}

	// Returns whether a burst's blocks went: they lie in the arena of the thread that
	// wrote, among smaller allocations that outlive them, so the allocator keeps their
	// pages until asked to trim.
	bool ReleaseSpares()
	{
		bool burst = fSpares.size() > 1;
		std::vector<std::string>().swap(fSpares);
		return burst;
	}

private:
	std::string NewBlock()
	{
		std::string block;
		if (!fSpares.empty()) {
			block = std::move(fSpares.back());
			fSpares.pop_back();
		} else {
			block.reserve(kBlockSize);
		}
		return block;
	}

	std::vector<std::string> fBlocks;
	std::vector<std::string> fSpares;
};

struct Writer {
	std::mutex mutex;
	std::condition_variable wake;  // the writer thread waits here
	std::condition_variable progress;  // Finish and appends over the bound wait here
	PendingBytes pending;
	bool awake = false;  // writing or gathering: appending need not wake it
	bool stopping = false;
	bool ended = false;  // the writer thread has left its loop
	bool readerGone = false;  // standard output is a pipe nobody holds: drop everything
	bool terminal = false;  // standard output is a terminal: write what it shows
	TerminalText terminalText;
	std::string shown;  // the terminal form of what is being appended
	std::thread thread;

	uint64_t appended = 0;
	std::atomic<uint64_t> done{0};  // bytes written or dropped
	std::atomic<bool> giveUp{false};
	std::atomic<int> waitingForRoom{0};
	uint64_t mostBuffered = kMostBuffered;
};

Writer& TheWriter()
{
	static Writer* writer = new Writer;  // outlives static destructors
	return *writer;
}

// Writer mutex held.
void AppendPending(Writer& w, const char* bytes, size_t length)
{
	w.pending.Append(bytes, length);
	w.appended += length;
}

// Writer mutex held.
void Append(Writer& w, const char* bytes, size_t length)
{
	if (!w.terminal) {
		AppendPending(w, bytes, length);
		return;
	}
	w.shown.clear();
	w.terminalText.Append(bytes, length, &w.shown);
	AppendPending(w, w.shown.data(), w.shown.size());
}

// Writer mutex held: what the terminal form kept back goes out as it is.
void FlushTerminalText(Writer& w)
{
	w.shown.clear();
	w.terminalText.Flush(&w.shown);
	AppendPending(w, w.shown.data(), w.shown.size());
}

// Writer mutex held: appended, and neither written nor dropped yet.
uint64_t Buffered(const Writer& w)
{
	return w.appended - w.done;
}

// Writer mutex held. Waits while more than the bound is buffered for a reader that
// lives, unless the thread is interrupted (its looper is asked to quit).
void WaitForRoom(Writer& w, std::unique_lock<std::mutex>& guard)
{
	std::atomic<bool> interrupted{false};
	// Called without the writer mutex, so its wake-up may come just before the wait
	// starts; the interrupter calls it again every 20 ms.
	Interrupter::CancelScope interruption([&] {
		interrupted = true;
		w.progress.notify_all();
	});
	w.waitingForRoom++;
	w.progress.wait(guard,
		[&] { return interrupted || w.readerGone || w.giveUp || Buffered(w) <= w.mostBuffered; });
	w.waitingForRoom--;
}

// Tells appends that wait for room that some was made.
void MadeRoom(Writer& w)
{
	if (w.waitingForRoom == 0)
		return;
	std::lock_guard<std::mutex> guard(w.mutex);
	w.progress.notify_all();
}

// False when the bytes could not all be written (errno says why); what is left counts as
// done.
bool WriteAll(Writer& w, const std::string& bytes)
{
	size_t at = 0;
	int error = WriteFully(
		STDOUT_FILENO, bytes.data(), bytes.size(), bytes.size(), [&] { return w.giveUp.load(); },
		[&](size_t n) {
			at += n;
			w.done += uint64_t(n);
		});
	w.done += bytes.size() - at;
	errno = error;
	return error == 0;
}

// False when the reader has gone (EPIPE) or the writer gives up.
bool WriteBlocks(Writer& w, const std::vector<std::string>& blocks)
{
	bool going = true;
	for (const std::string& block : blocks) {
		if (!going) {
			w.done += block.size();
		} else if (!WriteAll(w, block)) {
			going = errno != EPIPE && !w.giveUp;
		}
		MadeRoom(w);
	}
	return going;
}

void WriterThread()
{
	Writer& w = TheWriter();
	std::unique_lock<std::mutex> guard(w.mutex);
	for (;;) {
		if (w.pending.Empty()) {
			w.awake = false;
			if (w.stopping) {
				w.pending.ReleaseSpares();
				break;
			}
			// The spares serve the next burst (lookups in a row fault in no fresh pages);
			// after a while without one they go back to the system.
			if (!w.wake.wait_for(guard, kKeepSpares, [&] { return w.awake || w.stopping; })) {
				if (w.pending.ReleaseSpares()) {
					guard.unlock();
					malloc_trim(0);
					guard.lock();
				}
				w.wake.wait(guard, [&] { return w.awake || w.stopping; });
			}
			continue;
		}
		std::vector<std::string> batch = w.pending.Take();
		guard.unlock();
		bool going = WriteBlocks(w, batch);
		guard.lock();
		w.pending.GiveBack(batch);
		if (!going && !w.giveUp)
			w.readerGone = true;
		if (w.giveUp || w.readerGone)
			w.done += w.pending.Drop();
		w.progress.notify_all();
		// Appends gather for a moment, so that a burst of small ones costs few writes.
		w.wake.wait_for(guard, kGatherTime, [&] { return w.stopping; });
	}
	w.ended = true;
	w.progress.notify_all();
}

void FinishAtExit()
{
	StandardOutput::Finish();
}

// Writer mutex held.
bool StartWriter(Writer& w)
{
	try {
		w.thread = std::thread(WriterThread);
	} catch (const std::system_error&) {
		return false;
	}
	static std::once_flag once;
	std::call_once(once, [] {
		std::atexit(FinishAtExit);
		std::at_quick_exit(FinishAtExit);
	});
	return true;
}

// Writer mutex held. Waits until `finished` while bytes keep going out; false after
// kPatience without any.
bool WaitWhileWriting(Writer& w, std::unique_lock<std::mutex>& guard,
	const std::function<bool()>& finished)
{
	uint64_t seen = w.done;
	auto deadline = std::chrono::steady_clock::now() + kPatience;
	while (!finished()) {
		w.progress.wait_for(guard, std::chrono::milliseconds(20));
		if (w.done != seen) {
			seen = w.done;
			deadline = std::chrono::steady_clock::now() + kPatience;
		} else if (std::chrono::steady_clock::now() >= deadline) {
			return false;
		}
	}
	return true;
}

}  // namespace

void StandardOutput::Write(const char* bytes, size_t length)
{
	if (bytes == nullptr || length == 0)
		return;
	Writer& w = TheWriter();
	std::unique_lock<std::mutex> guard(w.mutex);
	if (w.readerGone)
		return;
	if (!w.thread.joinable())
		w.terminal = isatty(STDOUT_FILENO) == 1;
	Append(w, bytes, length);
	if (!w.thread.joinable() && !StartWriter(w)) {
		// No thread to be had: write here.
		std::vector<std::string> batch = w.pending.Take();
		guard.unlock();
		WriteBlocks(w, batch);
		return;
	}
	bool wake = !w.awake;
	w.awake = true;
	bool full = Buffered(w) > w.mostBuffered;
	guard.unlock();
	if (wake)
		w.wake.notify_one();
	if (full) {
		guard.lock();
		WaitForRoom(w, guard);
	}
}

void StandardOutput::Finish()
{
	Writer& w = TheWriter();
	std::unique_lock<std::mutex> guard(w.mutex);
	if (!w.thread.joinable())
		return;
	FlushTerminalText(w);
	w.stopping = true;
	w.wake.notify_all();
	if (!WaitWhileWriting(w, guard, [&] { return w.ended; })) {
		// The reader takes nothing: interrupt the write it blocks in.
		w.giveUp = true;
		pthread_t writer = w.thread.native_handle();
		Interrupter::Begin(writer);
		w.progress.wait(guard, [&] { return w.ended; });
		Interrupter::End(writer);
	}
	std::thread thread = std::move(w.thread);
	w.stopping = w.ended = false;
	w.giveUp = false;
	guard.unlock();
	thread.join();
}

void KitTestAccess::FinishStandardOutput()
{
	StandardOutput::Finish();
}

void KitTestAccess::SetStandardOutputBound(size_t bytes)
{
	Writer& w = TheWriter();
	std::lock_guard<std::mutex> guard(w.mutex);
	w.mostBuffered = bytes == 0 ? kMostBuffered : bytes;
}

size_t KitTestAccess::BufferedStandardOutput()
{
	Writer& w = TheWriter();
	std::lock_guard<std::mutex> guard(w.mutex);
	return size_t(Buffered(w));
}
