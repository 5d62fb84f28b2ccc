// The file name a save of a reply proposes, made from its query.
#pragma once

#include <string>

// "google.com.txt" for "google.com": never a path, never hidden, never a control
// character, at most kLongestReplyFileName bytes; "reply.txt" for a query with nothing
// usable.
std::string ReplyFileName(const std::string& query);

constexpr size_t kLongestReplyFileName = 128;
