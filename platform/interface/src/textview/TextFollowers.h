// The views that show another view's text in a window of their own and take what is
// appended to it, until its text is next replaced. Shared by the followed view and
// its followers, each of which may go first.
//
// Lock order: the followed view's write mutex, then `mutex`, then a follower's write
// mutex. A follower's own text is never followed.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BTextView;
class TextStore;

class TextFollowers {
public:
	// Followers of the view whose bytes `store` holds.
	static std::shared_ptr<TextFollowers> Make(std::shared_ptr<TextStore> store);
	explicit TextFollowers(std::shared_ptr<TextStore> store);
	~TextFollowers();

	// What names the followed view in a message, and finds it again while it lives.
	const std::string& Name() const { return fName; }
	static std::shared_ptr<TextFollowers> Named(const std::string& name);

	// With the followed view's write mutex held.
	void Appended(const char* bytes, size_t length);
	void Replaced();
	// The followed view goes.
	void Gone();

	// A follower takes the text as it stands and then what is appended.
	bool Follow(BTextView* follower);
	void Leave(BTextView* follower);

private:
	std::shared_ptr<TextStore> fStore;
	std::string fName;
	std::mutex fMutex;
	bool fGone = false;  // guarded by fMutex
	std::vector<BTextView*> fViews;  // guarded by fMutex
};
