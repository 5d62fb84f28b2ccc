// Writing a view's bytes over a file without ever leaving it half-written, and without
// being led by another user's link.
//
// Everything happens through one descriptor of the folder: the bytes go to a new file
// of a short random name (O_CREAT | O_EXCL, mode 0600), which takes the target's name
// with renameat once written and synced; then the folder is synced. A link under the
// chosen name is followed only when it belongs to the person saving or its folder is
// writable by nobody but its owner; otherwise the link itself is replaced. A replaced
// file's permission bits (0777, never set-user-id or set-group-id) carry over; a new
// file gets 0666 less the umask.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

class TextStore;

// What a save in progress shares with whoever ends it early; any thread.
class SaveProgress {
public:
	SaveProgress() = default;
	~SaveProgress();
	SaveProgress(const SaveProgress&) = delete;
	SaveProgress& operator=(const SaveProgress&) = delete;

	// The writing stops at its next step; nothing replaces the target.
	void Cancel() { fCancelled = true; }
	bool Cancelled() const { return fCancelled; }
	// Cancels, and removes the temporary file now, unless it already has the target's
	// name: for a save stuck in a write or sync that the program will not wait for.
	void Abandon();

	// The writer's steps. The temporary `name` exists in `folder` (kept open here).
	void Created(int folder, const std::string& name);
	// Gives the temporary the target's name: 0, ECANCELED once cancelled (the
	// temporary is then gone), or renameat's error.
	int TakeTargetsPlace(const std::string& target);
	// Removes the temporary, if it is still there.
	void Discard();

private:
	std::atomic<bool> fCancelled{false};
	std::mutex fMutex;  // guards the two below: the temporary is renamed or removed once
	int fFolder = -1;  // a descriptor of the temporary's folder, while it exists
	std::string fTemporary;
};

namespace ReplyFile {

// "" once written, or when cancelled (progress.Cancelled()); else why it failed.
std::string Write(const TextStore& store, const std::string& path, SaveProgress& progress);

}  // namespace ReplyFile
