// One WHOIS lookup (RFC 3912): connect to port 43 of the marked server, send the query
// and CR LF, and show the reply until the server closes the connection.
#include <Menu.h>
#include <Network.h>
#include <TextControl.h>
#include <TextView.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../windows/ShowAlert.h"
#include "../windows/ZembrikWindow.h"

namespace {

constexpr uint16 kWhoisPort = 43;
constexpr int kChunkSize = 64;
constexpr int kConnectTimeoutSeconds = 10;
constexpr int kReplyTimeoutSeconds = 30;

// A failed step ends the program once the person has read why.
[[noreturn]] void Fail(const char* text)
{
	ShowAlert("Zembrik Error", text);
	std::fflush(stdout);
	std::quick_exit(1);
}

void SetTimeout(int socket, int option, int seconds)
{
	timeval timeout = {seconds, 0};
	setsockopt(socket, SOL_SOCKET, option, &timeout, sizeof timeout);
}

// Sends "query\r\n" in one call. The chunk buffer serves when the request fits in it;
// a longer query gets a buffer of its own.
void SendRequest(int socket, const char* query, char* chunkBuffer, size_t chunkBufferSize)
{
	size_t length = std::strlen(query) + 2;
	std::vector<char> ownBuffer;
	char* request = chunkBuffer;
	if (length + 1 > chunkBufferSize) {
		ownBuffer.resize(length + 1);
		request = ownBuffer.data();
	}
	std::snprintf(request, length + 1, "%s\r\n", query);
	send(socket, request, length, 0);
}

}  // namespace

void ZembrikWindow::Whois()
{
	char buffer[kChunkSize + 1];

	fResponse->SetText("");
	BMenuItem* marked = fServerMenu->FindMarked();
	if (marked == nullptr) {
		fStatus->SetText("No server chosen\n");
		return;
	}
	const char* server = marked->Label();

	fStatus->SetText("Resolving host name...\n");
	hostent* host = gethostbyname(server);
	if (host == nullptr)
		Fail("Unable to resolve host name!");

	fStatus->Insert("Opening socket\n");
	int sd = socket(host->h_addrtype, SOCK_STREAM, 0);
	if (sd < 0)
		Fail("Unable to open socket!");

	sockaddr_in address;
	std::memset(&address, 0, sizeof address);
	address.sin_family = sa_family_t(host->h_addrtype);

	fStatus->SetText("Binding socket\n");
	if (bind(sd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
		Fail("Unable to bind socket!");

	size_t addressLength = std::min(size_t(host->h_length), sizeof address.sin_addr);
	std::memcpy(&address.sin_addr, host->h_addr_list[0], addressLength);
	address.sin_port = __swap_int16(kWhoisPort);

	fStatus->SetText("Connecting socket\n");
	SetTimeout(sd, SO_SNDTIMEO, kConnectTimeoutSeconds);
	if (connect(sd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
		Fail("Unable to connect to remote socket!");

	SendRequest(sd, fWhois->Text(), buffer, sizeof buffer);

	fStatus->SetText("Receiving data...");
	SetTimeout(sd, SO_RCVTIMEO, kReplyTimeoutSeconds);
	bool stalled = false;
	for (;;) {
		ssize_t received = recv(sd, buffer, kChunkSize, 0);
		if (received <= 0) {
			stalled = received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
			break;
		}
		buffer[received] = '\0';
		std::fputs(buffer, stdout);
		fResponse->Insert(buffer);
	}
	std::fflush(stdout);

	fStatus->SetText("Closing socket\n");
	closesocket(sd);
	fStatus->SetText(stalled ? "The server stopped answering\n" : "");
}
