/*
 * Passes a followed view's appended bytes on to the views that show the same text, and keeps a
 * table that finds such a group by its name. Follow copies the store's bytes into a view and puts
 * it in the list; Appended then inserts into it until Replaced, Gone or Leave takes it off. The
 * table holds weak pointers, so an entry keeps no group alive.
 */
#include "TextFollowers.h"

#include <algorithm>
#include <map>

#include "TextStore.h"
#include "TextView.h"

namespace {

std::mutex sNamesMutex;
std::map<std::string, std::weak_ptr<TextFollowers>> sNames;  // guarded by sNamesMutex
uint64_t sLastName = 0;  // guarded by sNamesMutex

}  // namespace

std::shared_ptr<TextFollowers> TextFollowers::Make(std::shared_ptr<TextStore> store)
{
	auto followers = std::make_shared<TextFollowers>(std::move(store));
	std::lock_guard<std::mutex> guard(sNamesMutex);
	followers->fName = std::to_string(++sLastName);
	sNames[followers->fName] = followers;
	return followers;
}

TextFollowers::TextFollowers(std::shared_ptr<TextStore> store) : fStore(std::move(store))
{
}

TextFollowers::~TextFollowers()
{
	std::lock_guard<std::mutex> guard(sNamesMutex);
	sNames.erase(fName);
}

// An entry whose last owner has gone but which the destructor has not yet erased gives null, as an
// unknown name does.
std::shared_ptr<TextFollowers> TextFollowers::Named(const std::string& name)
{
	std::lock_guard<std::mutex> guard(sNamesMutex);
	auto found = sNames.find(name);
	return found != sNames.end() ? found->second.lock() : nullptr;
}

void TextFollowers::Appended(const char* bytes, size_t length)
{
	std::lock_guard<std::mutex> guard(fMutex);
	for (BTextView* view : fViews)
		view->Insert(bytes, int32(length));
}

void TextFollowers::Replaced()
{
	std::lock_guard<std::mutex> guard(fMutex);
	fViews.clear();
}

void TextFollowers::Gone()
{
	std::lock_guard<std::mutex> guard(fMutex);
	fGone = true;
	fViews.clear();
}

bool TextFollowers::Follow(BTextView* follower)
{
	std::lock_guard<std::mutex> writing(fStore->writeMutex);
	{
		std::lock_guard<std::mutex> guard(fMutex);
		if (fGone)
			return false;
	}
	// No append comes between the copy and the joining: both under the write mutex.
	const ByteBuffer& bytes = fStore->Bytes();
	follower->SetText(bytes.Data(), int32(bytes.Size()));
	std::lock_guard<std::mutex> guard(fMutex);
	fViews.push_back(follower);
	return true;
}

// Waits for an append under way, which inserts with the same mutex held; after it no append
// reaches the follower.
void TextFollowers::Leave(BTextView* follower)
{
	std::lock_guard<std::mutex> guard(fMutex);
	fViews.erase(std::remove(fViews.begin(), fViews.end(), follower), fViews.end());
}
