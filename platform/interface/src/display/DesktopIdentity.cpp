/*
 * Derives the window class from the application's signature and hands it, with the built-in icons,
 * to FLTK as defaults. InstanceName only edits a string; Apply feeds its result to default_xclass,
 * then wraps each pixel array of kAppIcons in a temporary image for default_icons.
 */
#include "DesktopIdentity.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

#include <cctype>
#include <memory>
#include <vector>

#include "AppIcon.h"

std::string DesktopIdentity::InstanceName(const std::string& signature)
{
	// With no slash, rfind returns npos and npos + 1 wraps to 0, so the whole signature is taken;
	// after a trailing slash nothing remains.
	std::string name = signature.substr(signature.rfind('/') + 1);
	const std::string vendorPrefix = "x-vnd.";
	if (name.size() >= vendorPrefix.size()) {
		std::string head = name.substr(0, vendorPrefix.size());
		for (char& c : head)
			c = char(std::tolower(static_cast<unsigned char>(c)));
		if (head == vendorPrefix)
			name.erase(0, vendorPrefix.size());
	}
	for (char& c : name)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return name;
}

void DesktopIdentity::Apply(const std::string& signature)
{
	// FLTK names the class after the instance, its first letter capitalised.
	std::string instance = InstanceName(signature);
	if (!instance.empty())
		Fl_Window::default_xclass(instance.c_str());

	// FLTK turns the images into the property data at once.
	std::vector<std::unique_ptr<Fl_RGB_Image>> images;
	std::vector<const Fl_RGB_Image*> icons;
	for (int i = 0; i < kAppIconCount; i++) {
		images.push_back(std::make_unique<Fl_RGB_Image>(kAppIcons[i].rgba, kAppIcons[i].size,
			kAppIcons[i].size, 4));
		icons.push_back(images.back().get());
	}
	Fl_Window::default_icons(icons.data(), int(icons.size()));
}
