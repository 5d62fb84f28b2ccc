// Posts kit messages to a running program over the D-Bus session bus, as any other
// program of the user's could.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct sd_bus;

using Fields = std::vector<std::pair<std::string, std::string>>;

class BusClient {
public:
	BusClient();  // the session bus; Connected() tells whether there is one
	~BusClient();
	BusClient(const BusClient&) = delete;
	BusClient& operator=(const BusClient&) = delete;

	bool Connected() const { return fBus != nullptr; }
	bool HasName(const std::string& name, int timeoutMs = 5000);

	// "" on success, else the D-Bus error name and text. window < 0: the application.
	std::string Post(const std::string& destination, int window, uint32_t code,
		const Fields& fields = {});
	// Calls the method with arguments of any signature (for bad input).
	std::string CallRaw(const std::string& destination, const char* method, const char* types, ...);
	// Posts `count` messages without waiting between them; returns the failures.
	int PostBurst(const std::string& destination, int window, uint32_t code, int count);

private:
	sd_bus* fBus = nullptr;
};
