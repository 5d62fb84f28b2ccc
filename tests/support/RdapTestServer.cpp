/*
 * Runs a Python HTTPS server as a child process, with throwaway certificates in a temporary
 * folder. Start makes two certificate pairs, spawns the script and waits for the line that carries
 * its two ports; the base URLs are built from those ports, so they are of use only after Start has
 * succeeded. Export points this process's environment at the server, and the control and log calls
 * reach it through libcurl. The destructor ends the child before it removes the folder.
 */
#include "RdapTestServer.h"

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Spawn.h"
#include "TemporarySettings.h"

extern char** environ;

namespace {

std::string ReadLine(int descriptor)
{
	std::string line;
	char c;
	while (read(descriptor, &c, 1) == 1 && c != '\n')
		line += c;
	return line;
}

// A libcurl write callback: returning another count than it was given would make the transfer
// fail.
size_t Append(char* bytes, size_t size, size_t count, void* data)
{
	static_cast<std::string*>(data)->append(bytes, size * count);
	return size * count;
}

}  // namespace

RdapTestServer::RdapTestServer() : fFolder(MakeTemporaryFolder())
{
	fCert = fFolder + "/cert.pem";
	fKey = fFolder + "/key.pem";
	fOtherCert = fFolder + "/other-cert.pem";
	fCache = fFolder + "/cache";
}

RdapTestServer::~RdapTestServer()
{
	if (fPid > 0) {
		kill(fPid, SIGTERM);
		waitpid(fPid, nullptr, 0);
	}
	RemoveFolder(fFolder);
}

bool RdapTestServer::MakeCertificate(const std::string& cert, const std::string& key)
{
	std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1"
						  " -nodes -days 2 -subj /CN=localhost"
						  " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '"
		+ key + "' -out '" + cert + "' >/dev/null 2>&1";
	return std::system(command.c_str()) == 0;
}

bool RdapTestServer::Start()
{
	if (!MakeCertificate(fCert, fKey) || !MakeCertificate(fOtherCert, fFolder + "/other-key.pem")) {
		fError = "openssl could not make a certificate";
		return false;
	}
	std::string script = RDAP_TEST_SERVER;
	std::string replies = RDAP_REPLIES_DIR;
	std::vector<char*> argv = {const_cast<char*>("python3"), script.data(), fCert.data(),
		fKey.data(), replies.data(), nullptr};
	SpawnedProcess process = SpawnWithOutput(argv.data(), environ, false);
	fPid = process.pid;
	if (fPid < 0) {
		fError = "python3 could not be started";
		return false;
	}
	// Blocks until the script prints a line or closes its output. "ports 4001 4002" sets the
	// registry port to 4001 and the registrar port to 4002; an early exit gives an empty line and
	// the error below.
	std::string line = ReadLine(process.output);
	close(process.output);
	if (std::sscanf(line.c_str(), "ports %d %d", &fRegistryPort, &fRegistrarPort) != 2) {
		fError = "the RDAP test server did not start: " + line;
		return false;
	}
	return true;
}

std::string RdapTestServer::RegistryBase() const
{
	return "https://127.0.0.1:" + std::to_string(fRegistryPort) + "/";
}

std::string RdapTestServer::RegistrarBase() const
{
	return "https://localhost:" + std::to_string(fRegistrarPort) + "/";
}

void RdapTestServer::Export() const
{
	setenv("ZEMBRIK_RDAP_BOOTSTRAP", BootstrapBase().c_str(), 1);
	setenv("CURL_CA_BUNDLE", fCert.c_str(), 1);
	setenv("XDG_CACHE_HOME", fCache.c_str(), 1);
	for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
		unsetenv(proxy);
}

namespace {

std::string Get(const std::string& url, const std::string& ca)
{
	std::string body;
	CURL* easy = curl_easy_init();
	curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
	curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
	// An empty proxy string overrides proxy variables that are still set in the environment.
	curl_easy_setopt(easy, CURLOPT_PROXY, "");
	curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
	curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
	curl_easy_perform(easy);
	curl_easy_cleanup(easy);
	return body;
}

}  // namespace

void RdapTestServer::SetBootstrapDown(bool down) const
{
	Get(RegistryBase() + (down ? "control/bootstrap-down" : "control/bootstrap-up"), fCert);
}

std::string RdapTestServer::Requests() const
{
	return Get(RegistryBase() + "requests", fCert);
}
