// The benchmarks: Zembrik against the socket floor, the Debian whois client and a
// minimal FLTK program, side by side in one run. Prints a table of medians, spreads
// and ratios, and whether each target is met. Run through bench/run.
#include <KitTestAccess.h>
#include <Menu.h>
#include <MenuField.h>
#include <TextView.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BusClient.h"
#include "KitTestSupport.h"
#include "XDriver.h"
#include "ZembrikProcess.h"
#include "app/ZembrikApp.h"
#include "bare_whois.h"
#include "Display.h"
#include "windows/Messages.h"
#include "windows/ZembrikWindow.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
	return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Sample {
	std::vector<double> values;
	double Median() const
	{
		std::vector<double> sorted = values;
		std::sort(sorted.begin(), sorted.end());
		size_t n = sorted.size();
		return n == 0 ? 0 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
	}
	double Min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
	double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
	std::string Text(const char* unit) const
	{
		char text[96];
		std::snprintf(text, sizeof text, "%.2f %s (%.2f–%.2f)", Median(), unit, Min(), Max());
		return text;
	}
};

FILE* sReport = stdout;  // the table; standard output itself goes to /dev/null

void Row(const std::string& what, const std::string& zembrik, const std::string& reference,
	const std::string& ratio, const std::string& target, const std::string& met)
{
	std::fprintf(sReport, "| %s | %s | %s | %s | %s | %s |\n", what.c_str(), zembrik.c_str(),
		reference.c_str(), ratio.c_str(), target.c_str(), met.c_str());
	std::fflush(sReport);
}

std::string Ratio(double a, double b)
{
	char text[32];
	std::snprintf(text, sizeof text, "%.2f", b > 0 ? a / b : 0);
	return text;
}

pid_t Spawn(std::vector<std::string> arguments, const std::vector<std::string>& environment = {},
	bool quiet = true)
{
	std::vector<char*> argv;
	for (std::string& argument : arguments)
		argv.push_back(argument.data());
	argv.push_back(nullptr);
	std::vector<std::string> envTexts;
	for (char** entry = environ; *entry != nullptr; entry++)
		envTexts.push_back(*entry);
	for (const std::string& extra : environment)
		envTexts.push_back(extra);
	std::vector<char*> envp;
	for (std::string& text : envTexts)
		envp.push_back(text.data());
	envp.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	if (quiet)
		posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	pid_t pid = -1;
	if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
		pid = -1;
	posix_spawn_file_actions_destroy(&actions);
	return pid;
}

void Stop(pid_t pid)
{
	if (pid <= 0)
		return;
	kill(pid, SIGTERM);
	int status;
	waitpid(pid, &status, 0);
}

bool PortAnswers()
{
	int sd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(43);
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	bool ok = connect(sd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
	close(sd);
	return ok;
}

// A WHOIS test server on port 43 answering every query with `size` bytes.
class ServerProcess {
public:
	explicit ServerProcess(size_t size)
	{
		fPid = Spawn({BENCH_TEST_SERVER, "--size", std::to_string(size)});
		WaitUntil(PortAnswers, 5000);
	}
	~ServerProcess() { Stop(fPid); }

private:
	pid_t fPid;
};

// ---- 1. Lookups

struct LookupFigures {
	Sample zembrik, drawn, bare, debian;
};

class InProcessZembrik {
public:
	InProcessZembrik()
	{
		settings.AddServer("127.0.0.1");
		auto* app = new CZembrikApp;
		running = std::make_unique<RunningApp>(app);
		window = static_cast<ZembrikWindow*>(app->WindowAt(0));
		response = static_cast<BTextView*>(window->FindView("ctlResponse"));
		status = static_cast<BTextView*>(window->FindView("ctlStatus"));
		KitTestAccess::SetTextObserver(status, [this](const std::string& text) {
			if (!text.empty())
				return;
			std::lock_guard<std::mutex> guard(mutex);
			endedAt = Clock::now();  // the lookup's end, not when this thread wakes
			ended = true;
			endedChanged.notify_all();
		});
	}
	~InProcessZembrik() { KitTestAccess::SetTextObserver(status, nullptr); }

	// Milliseconds from MSG_WHOIS to the end of the lookup, and then to the drawn reply.
	std::pair<double, double> Lookup(size_t expected, size_t shownLength)
	{
		std::unique_lock<std::mutex> guard(mutex);
		ended = false;
		Clock::time_point start = Clock::now();
		window->PostMessage(MSG_WHOIS);
		endedChanged.wait(guard, [this] { return ended; });
		double lookup = std::chrono::duration<double, std::milli>(endedAt - start).count();
		guard.unlock();
		Clock::time_point end = endedAt;
		if (size_t(response->TextLength()) != expected)
			std::fprintf(sReport, "warning: the response view holds %d of %zu bytes\n",
				response->TextLength(), expected);
		WaitUntil([&] { return KitTestAccess::ShownText(response).size() == shownLength; }, 5000);
		DisplayLoop::Call([] { Fl::flush(); });
		double drawn = MillisecondsSince(end);
		window->Lock();  // the message is finished
		window->Unlock();
		return {lookup, drawn};
	}

	TemporarySettings settings;
	std::unique_ptr<RunningApp> running;
	ZembrikWindow* window = nullptr;
	BTextView* response = nullptr;
	BTextView* status = nullptr;
	std::mutex mutex;
	std::condition_variable endedChanged;
	bool ended = false;
	Clock::time_point endedAt;
};

double DebianWhois()
{
	Clock::time_point start = Clock::now();
	pid_t pid = Spawn({"whois", "-h", "127.0.0.1", "example.com"});
	int status;
	waitpid(pid, &status, 0);
	return MillisecondsSince(start);
}

bool HaveDebianWhois()
{
	return std::system("command -v whois > /dev/null 2>&1") == 0;
}

void BenchLookups(InProcessZembrik& zembrik)
{
	struct Size {
		const char* name;
		size_t bytes;
		int runs;
		double targetRatio;  // 0: none
	};
	const Size sizes[] = {{"2 KiB", 2048, 101, 1.2}, {"64 KiB", 65536, 41, 0}, {"1 MiB", 1 << 20, 15, 1.5}};
	bool debian = HaveDebianWhois();
	for (const Size& size : sizes) {
		ServerProcess server(size.bytes);
		// The filler reply is ASCII with LF line ends: it is shown as it is.
		LookupFigures figures;
		for (int run = 0; run < size.runs + 2; run++) {
			auto [lookup, drawn] = zembrik.Lookup(size.bytes, size.bytes);
			Clock::time_point start = Clock::now();
			bare_whois("127.0.0.1", "example.com", stdout);
			double bare = MillisecondsSince(start);
			double other = debian ? DebianWhois() : 0;
			if (run < 2)
				continue;  // warm-up
			figures.zembrik.values.push_back(lookup);
			figures.drawn.values.push_back(drawn);
			figures.bare.values.push_back(bare);
			figures.debian.values.push_back(other);
		}
		std::string target = size.targetRatio > 0 ? "≤ " + Ratio(size.targetRatio, 1) + " × bare" : "—";
		double ratio = figures.zembrik.Median() / figures.bare.Median();
		std::string met = size.targetRatio > 0 ? (ratio <= size.targetRatio ? "yes" : "NO") : "—";
		Row(std::string("lookup ") + size.name + " vs bare client", figures.zembrik.Text("ms"),
			figures.bare.Text("ms"), Ratio(figures.zembrik.Median(), figures.bare.Median()), target, met);
		if (debian)
			Row(std::string("lookup ") + size.name + " vs Debian whois (process)", figures.zembrik.Text("ms"),
				figures.debian.Text("ms"), Ratio(figures.zembrik.Median(), figures.debian.Median()), "—", "—");
		Row(std::string("reply ") + size.name + " drawn after the lookup's end", figures.drawn.Text("ms"),
			"", "", "≤ 50 ms", figures.drawn.Max() <= 50 ? "yes" : "NO");
	}
}

// ---- 2. Start-up, 3. memory, 4. many servers

// Milliseconds from spawning until a window with `title` is mapped.
double TimeToMapped(const std::vector<std::string>& command, const std::string& title,
	const std::vector<std::string>& environment, pid_t* pidOut = nullptr)
{
	Display* display = XOpenDisplay(nullptr);
	XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
	XSync(display, False);
	Clock::time_point start = Clock::now();
	pid_t pid = Spawn(command, environment);
	double elapsed = -1;
	while (elapsed < 0 && MillisecondsSince(start) < 20000) {
		XEvent event;
		XNextEvent(display, &event);
		if (event.type != MapNotify)
			continue;
		char* name = nullptr;
		if (XFetchName(display, event.xmap.window, &name) && name != nullptr && title == name)
			elapsed = MillisecondsSince(start);
		if (name != nullptr)
			XFree(name);
	}
	XCloseDisplay(display);
	if (pidOut != nullptr)
		*pidOut = pid;
	else
		Stop(pid);
	return elapsed;
}

long PeakResidentKiB(pid_t pid)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind("VmHWM:", 0) == 0)
			return std::atol(line.c_str() + 6);
	}
	return -1;
}

void BenchStartUp(const std::string& config)
{
	Sample zembrik, minimal;
	for (int run = 0; run < 33; run++) {
		double z = TimeToMapped({BENCH_ZEMBRIK}, "Zembrik_x86", {"XDG_CONFIG_HOME=" + config});
		double m = TimeToMapped({BENCH_MINIMAL}, "minimal", {});
		if (run < 2)
			continue;
		zembrik.values.push_back(z);
		minimal.values.push_back(m);
	}
	double ratio = zembrik.Median() / minimal.Median();
	Row("start-up to the main window mapped", zembrik.Text("ms"), minimal.Text("ms") + " minimal FLTK",
		Ratio(zembrik.Median(), minimal.Median()), "≤ 1.30", ratio <= 1.3 ? "yes" : "NO");
}

void BenchMemory(const std::string& config)
{
	const size_t reply = 1 << 20;
	ServerProcess server(reply);
	Sample zembrik, minimal;
	BusClient bus;
	for (int run = 0; run < 3; run++) {
		ZembrikProcess process({{"XDG_CONFIG_HOME", config}});
		std::string name = "x_vnd.Zembrik.pid" + std::to_string(process.Pid());
		if (!bus.Connected() || !bus.HasName(name)) {
			std::fprintf(sReport, "memory: needs the session bus to start the lookup\n");
			return;
		}
		XDriver x;
		x.WaitForWindow("Zembrik_x86");
		bus.Post(name, 0, MSG_WHOIS);
		WaitUntil([&] { return process.Output().size() >= reply; }, 20000);
		std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the display catches up
		zembrik.values.push_back(double(PeakResidentKiB(process.Pid())) / 1024);
		pid_t pid = -1;
		TimeToMapped({BENCH_MINIMAL}, "minimal", {}, &pid);
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		minimal.values.push_back(double(PeakResidentKiB(pid)) / 1024);
		Stop(pid);
	}
	double limit = minimal.Median() + 4.0 * double(reply) / (1 << 20);
	char target[64];
	std::snprintf(target, sizeof target, "≤ %.1f MiB (minimal + 4 × reply)", limit);
	Row("peak resident memory after a 1 MiB lookup", zembrik.Text("MiB"),
		minimal.Text("MiB") + " minimal FLTK", Ratio(zembrik.Median(), minimal.Median()), target,
		zembrik.Median() <= limit ? "yes" : "NO");
}

void BenchManyServers(const std::string& oneServer)
{
	TemporarySettings settings;
	for (int i = 0; i < 1000; i++)
		settings.AddServer("whois" + std::to_string(i) + ".example.net");
	Sample startUp, one;
	for (int run = 0; run < 7; run++)
		startUp.values.push_back(TimeToMapped({BENCH_ZEMBRIK}, "Zembrik_x86",
			{"XDG_CONFIG_HOME=" + settings.ConfigFolder()}));
	Sample baseline;
	for (int run = 0; run < 7; run++)
		baseline.values.push_back(TimeToMapped({BENCH_ZEMBRIK}, "Zembrik_x86",
			{"XDG_CONFIG_HOME=" + oneServer}));
	Row("start-up with 1,000 servers", startUp.Text("ms"), baseline.Text("ms") + " with one",
		Ratio(startUp.Median(), baseline.Median()), "reported", "—");

	auto* app = new CZembrikApp;
	RunningApp running(app);
	auto* window = static_cast<ZembrikWindow*>(app->WindowAt(0));
	BMenu* menu = static_cast<BMenuField*>(window->FindView("ctlServer"))->Menu();
	XDriver x;
	for (int run = 0; run < 5; run++) {
		std::string name = "added" + std::to_string(run) + ".example.net";
		BMessage added(MSG_SERVER_ADDED);
		added.AddString("AddServer", name.c_str());
		window->PostMessage(&added);
		unsigned long alert = x.WaitForWindow("SaveServer Called");
		x.Focus(alert);
		Clock::time_point dismissed = Clock::now();
		// The driver pauses after a key press; watch the menu meanwhile.
		std::thread press([&x] { x.Key("Return"); });
		WaitUntil([&] {
			BMenuItem* marked = menu->FindMarked();
			return marked != nullptr && name == marked->Label();
		}, 10000);
		one.values.push_back(MillisecondsSince(dismissed));
		press.join();
	}
	Row("SaveServer of one more, after its alert, with 1,000 servers", one.Text("ms"), "", "",
		"reported", "—");
}

}  // namespace

int main(int argc, char** argv)
{
	// bench/run [lookups|startup|memory|servers]: one part only.
	std::string only = argc > 1 ? argv[1] : "";
	auto wanted = [&](const char* part) { return only.empty() || only == part; };
	// The table goes to the terminal; what the program echoes goes nowhere.
	int terminal = dup(1);
	sReport = fdopen(terminal, "w");
	int devnull = open("/dev/null", O_WRONLY);
	dup2(devnull, 1);
	close(devnull);

	TemporarySettings oneServer;
	oneServer.AddServer("127.0.0.1");
	std::string oneServerConfig = oneServer.ConfigFolder();

	std::fprintf(sReport, "| measure | Zembrik median (min–max) | reference median (min–max) | ratio | target | met |\n");
	std::fprintf(sReport, "|---|---|---|---|---|---|\n");
	if (wanted("lookups")) {
		InProcessZembrik zembrik;
		BenchLookups(zembrik);
	}
	if (wanted("startup"))
		BenchStartUp(oneServerConfig);
	if (wanted("memory"))
		BenchMemory(oneServerConfig);
	if (wanted("servers"))
		BenchManyServers(oneServerConfig);
	return 0;
}
