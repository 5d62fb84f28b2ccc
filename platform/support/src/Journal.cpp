// Whether standard output is the journal's stream, as systemd documents it: the
// variable JOURNAL_STREAM holds "device:inode" of the stream it connected.
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "StandardOutput.h"

bool StandardOutput::IsJournal()
{
	const char* stream = std::getenv("JOURNAL_STREAM");
	if (stream == nullptr)
		return false;
	uintmax_t device = 0, inode = 0;
	char rest = 0;
	if (std::sscanf(stream, "%" SCNuMAX ":%" SCNuMAX "%c", &device, &inode, &rest) != 2)
		return false;
	struct stat output;
	if (fstat(STDOUT_FILENO, &output) != 0)
		return false;
	return uintmax_t(output.st_dev) == device && uintmax_t(output.st_ino) == inode;
}
