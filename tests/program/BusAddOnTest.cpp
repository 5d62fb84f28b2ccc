// The built program installed without its bus add-on: it starts and works unreachable
// from outside, says so once on standard error, and maps no D-Bus library.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "BusFixture.h"
#include "Spawn.h"

namespace {

namespace fs = std::filesystem;

const char* const kMissingAddOnLine =
	"zembrik: no messages from outside and no accessibility without the bus add-on";

// bin/zembrik with an add-on folder beside it that holds the other add-ons only.
class WithoutBusAddOn : public Bus {
protected:
	void SetUp() override
	{
		Bus::SetUp();
		// A skip in the base only returns from the base's SetUp, so it has to be asked for here
		// before any files are copied.
		if (IsSkipped())
			return;
		// Two steps up from the binary and down again: a build with x/bin/zembrik has its add-ons
		// in x/lib/zembrik.
		fs::path built(ZEMBRIK_BINARY);
		fs::path addOns = built.parent_path().parent_path() / "lib" / "zembrik";
		fs::create_directories(prefix / "bin");
		fs::create_directories(prefix / "lib" / "zembrik");
		fs::copy_file(built, prefix / "bin" / "zembrik");
		for (const char* kept : {"libzembrik-access.so", "libzembrik-rdap.so"})
			fs::copy_file(addOns / kept, prefix / "lib" / "zembrik" / kept);
	}

	void TearDown() override
	{
		// Runs after a failed or skipped test too. A pid above 0 means the program was started and
		// not yet reaped.
		if (process.pid > 0) {
			kill(process.pid, SIGKILL);
			waitpid(process.pid, nullptr, 0);
		}
		if (process.output >= 0)
			close(process.output);
		fs::remove_all(prefix);
	}

	// With its standard output and error on one pipe, and the accessibility watch on.
	void StartProgram()
	{
		std::vector<std::string> variables;
		for (char** each = environ; *each != nullptr; each++) {
			// Leaves out NO_AT_BRIDGE, which would turn the accessibility watch off; 13 is the
			// length of the name with its equals sign.
			if (std::strncmp(*each, "NO_AT_BRIDGE=", 13) != 0)
				variables.emplace_back(*each);
		}
		// Pointers are taken only once the list is complete, since a growing vector moves its
		// strings.
		std::vector<char*> envp;
		for (std::string& variable : variables)
			envp.push_back(variable.data());
		envp.push_back(nullptr);
		std::string program = (prefix / "bin" / "zembrik").string();
		char* argv[] = {program.data(), nullptr};
		process = SpawnWithOutput(argv, envp.data(), true);
		ASSERT_GT(process.pid, 0);
		// Without this, Written would block on an empty pipe while the program runs.
		fcntl(process.output, F_SETFL, O_NONBLOCK);
	}

	// What the program wrote so far.
	const std::string& Written()
	{
		// Reads until the pipe is empty or closed and adds to what earlier calls read, so the
		// result is the whole output so far.
		char buffer[4096];
		ssize_t length;
		while ((length = read(process.output, buffer, sizeof buffer)) > 0)
			written.append(buffer, size_t(length));
		return written;
	}

	std::string Mappings()
	{
		std::ifstream maps("/proc/" + std::to_string(process.pid) + "/maps");
		return std::string(std::istreambuf_iterator<char>(maps), {});
	}

	// Gives the exit code, 128 plus the signal number if a signal ended the program (9 gives 137),
	// or -1 on timeout. After a timeout the pid is kept, so TearDown still kills the program; once
	// reaped it is cleared, as the number may be reused.
	int WaitForExit(int timeoutMs)
	{
		int status = 0;
		auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
		while (waitpid(process.pid, &status, WNOHANG) == 0) {
			if (std::chrono::steady_clock::now() > until)
				return -1;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		process.pid = -1;
		return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	}

	// The test's own pid in the name keeps runs at the same time apart.
	fs::path prefix = fs::path(testing::TempDir()) / ("zembrik-prefix-" + std::to_string(getpid()));
	SpawnedProcess process;
	std::string written;
};

size_t Count(const std::string& text, const std::string& part)
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		count++;
	return count;
}

}  // namespace

TEST_F(WithoutBusAddOn, TheProgramRunsUnreachableAndSaysSoOnce)
{
	StartProgram();
	unsigned long window = x.WaitForWindow("Zembrik_x86");
	ASSERT_NE(window, 0u);
	EXPECT_TRUE(WaitUntil([&] { return Written().find(kMissingAddOnLine) != std::string::npos; }))
		<< "written: " << Written();
	EXPECT_NE(Written().find("libzembrik-bus.so"), std::string::npos) << Written();
	EXPECT_FALSE(client.HasName("x_vnd.Zembrik.pid" + std::to_string(process.pid), 0));
	std::string maps = Mappings();
	for (const char* library : {"libsystemd", "libgcrypt", "liblzma", "libzstd", "liblz4"})
		EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped";

	x.RequestClose(window);
	EXPECT_EQ(WaitForExit(10000), 0);
	// Counted after the exit, when no second line can follow; what was written stays readable in
	// the pipe.
	EXPECT_EQ(Count(Written(), kMissingAddOnLine), 1u) << Written();
}
