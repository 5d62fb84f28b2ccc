// The smallest FLTK program that maps one window: the reference for start-up and memory.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

int main()
{
	Fl_Double_Window window(100, 100, 401, 201, "minimal");
	window.end();
	window.show();
	return Fl::run();
}
