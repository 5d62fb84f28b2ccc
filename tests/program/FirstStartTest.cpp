// First starts of several instances at once on one settings folder: each may find the
// folder missing and then meet the one another instance has just made.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "KitTestSupport.h"
#include "XDriver.h"
#include "ZembrikProcess.h"

namespace {

constexpr int kInstances = 6;
constexpr int kRounds = 3;

// A configuration folder that is missing, many levels deep: making it takes long enough
// (some milliseconds) that instances started together meet each other's folders on the
// way, the last one's included.
std::string DeepFolder(const std::string& root)
{
	std::string path = root;
	for (int level = 0; level < 1500; level++)
		path += "/d";
	return path;
}

std::vector<std::string> Entries(const std::string& folder)
{
	std::vector<std::string> names;
	if (DIR* dir = opendir(folder.c_str())) {
		while (const dirent* entry = readdir(dir)) {
			if (entry->d_name[0] != '.')
				names.push_back(entry->d_name);
		}
		closedir(dir);
	}
	std::sort(names.begin(), names.end());
	return names;
}

// Whether the server menu field shows a label: dark pixels where the marked item's label
// stands, left of the field's arrow (program units at 96 dpi: the field starts at 60).
bool ShowsAServer(XDriver& x, unsigned long window)
{
	x.Focus(window);  // raised: the windows lie on one another
	for (unsigned long pixel : x.Pixels(window, XRect{64, 32, 150, 14})) {
		if (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 100)
			return true;
	}
	return false;
}

// Presses OK in every alert until `windows` main windows are up and no alert is left;
// gathers the alerts seen, by title. An alert gets Return again only if it is still up a
// second later: one that is closing takes no focus, and its Return would reach the main
// window under the pointer, which would look up.
bool DismissAlertsUntilShown(XDriver& x, int windows,
	std::map<std::string, std::set<unsigned long>>* seen)
{
	std::map<unsigned long, std::chrono::steady_clock::time_point> pressed;
	return WaitUntil(
		[&] {
			bool anyAlert = false;
			auto now = std::chrono::steady_clock::now();
			for (const char* title : {"SaveServer Called", "LoadServer"}) {
				for (unsigned long alert : x.FindWindows(title)) {
					(*seen)[title].insert(alert);
					anyAlert = true;
					auto last = pressed.find(alert);
					if (last != pressed.end() && now - last->second < std::chrono::seconds(1))
						continue;
					x.Focus(alert);
					x.Key("Return");
					pressed[alert] = now;
				}
			}
			return !anyAlert && int(x.FindWindows("Zembrik_x86").size()) == windows;
		},
		20000);
}

}  // namespace

// Instances that find the folder missing make it and store the default server; one that
// meets the folder another has just made counts it as made. (One that starts once the
// folder is there lists what it holds then: nothing, while the first one's alert is up.)
// The race is run a few times, each round a test of its own so that rounds run side by
// side.
class FirstStart : public testing::TestWithParam<int> {};

TEST_P(FirstStart, SeveralAtOnceOnOneFolderNeverFailToMakeIt)
{
	XDriver x;
	TemporarySettings settings;
	std::string config = DeepFolder(settings.ConfigFolder());
	std::vector<std::unique_ptr<ZembrikProcess>> instances;
	for (int i = 0; i < kInstances; i++)
		instances.push_back(std::make_unique<ZembrikProcess>(
			std::map<std::string, std::string>{{"XDG_CONFIG_HOME", config}}));
	std::map<std::string, std::set<unsigned long>> seen;
	ASSERT_TRUE(DismissAlertsUntilShown(x, kInstances, &seen));
	EXPECT_EQ(seen["LoadServer"].size(), 0u) << "an instance could not make the folder";
	EXPECT_EQ(Entries(config + "/Zembrik"), std::vector<std::string>{"whois.iana.org"});
	// Windows that started once the folder was there rightly show none, so wait for the
	// count, not for each window.
	size_t showingAServer = 0;
	WaitUntil([&] {
		showingAServer = 0;
		for (unsigned long window : x.FindWindows("Zembrik_x86"))
			showingAServer += ShowsAServer(x, window) ? 1 : 0;
		return showingAServer >= seen["SaveServer Called"].size();
	});
	EXPECT_GE(showingAServer, seen["SaveServer Called"].size())
		<< "an instance that stored the default server does not list it";
	for (unsigned long window : x.FindWindows("Zembrik_x86"))
		x.RequestClose(window);
	for (auto& instance : instances)
		EXPECT_EQ(instance->Wait(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(Rounds, FirstStart, testing::Range(0, kRounds));
