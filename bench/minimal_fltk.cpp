// minimal-fltk [--lookup-on-input] [--servers FOLDER]: the reference for start-up and
// memory. A plain
// single-threaded FLTK program with the main window's widgets, size and fonts: a
// labelled input, a menu button, a reply view with scroll bars, a status view and a
// button, in 12-pixel Helvetica, the two text views in the desktop's monospace font as
// Zembrik's are, with fontconfig read before the display opens. Its
// allocator maps blocks of 128 KiB and more, as Zembrik's does, so that both hand freed
// replies back alike and the figures compare what each program holds.
//
// With --lookup-on-input, every byte arriving on standard input runs the same lookup
// Zembrik runs: 127.0.0.1 port 43, 64-byte reads, each echoed to standard output and
// appended to the reply's text buffer. Standard input's end ends the program.
//
// With --servers, the menu holds one radio item per entry of FOLDER, in the folder's
// order, the first one chosen: the floor for a menu built from the server folder.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <fontconfig/fontconfig.h>
#include <dirent.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "whois_connect.h"

namespace {

constexpr Fl_Fontsize kFontSize = 12;
constexpr int kScrollBarWidth = 14;

struct MainWindow {
	Fl_Input* query;
	Fl_Text_Buffer* reply;
	Fl_Text_Buffer* status;
};

// The family fontconfig gives for "monospace", as an FLTK font; Courier without one.
Fl_Font Monospace()
{
	static std::string name;
	FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result;
	FcPattern* match = FcFontMatch(nullptr, pattern, &result);
	FcChar8* family = nullptr;
	if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
		name = std::string(" ") + reinterpret_cast<const char*>(family);
	if (match != nullptr)
		FcPatternDestroy(match);
	FcPatternDestroy(pattern);
	if (name.empty())
		return FL_COURIER;
	Fl::set_font(FL_FREE_FONT, name.c_str());
	return FL_FREE_FONT;
}

Fl_Text_Display* TextView(int x, int y, int w, int h, Fl_Text_Buffer* buffer)
{
	static Fl_Font fixed = Monospace();
	auto* view = new Fl_Text_Display(x, y, w, h);
	view->buffer(buffer);
	view->textfont(fixed);
	view->textsize(kFontSize);
	return view;
}

// "Add New Server", then the servers; the array ends with an empty item.
std::vector<Fl_Menu_Item> ServerItems(const char* folder)
{
	std::vector<Fl_Menu_Item> items;
	items.push_back({"Add New Server", 0, nullptr, nullptr, FL_MENU_DIVIDER, 0, 0, 0, 0});
	if (folder == nullptr) {
		items.push_back({"127.0.0.1", 0, nullptr, nullptr, FL_MENU_RADIO, 0, 0, 0, 0});
	} else if (DIR* directory = opendir(folder)) {
		while (dirent* entry = readdir(directory)) {
			if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
				items.push_back(
					{strdup(entry->d_name), 0, nullptr, nullptr, FL_MENU_RADIO, 0, 0, 0, 0});
		}
		closedir(directory);
	}
	if (items.size() > 1)
		items[1].flags |= FL_MENU_VALUE;
	items.push_back({nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0});
	return items;
}

MainWindow Build(Fl_Double_Window* window, const std::vector<Fl_Menu_Item>& items)
{
	fl_font(FL_HELVETICA, kFontSize);
	int controlHeight = fl_height() + 6;
	MainWindow parts;
	parts.query = new Fl_Input(60, 10, 141, controlHeight, "Whois:");
	parts.query->textsize(kFontSize);
	new Fl_Button(330, 6, 61, controlHeight + 4, "OK");
	const char* chosen = items.size() > 2 ? items[1].label() : "";
	auto* servers = new Fl_Menu_Button(60, 30, 221, controlHeight, chosen);
	servers->menu(items.data());
	parts.reply = new Fl_Text_Buffer;
	TextView(10, 60, 370 + kScrollBarWidth, 105 + kScrollBarWidth, parts.reply)
		->scrollbar_width(kScrollBarWidth);
	parts.status = new Fl_Text_Buffer;
	TextView(10, 184, 241, 16, parts.status)->box(FL_FLAT_BOX);
	window->end();
	return parts;
}

void Lookup(MainWindow* parts)
{
	parts->reply->text("");
	int sd = whois_connect("127.0.0.1");
	if (sd < 0) {
		parts->status->text("Unable to connect\n");
		return;
	}
	std::string request = std::string(parts->query->value()) + "\r\n";
	send(sd, request.data(), request.size(), 0);
	char buffer[65];
	ssize_t received;
	while ((received = recv(sd, buffer, 64, 0)) > 0) {
		buffer[received] = '\0';
		std::fputs(buffer, stdout);
		parts->reply->append(buffer);
	}
	std::fflush(stdout);
	close(sd);
	parts->status->text("");
}

void InputArrived(FL_SOCKET fd, void* data)
{
	char byte;
	if (read(fd, &byte, 1) <= 0)
		std::exit(0);
	Lookup(static_cast<MainWindow*>(data));
}

}  // namespace

int main(int argc, char** argv)
{
	bool lookupOnInput = false;
	const char* serverFolder = nullptr;
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], "--lookup-on-input") == 0)
			lookupOnInput = true;
		else if (std::strcmp(argv[i], "--servers") == 0 && i + 1 < argc)
			serverFolder = argv[++i];
	}
	mallopt(M_MMAP_THRESHOLD, 128 * 1024);
	FcInit();
	fl_open_display();
	Fl::background(216, 216, 216);
	FL_NORMAL_SIZE = kFontSize;
	Fl::visible_focus(1);
	auto* window = new Fl_Double_Window(100, 100, 401, 201, "minimal");
	std::vector<Fl_Menu_Item> items = ServerItems(serverFolder);
	MainWindow parts = Build(window, items);
	window->show();
	if (lookupOnInput)
		Fl::add_fd(0, FL_READ, InputArrived, &parts);
	return Fl::run();
}
