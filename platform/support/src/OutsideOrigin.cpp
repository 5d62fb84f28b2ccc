/*
 * Ties what an outside message sets off to that message. Handling notes, per thread, the message
 * being handled, and OfMessageBeingHandled gives its origin to whoever asks meanwhile. `finished`
 * runs once, when the last shared holder goes.
 */
#include "OutsideOrigin.h"

#include "KitTestAccess.h"

namespace {
thread_local const BMessage* tBeingHandled = nullptr;
}

OutsideOrigin::~OutsideOrigin()
{
	if (fFinished)
		fFinished();
}

void OutsideOrigin::Mark(BMessage* message, std::function<void()> finished)
{
	message->fOrigin = std::make_shared<const OutsideOrigin>(std::move(finished));
}

void KitTestAccess::MarkFromOutside(BMessage* message, std::function<void()> finished)
{
	OutsideOrigin::Mark(message, std::move(finished));
}

std::shared_ptr<const OutsideOrigin> OutsideOrigin::OfMessageBeingHandled()
{
	return tBeingHandled != nullptr ? tBeingHandled->fOrigin : nullptr;
}

size_t OutsideOrigin::Bytes(const BMessage& message)
{
	size_t bytes = sizeof(BMessage);
	for (size_t f = 0; f < message.fFields.size(); f++) {
		const BMessage::Field& field = message.fFields[f];
		bytes += sizeof field + field.name.size() + field.first.size();
		// From 1, as the first value is counted with its field above.
		for (size_t i = 1; i < field.Count(); i++)
			bytes += sizeof(SharedText) + field.Value(i).size();
	}
	return bytes;
}

OutsideOrigin::Handling::Handling(const BMessage* message) : fPrevious(tBeingHandled)
{
	tBeingHandled = message;
}

OutsideOrigin::Handling::~Handling()
{
	// Back to the outer message, so that scopes can nest.
	tBeingHandled = fPrevious;
}
