// Writing all of a buffer to a descriptor, for the kit's writers (standard output, a
// saved reply).
#pragma once

#include <cstddef>
#include <functional>

// Writes length bytes to fd, at most `most` a call, until all are written, stop() says
// so (asked before every call, also after a signal cut one short, so that an interrupt
// can end a write nobody takes) or a call fails. A descriptor made non-blocking is
// waited for. wrote(n) hears of every call that wrote n bytes. Returns 0, ECANCELED
// when stopped, or write's error (EIO for a call that wrote nothing).
int WriteFully(int fd, const void* bytes, size_t length, size_t most,
	const std::function<bool()>& stop, const std::function<void(size_t)>& wrote);
