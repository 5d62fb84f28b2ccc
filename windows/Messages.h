// Message codes of the program.
#pragma once

#include <SupportDefs.h>

enum : uint32 {
	MSG_ADD_SERVER_OK = 16000,
	MSG_WHOIS = 16001,
	MSG_SERVER_CHOSEN = 16002,
	MSG_ADD_NEW_SERVER = 16003,
	MSG_SERVER_ADDED = 17000,
	// Ours: Escape and the reply's "Stop Lookup"; a referral's link, its menu entry
	// and Ctrl+Enter.
	MSG_STOP_LOOKUP = 16010,
	MSG_FOLLOW_REFERRAL = 16011,
	// The "RDAP" item of the server menu, and the RDAP reply's "Show Raw Reply".
	MSG_RDAP_CHOSEN = 16100,
	MSG_RDAP_SHOW_RAW = 16101,
	MSG_CONNECT_FAILED = 123456,
	// Our own: Ctrl+L, the keyboard to the query field.
	MSG_FOCUS_QUERY = 16110,
	// Our own: "Open in Window" of the reply, to the application; "source" names the reply.
	MSG_OPEN_REPLY_WINDOW = 16111,
};
