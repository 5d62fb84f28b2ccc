// Basic types and result codes shared by every part of the kit.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t int32;
typedef uint32_t uint32;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int64_t int64;
typedef uint64_t uint64;
typedef int64_t bigtime_t;
typedef int32 status_t;

enum : status_t {
	B_OK = 0,
	B_ERROR = -1,
	B_NO_MEMORY = -0x7fff0000,
	B_BAD_VALUE,
	B_NO_INIT,
	B_BAD_INDEX,
	B_NAME_NOT_FOUND,
	B_ENTRY_NOT_FOUND,
	B_FILE_EXISTS,
	B_NOT_A_DIRECTORY,
	B_PERMISSION_DENIED,
	B_NOT_SUPPORTED,
	B_BUSY,
	B_IO_ERROR,
	B_NO_MORE_THREADS,  // the system refused to make a thread
	B_WOULD_BLOCK,  // a queue is full
	B_NOT_ALLOWED,
	B_READ_ONLY_DEVICE,
	B_DEVICE_FULL,
	B_LINK_LIMIT,  // a symbolic link where none may be followed
	B_IS_A_DIRECTORY,
	B_NAME_TOO_LONG,
	B_NO_MORE_FDS,
	// Any other reason the system gives: this base plus its error number.
	B_SYSTEM_ERROR_BASE = -0x7ffe0000,
};

// A result in words, as the system says it ("Read-only file system"); "" for B_OK.
const char* StatusText(status_t status);

// Longest file name, its terminating NUL included.
constexpr size_t B_FILE_NAME_LENGTH = 256;
