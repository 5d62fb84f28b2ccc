// One WHOIS lookup (RFC 3912): connect to port 43 of the marked server, send the query
// and CR LF, and show the reply until the server closes the connection.
#include <Menu.h>
#include <MenuItem.h>
#include <Network.h>
#include <StandardOutput.h>
#include <TextControl.h>
#include <TextView.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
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

// A failed step ends the program once the person has read why (the kit writes what
// standard output still holds on the way out).
[[noreturn]] void Fail(const char* text)
{
	ShowAlert("Zembrik Error", text);
	std::quick_exit(1);
}

// How the reply ended, by the status it leaves: a line short enough for the status view.
enum class ReplyEnd { Ended, Stalled, CutOff };

const char* FinalStatus(ReplyEnd end)
{
	switch (end) {
		case ReplyEnd::Stalled:
			return "The server stopped answering\n";
		case ReplyEnd::CutOff:
			return "Connection failed mid-reply\n";
		default:
			return "";
	}
}

// A receive interrupted because the window is asked to close ends the reply as a close
// by the server does. So does an error before the first byte: a server that closes at
// once, without reading the request, resets the connection.
ReplyEnd EndOfReply(ssize_t received, int error, bool anyReceived)
{
	if (received < 0 && (error == EAGAIN || error == EWOULDBLOCK))
		return ReplyEnd::Stalled;
	if (received < 0 && error != EINTR && anyReceived)
		return ReplyEnd::CutOff;
	return ReplyEnd::Ended;
}

// A call that failed with EINTR for another reason than the window closing (a stop and
// continue, a debugger attaching) is to be made again.
bool Interrupted(ssize_t result, const BLooper& window)
{
	return result < 0 && errno == EINTR && !window.QuitRequestPending();
}

enum class Connection { Made, Failed, Abandoned };

// An interrupted connect goes on in the background: wait for it, within the same time.
Connection Connect(int socket, const sockaddr_in& address, const BLooper& window)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kConnectTimeoutSeconds);
	int result = connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
	while (Interrupted(result, window)) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - std::chrono::steady_clock::now());
		result = finishconnect(socket, int(std::max<int64_t>(left.count(), 0)));
	}
	if (result == 0)
		return Connection::Made;
	return errno == EINTR ? Connection::Abandoned : Connection::Failed;
}

ssize_t Receive(int socket, char* buffer, const BLooper& window)
{
	ssize_t received;
	do
		received = recv(socket, buffer, kChunkSize, 0);
	while (Interrupted(received, window));
	return received;
}

void SetTimeout(int socket, int option, int seconds)
{
	timeval timeout = {seconds, 0};
	setsockopt(socket, SOL_SOCKET, option, &timeout, sizeof timeout);
}

// Sends "query\r\n" in one call, or more after an interruption. The chunk buffer serves
// when the request fits in it; a longer query gets a buffer of its own.
void SendRequest(int socket, const char* query, char* chunkBuffer, size_t chunkBufferSize,
	const BLooper& window)
{
	size_t length = std::strlen(query) + 2;
	std::vector<char> ownBuffer;
	char* request = chunkBuffer;
	if (length + 1 > chunkBufferSize) {
		ownBuffer.resize(length + 1);
		request = ownBuffer.data();
	}
	std::snprintf(request, length + 1, "%s\r\n", query);
	for (size_t sent = 0; sent < length;) {
		ssize_t n = send(socket, request + sent, length - sent, 0);
		if (n > 0)
			sent += size_t(n);
		else if (!Interrupted(n, window))
			break;
	}
}

// Echoes and shows each chunk as it arrives, until the reply ends or the window is
// asked to close.
ReplyEnd ReceiveReply(int socket, char* buffer, BTextView* response, const BLooper& window)
{
	for (bool anyReceived = false;; anyReceived = true) {
		ssize_t received = Receive(socket, buffer, window);
		if (received <= 0)
			return EndOfReply(received, errno, anyReceived);
		buffer[received] = '\0';
		// The chunk goes on by its length, not as a text: a NUL in it hides nothing.
		StandardOutput::Write(buffer, size_t(received));
		response->Insert(buffer, int32(received));
		if (window.QuitRequestPending())
			return ReplyEnd::Ended;
	}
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
	// Close-on-exec: a program started meanwhile (by the file chooser, say) never holds
	// the connection open.
	int sd = socket(host->h_addrtype, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
	Connection connection = Connect(sd, address, *this);
	// Abandoned because the window is closing: the lookup just ends.
	if (connection == Connection::Failed)
		Fail("Unable to connect to remote socket!");

	ReplyEnd end = ReplyEnd::Ended;
	if (connection == Connection::Made) {
		SendRequest(sd, fWhois->Text(), buffer, sizeof buffer, *this);
		fStatus->SetText("Receiving data...");
		SetTimeout(sd, SO_RCVTIMEO, kReplyTimeoutSeconds);
		end = ReceiveReply(sd, buffer, fResponse, *this);
	}

	fStatus->SetText("Closing socket\n");
	closesocket(sd);
	fStatus->SetText(FinalStatus(end));
}
