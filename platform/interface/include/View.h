// BView: a rectangle of a window, drawn by the kit. Views are owned by their parent
// (a window or a view) once added, and deleted with it on the display thread.
// Every call takes the display lock itself; any thread may call.
#pragma once

#include <string>
#include <vector>

#include "InterfaceDefs.h"
#include "Message.h"
#include "Rect.h"

class BWindow;
class Fl_Widget;

class BView {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	virtual ~BView();
	BView(const BView&) = delete;
	BView& operator=(const BView&) = delete;

	BRect Frame() const { return fFrame; }
	const char* Name() const { return fName.c_str(); }
	BWindow* Window() const { return fWindow; }
	BView* Parent() const { return fParent; }

	void AddChild(BView* child);
	BView* FindView(const char* name);

	bool IsFocus() const;

protected:
	// Subclasses make their widget in their constructor, under the display lock.
	void SetWidget(Fl_Widget* widget);
	// Posts a copy of `message` to the view's window; from FLTK callbacks.
	void SendToWindow(const BMessage* message) const;

private:
	friend class AccessibleKit;
	friend class BWindow;
	friend struct KitTestAccess;
	friend class BScrollView;

	Fl_Widget* Widget() const { return fWidget; }
	void AttachTo(BWindow* window);

	BRect fFrame;
	std::string fName;
	uint32 fResizingMode;
	uint32 fFlags;
	BWindow* fWindow = nullptr;
	BView* fParent = nullptr;
	std::vector<BView*> fChildren;
	Fl_Widget* fWidget = nullptr;
};
