// Text cut to a width with an ellipsis in the middle: "whois.exa…ample.net". Cuts fall
// between characters of UTF-8, never inside one.
#pragma once

#include <functional>
#include <string>

std::string MiddleEllipsis(const std::string& text, double width,
	const std::function<double(const std::string&)>& widthOf);
