#include "TextFonts.h"

#include <FL/Fl.H>
#include <fontconfig/fontconfig.h>

#include <deque>
#include <map>
#include <string>
#include <unordered_map>

#include "Look.h"

namespace {

// The pattern FLTK's Xft code asks for when it opens a font by family: its match is
// the font that FLTK will draw with.
FcPattern* MatchAsFltkOpens(const char* family)
{
	FcPattern* pattern = FcPatternCreate();
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
	FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_MEDIUM);
	FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
	FcPatternAddDouble(pattern, FC_PIXEL_SIZE, Look::FontSize());
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result;
	FcPattern* match = FcFontMatch(nullptr, pattern, &result);
	FcPatternDestroy(pattern);
	return match;
}

std::string FamilyOf(FcPattern* font)
{
	FcChar8* family = nullptr;
	if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr)
		return std::string();
	return reinterpret_cast<const char*>(family);
}

bool IsFixedPitch(FcPattern* font)
{
	int spacing = 0;
	return FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch
		&& spacing >= FC_MONO;
}

struct OpenFont {
	Fl_Font index;
	FcCharSet* characters;  // owned by `pattern`
	FcPattern* pattern;
};

class Fonts {
public:
	Fonts()
	{
		FcPattern* monospace = MatchAsFltkOpens("monospace");
		std::string family = monospace != nullptr ? FamilyOf(monospace) : std::string();
		Fl_Font index = FL_COURIER;
		if (!family.empty() && IsFixedPitch(monospace))
			index = Name(family);
		// The family's match is the font FLTK opens for its name.
		fFixed = {index, nullptr, monospace};
		if (monospace != nullptr)
			FcPatternGetCharSet(monospace, FC_CHARSET, 0, &fFixed.characters);
	}

	Fl_Font Fixed() const { return fFixed.index; }

	Fl_Font For(char32_t character)
	{
		if (character < 0x80 || Has(fFixed, character))
			return fFixed.index;
		auto known = fChosen.find(character);
		if (known != fChosen.end())
			return known->second;
		Fl_Font font = Find(character);
		fChosen.emplace(character, font);
		return font;
	}

private:
	static bool Has(const OpenFont& font, char32_t character)
	{
		return font.characters != nullptr && FcCharSetHasChar(font.characters, character);
	}

	Fl_Font Find(char32_t character)
	{
		if (fCandidates == nullptr) {
			FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
			FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
			FcDefaultSubstitute(pattern);
			FcResult result;
			fCandidates = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
			FcPatternDestroy(pattern);
		}
		for (int i = 0; fCandidates != nullptr && i < fCandidates->nfont; i++) {
			FcCharSet* characters = nullptr;
			FcPattern* candidate = fCandidates->fonts[i];
			if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &characters) != FcResultMatch
				|| !FcCharSetHasChar(characters, character))
				continue;
			std::string family = FamilyOf(candidate);
			if (family.empty())
				continue;
			auto open = fByFamily.find(family);
			if (open == fByFamily.end())
				open = fByFamily.emplace(family, Open(family)).first;
			if (Has(open->second, character))
				return open->second.index;
		}
		return fFixed.index;
	}

	// A new FLTK font for the family.
	Fl_Font Name(const std::string& family)
	{
		// FLTK keeps the name's pointer; the leading space asks for the plain style.
		fNames.push_back(" " + family);
		Fl_Font index = Fl_Font(FL_FREE_FONT + int(fNames.size()) - 1);
		Fl::set_font(index, fNames.back().c_str());
		return index;
	}

	// The family's FLTK font, with the characters of the font FLTK will open.
	OpenFont Open(const std::string& family)
	{
		OpenFont font = {Name(family), nullptr, MatchAsFltkOpens(family.c_str())};
		if (font.pattern != nullptr)
			FcPatternGetCharSet(font.pattern, FC_CHARSET, 0, &font.characters);
		return font;
	}

	std::deque<std::string> fNames;
	OpenFont fFixed;
	FcFontSet* fCandidates = nullptr;
	std::map<std::string, OpenFont> fByFamily;
	std::unordered_map<char32_t, Fl_Font> fChosen;
};

Fonts& TheFonts()
{
	static Fonts* fonts = new Fonts;  // FLTK keeps its names to the end
	return *fonts;
}

}  // namespace

Fl_Font TextFonts::Fixed()
{
	return TheFonts().Fixed();
}

Fl_Font TextFonts::For(char32_t character)
{
	return TheFonts().For(character);
}
