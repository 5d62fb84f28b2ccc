// Tests that need names of their own (/etc/hosts) or a name server of their own
// (/etc/resolv.conf) run again in a mount namespace of their own, where those files are
// bind-mounted over the system's. Needs root, as the loopback port tests do.
#pragma once

#include <string>

// True inside the private namespace: the test goes on. Outside, runs the current test
// again in a namespace with these files and reports how it went there; false then (the
// caller returns).
bool InsidePrivateEtc(const std::string& hosts, const std::string& resolver);

// A name server on 127.0.0.1 port 53 that never answers (a UDP socket nobody reads):
// its descriptor, or -1. For a resolver.conf of "nameserver 127.0.0.1".
int SilentNameServer();
