// BNode: an open file system node. BFile is the only kind the kit opens.
#pragma once

#include "SupportDefs.h"

class BNode {
public:
	BNode() = default;
	virtual ~BNode();
	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;

	status_t InitCheck() const { return fFd >= 0 ? B_OK : B_NO_INIT; }
	void Unset();

private:
	friend class BDirectory;
	friend class BNodeInfo;

	void Adopt(int fd);

	int fFd = -1;
};
