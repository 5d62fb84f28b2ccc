// BNodeInfo: type information of a node. The preferred application is kept in the
// extended attribute "user.BEOS:PREF_APP"; without extended attributes, tagging fails
// and says so only in its result.
#pragma once

#include "Node.h"

enum app_verb { B_OPEN = 0 };

class BNodeInfo {
public:
	BNodeInfo() = default;
	explicit BNodeInfo(BNode* node) { SetTo(node); }

	status_t SetTo(BNode* node);
	status_t InitCheck() const { return fNode != nullptr ? B_OK : B_NO_INIT; }

	status_t SetPreferredApp(const char* signature, app_verb verb = B_OPEN);
	// Copies the signature into a buffer of at least 256 bytes.
	status_t GetPreferredApp(char* signature, app_verb verb = B_OPEN) const;

private:
	BNode* fNode = nullptr;
};

constexpr const char* kPreferredAppAttribute = "user.BEOS:PREF_APP";
