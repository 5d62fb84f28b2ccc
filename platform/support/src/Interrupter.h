// Cuts short what a thread is blocked in, so that a looper asked to quit from another
// thread ends its current message soon.
//
// - Interrupting a thread sends it a signal whose handler does nothing, installed
//   without SA_RESTART: a blocking system call it is in (recv, connect, send, write)
//   fails with EINTR. A signal that lands between two calls is lost, so the kit's
//   interrupting thread sends it again every 20 ms until End.
// - A wait of the kit's own that no signal ends (an alert waiting for its button)
//   registers a CancelScope on its thread; interrupting the thread calls its cancel.
// - The interrupting thread runs only while some thread is interrupted, and is detached:
//   it touches only state that is never destroyed. Its mutex is taken last: it never
//   takes another lock while holding it, except what a cancel takes (an alert's answer).
#pragma once

#include <pthread.h>

#include <functional>

namespace Interrupter {

void Begin(pthread_t thread);
void End(pthread_t thread);

// While it lives, interrupting the thread that made it calls `cancel` (on another
// thread, perhaps more than once).
class CancelScope {
public:
	explicit CancelScope(std::function<void()> cancel);
	~CancelScope();
	CancelScope(const CancelScope&) = delete;
	CancelScope& operator=(const CancelScope&) = delete;

private:
	std::function<void()> fCancel;
	pthread_t fThread;
};

}  // namespace Interrupter
