#include "Connections.h"

#include <arpa/inet.h>

#include <cstdio>
#include <fstream>

int CountConnecting(const std::string& address)
{
	in_addr host = {};
	if (inet_pton(AF_INET, address.c_str(), &host) != 1)
		return 0;
	// The table shows the address as the host's own reading of its four bytes.
	char remote[32];
	std::snprintf(remote, sizeof remote, "%08X:%04X", unsigned(host.s_addr), 43u);
	constexpr const char* kSynSent = "02";
	std::ifstream table("/proc/net/tcp");
	std::string line;
	std::getline(table, line);  // the heading
	int count = 0;
	while (std::getline(table, line)) {
		char local[64], peer[64], state[8];
		if (std::sscanf(line.c_str(), "%*s %63s %63s %7s", local, peer, state) == 3
			&& remote == std::string(peer) && kSynSent == std::string(state))
			count++;
	}
	return count;
}
