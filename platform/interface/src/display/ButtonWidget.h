// The push button the kit draws: a default button is pressed by Enter wherever the
// focus is in its window, and wears a dark outline.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/fl_draw.H>

#include "Look.h"

class ButtonWidget : public Fl_Button {
public:
	using Fl_Button::Fl_Button;
	bool isDefault = false;

	int handle(int event) override
	{
		bool enter = Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter;
		if (event == FL_SHORTCUT && isDefault && enter && active_r()) {
			simulate_key_action();
			do_callback();
			return 1;
		}
		return Fl_Button::handle(event);
	}

	void draw() override
	{
		Fl_Button::draw();
		if (isDefault) {
			fl_color(FL_BLACK);
			for (int i = 0; i < Look::LineWidth(); i++)
				fl_rect(x() + i, y() + i, w() - 2 * i, h() - 2 * i);
		}
	}
};
