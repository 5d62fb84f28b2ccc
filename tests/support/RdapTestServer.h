// The project's RDAP test server (rdap_test_server.py) on 127.0.0.1, over HTTPS with a
// certificate made for the test, and the environment that points Zembrik at it: the
// bootstrap location, the CA file and a private cache folder. Loopback only.
#pragma once

#include <sys/types.h>

#include <string>

class RdapTestServer {
public:
	RdapTestServer();
	~RdapTestServer();
	RdapTestServer(const RdapTestServer&) = delete;
	RdapTestServer& operator=(const RdapTestServer&) = delete;

	// False (and Error() says why) when openssl or python3 could not start it.
	bool Start();
	const std::string& Error() const { return fError; }

	// "https://127.0.0.1:PORT/" and "https://localhost:PORT/".
	std::string RegistryBase() const;
	std::string RegistrarBase() const;
	std::string BootstrapBase() const { return RegistryBase() + "bootstrap/"; }
	const std::string& CaFile() const { return fCert; }
	const std::string& CacheFolder() const { return fCache; }
	// A CA file that does not vouch for the server.
	const std::string& OtherCaFile() const { return fOtherCert; }
	const std::string& Folder() const { return fFolder; }

	// Sets ZEMBRIK_RDAP_BOOTSTRAP, CURL_CA_BUNDLE and XDG_CACHE_HOME for this process,
	// and unsets the proxy variables.
	void Export() const;
	// Makes the bootstrap files answer 503 (true) or again normally.
	void SetBootstrapDown(bool down) const;
	// The paths asked for so far, one a line.
	std::string Requests() const;

private:
	bool MakeCertificate(const std::string& cert, const std::string& key);

	std::string fFolder, fCert, fKey, fOtherCert, fCache, fError;
	int fRegistryPort = 0, fRegistrarPort = 0;
	pid_t fPid = -1;
};
