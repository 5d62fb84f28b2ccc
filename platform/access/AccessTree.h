// The accessible objects of the kit's windows and views, on the module's GLib thread.
//
// Every node stands for a kit node (window, alert, view, a part of an alert), or for a
// combo box's menu and its items, or a text view's context menu while it is open. Nodes
// are made when their window appears and dropped when it goes; what they say (name,
// state, text) is read from the kit when asked. Short texts are mirrored whole; of a text
// view only where its characters start in its bytes is kept, so that character offsets
// are cheap and the text is not held twice.
//
// Everything here runs on the GLib thread: the bridge's calls, and the kit's changes
// handed over by the sink.
#pragma once

#include <atk/atk.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "AccessBridge.h"
#include "DocumentMirror.h"
#include "TextMirror.h"

// A notice is what a view announces: a child of it, shown anew with each announcement.
enum class NodeKind { Application, Kit, Menu, MenuItem, Notice };

struct Node {
	NodeKind kind = NodeKind::Kit;
	AccessKey key = nullptr;  // kit nodes
	AccessRole role = AccessRole::Panel;
	AtkObject* object = nullptr;  // one reference, dropped with the node
	Node* parent = nullptr;
	std::vector<std::unique_ptr<Node>> children;

	// Menus and their items.
	AccessMenuItem item;
	int itemIndex = -1;  // among the kit's items, separators included
	bool radio = false;
	std::string menuName;
	bool open = false;  // a menu whose pop-up is open
	Node* chosen = nullptr;  // the item chosen in it now
	bool focused = false;  // a context menu open with no item chosen has the focus
	std::string notice;  // a notice's text

	// Entries, status lines and alert texts; text views.
	std::unique_ptr<TextMirror> text;
	std::unique_ptr<AccessBytes> bytes;
	std::unique_ptr<DocumentMirror> document;
	int caret = 0;  // characters
	int selectionStart = 0, selectionEnd = 0;

	int IndexInParent() const;
	Node* Field() const;  // the combo box (or text view) of a menu or an item
	Node* Menu() const;  // a combo box's menu, a text view's open context menu, or null
};

// A text view's context menu, which is there only while it is open.
bool IsContextMenu(const Node& menu);

// Which text views the sink passes on every change of (status lines), and which it
// only marks as changed (everything else).
class TextWatch {
public:
	virtual void Watch(AccessKey view, bool everyChange) = 0;
	virtual void Unwatch(AccessKey view) = 0;
	// The view's change not yet told: the bytes it left as they were (SIZE_MAX: none).
	// It counts as told from now on.
	virtual size_t TakeChange(AccessKey view) = 0;

protected:
	~TextWatch() = default;
};

class AccessTree {
public:
	AccessTree(AccessSource* source, TextWatch* watch);
	~AccessTree();

	AtkObject* Root() const { return fRoot->object; }
	AccessSource& Source() const { return *fSource; }
	Node* Find(AccessKey key) const;

	void AddWindows();  // all that are on screen now
	void WindowShown(AccessKey window);
	void WindowClosing(AccessKey window);
	void ViewsChanged();
	void MenuChanged(AccessKey field);
	void MenuOpen(AccessKey field, bool open, int item);
	void FocusChanged(AccessKey node, AccessKey window);
	void TellFocusAgain();  // for listeners that came since
	void EntryChanged(AccessKey entry, const std::string& text, int caretByte);
	void CaretMoved(AccessKey view);
	void StatusChanged(AccessKey view, const std::string& bytes);
	void Announce(AccessKey view, const std::string& text);
	// Tells one piece of what changed; true when there is more to tell.
	bool SyncDocument(AccessKey view, size_t unchangedPrefix);
	// The node's text, for reading; a text view that changed other than by growing tells
	// its change first. Null when the node has none.
	const ReadableText* Readable(Node* node);
	// A text view's caret and selection, read from the view in its bytes, in characters;
	// and a character offset in the view's bytes.
	bool ReadTextCaret(Node* node, int* caret, int* selectionStart, int* selectionEnd);
	size_t ViewByteOfChar(Node* node, size_t character);
	// Drops every window, as if each closed.
	void Clear();

private:
	std::unique_ptr<Node> MakeNode(AccessKey key, const AccessNode& description, Node* parent);
	std::unique_ptr<Node> MakeMenu(Node* field);
	void AddChildren(Node* node);
	void AddItems(Node* menu, const AccessMenu& kitMenu);
	void Adopt(Node* parent, std::unique_ptr<Node> child);
	void Drop(Node* node);
	void Forget(Node* node);
	void Refresh(Node* node);
	void MirrorDocument(Node* node);
	void ApplyMarks(Node* menu, const AccessMenu& kitMenu);
	void ShowMenuState(Node* node, Node* menu, bool open, int item);
	void Announce(Node* node, const std::string& text);
	Node* NoticeOf(Node* node);
	void AnnounceStepLater(AccessKey view, const std::string& step);
	void CancelStep();
	static gboolean AnnounceStep(gpointer data);

	AccessSource* fSource;
	TextWatch* fWatch;
	std::unique_ptr<Node> fRoot;
	std::unordered_map<AccessKey, Node*> fNodes;
	AccessKey fFocusNode = nullptr, fFocusWindow = nullptr;
	// The status step waiting to be announced: one replaced sooner goes unsaid.
	GSource* fStepTimer = nullptr;
	AccessKey fStepView = nullptr;
	std::string fStep;
};

// The one tree, for the ATK callbacks.
AccessTree& Tree();
void SetTree(AccessTree* tree);
