/*
 * Runs the current gtest test a second time as a child process that sees temporary files in place
 * of /etc/hosts and /etc/resolv.conf. An environment variable tells the two runs apart: the outer
 * run writes the files, waits for the child and turns its exit status into an expectation, while
 * the inner run finds the variable set and goes on with the test body. A separate function holds
 * UDP port 53 on loopback without reading from it.
 */
#include "PrivateEtc.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

const char* const kInside = "ZEMBRIK_PRIVATE_ETC";

}  // namespace

bool InsidePrivateEtc(const std::string& hosts, const std::string& resolver)
{
	if (std::getenv(kInside) != nullptr)
		return true;
	if (geteuid() != 0) {
		ADD_FAILURE() << "needs root for a mount namespace";
		return false;
	}
	char folder[] = "/tmp/zembrik-etc-XXXXXX";
	EXPECT_NE(mkdtemp(folder), nullptr);
	std::string hostsFile = std::string(folder) + "/hosts";
	std::string resolverFile = std::string(folder) + "/resolv.conf";
	std::ofstream(hostsFile) << hosts;
	std::ofstream(resolverFile) << resolver;
	const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
	std::string filter =
		std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
	std::string program = "/proc/self/exe";
	char self[4096] = {};
	// The link is resolved in this process: once the shell runs the script, /proc/self would be
	// the shell.
	ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
	if (length > 0)
		program.assign(self, size_t(length));
	std::string script = "mount --bind '" + hostsFile + "' /etc/hosts && mount --bind '"
		+ resolverFile + "' /etc/resolv.conf && " + kInside + "=1 exec '" + program + "' '" + filter
		+ "'";
	pid_t child = fork();
	if (child == 0) {
		execlp("unshare", "unshare", "--mount", "sh", "-c", script.c_str(), (char*)nullptr);
		// Reached only when the exec fails; _exit keeps the forked copy from running the test
		// program's exit handlers.
		_exit(127);
	}
	int status = 0;
	waitpid(child, &status, 0);
	unlink(hostsFile.c_str());
	unlink(resolverFile.c_str());
	rmdir(folder);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
		<< "the test failed in its namespace (its output is above)";
	return false;
}

int SilentNameServer()
{
	int silent = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	sockaddr_in where = {};
	where.sin_family = AF_INET;
	where.sin_port = htons(53);
	where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (silent >= 0 && bind(silent, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
		close(silent);
		return -1;
	}
	return silent;
}
