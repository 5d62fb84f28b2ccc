// Results and the system's error numbers, both ways, from one table.
#include <cerrno>
#include <cstring>

#include "ErrnoStatus.h"

namespace {

struct ErrnoStatus {
	int error;
	status_t status;
};

const ErrnoStatus kErrnoStatuses[] = {
	{ENOMEM, B_NO_MEMORY},
	{EINVAL, B_BAD_VALUE},
	{ENOENT, B_ENTRY_NOT_FOUND},
	{EEXIST, B_FILE_EXISTS},
	{ENOTDIR, B_NOT_A_DIRECTORY},
	{EACCES, B_PERMISSION_DENIED},
	{ENOTSUP, B_NOT_SUPPORTED},
	{EBUSY, B_BUSY},
	{EIO, B_IO_ERROR},
	{EAGAIN, B_WOULD_BLOCK},
	{EPERM, B_NOT_ALLOWED},
	{EROFS, B_READ_ONLY_DEVICE},
	{ENOSPC, B_DEVICE_FULL},
	{ELOOP, B_LINK_LIMIT},
	{EISDIR, B_IS_A_DIRECTORY},
	{ENAMETOOLONG, B_NAME_TOO_LONG},
	{EMFILE, B_NO_MORE_FDS},
};

// Results of the kit's own that no system error number stands for.
const char* KitText(status_t status)
{
	switch (status) {
		case B_OK:
			return "";
		case B_NO_INIT:
			return "Not initialized";
		case B_BAD_INDEX:
			return "Index out of range";
		case B_NAME_NOT_FOUND:
			return "Name not found";
		case B_NO_MORE_THREADS:
			return "No more threads";
		default:
			return nullptr;
	}
}

}  // namespace

// Zero and negative numbers give B_ERROR, not success, so this belongs after a call that has
// failed.
status_t StatusFromErrno(int error)
{
	for (const ErrnoStatus& known : kErrnoStatuses) {
		if (known.error == error)
			return known.status;
	}
	// A positive number the table lacks is kept by adding the base: 32 becomes B_SYSTEM_ERROR_BASE
	// + 32, which StatusText takes apart again.
	return error > 0 ? B_SYSTEM_ERROR_BASE + error : B_ERROR;
}

const char* StatusText(status_t status)
{
	// B_OK's empty text is not null, so it ends the search here; only nullptr sends the status on
	// to the table.
	if (const char* text = KitText(status))
		return text;
	for (const ErrnoStatus& known : kErrnoStatuses) {
		if (known.status == status)
			return std::strerror(known.error);
	}
	// The base itself is left out, as it would stand for error 0. strerror may reuse its buffer,
	// so a later call can change the text returned.
	if (status > B_SYSTEM_ERROR_BASE && status < B_SYSTEM_ERROR_BASE + 4096)
		return std::strerror(status - B_SYSTEM_ERROR_BASE);
	return "General error";
}
