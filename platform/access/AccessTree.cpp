/*
 * Keeps a tree of nodes that mirrors the program's windows and views, each node with an ATK
 * object, and turns news about windows, views, menus, focus and text into ATK signals. MakeNode
 * builds a subtree silently from what fSource describes and enters it in fNodes by key; Adopt then
 * hangs it under its parent and tells of it, and Drop is the way back. Menus, their items and
 * notices have no key and are reached only through their parents. Calls about a key that is not in
 * the tree tell nothing. Status steps and announcements share one timer, so that they are said in
 * order.
 */
#include "AccessTree.h"

#include <algorithm>

#include "AccessObject.h"
#include "TextPresentation.h"

namespace {

AccessTree* sTree = nullptr;

// What a text view's change tells at most, in bytes (and a little more): what is copied
// for it, on its way to the bus, stays small however long the text has grown.
constexpr size_t kPieceBytes = 256 * 1024;
// A status step is said once it has stood this long, or when it is the last.
constexpr guint kStepMilliseconds = 250;

// MakeNode asks this only after it has taken text views aside: those get a document mirror, the
// other roles here a text mirror filled at once.
bool HasText(AccessRole role)
{
	return role == AccessRole::Entry || role == AccessRole::Text || role == AccessRole::StatusBar
		|| role == AccessRole::Label;
}

// Marks are left out on purpose: rows that differ only in their marks count as the same, keep
// their objects and go to ApplyMarks, which relies on both lists having the same length.
bool SameItems(const std::vector<std::unique_ptr<Node>>& shown, const AccessMenu& menu)
{
	if (shown.size() != menu.items.size())
		return false;
	for (size_t i = 0; i < shown.size(); i++) {
		if (shown[i]->item.label != menu.items[i].label
			|| shown[i]->item.separator != menu.items[i].separator)
			return false;
	}
	return true;
}

}  // namespace

// SetTree must have been given a tree before this is called, since the pointer is followed
// unchecked.
AccessTree& Tree()
{
	return *sTree;
}

void SetTree(AccessTree* tree)
{
	sTree = tree;
}

// Searches the parent's list by address. The result is -1 for the root, and also for a node that
// MakeNode has returned but that has not been added to its parent yet.
int Node::IndexInParent() const
{
	if (parent == nullptr)
		return -1;
	for (size_t i = 0; i < parent->children.size(); i++) {
		if (parent->children[i].get() == this)
			return int(i);
	}
	return -1;
}

Node* Node::Menu() const
{
	for (const std::unique_ptr<Node>& child : children) {
		if (child->kind == NodeKind::Menu)
			return child.get();
	}
	return nullptr;
}

// A combo box's menu has the same kind; only the parent's role tells the two apart.
bool IsContextMenu(const Node& menu)
{
	return menu.kind == NodeKind::Menu && menu.parent != nullptr
		&& menu.parent->role == AccessRole::Text;
}

// From an item this goes up two steps, item to menu to field; from a menu, one. Other nodes give
// null.
Node* Node::Field() const
{
	const Node* menu = kind == NodeKind::MenuItem ? parent : this;
	return menu != nullptr && menu->kind == NodeKind::Menu ? menu->parent : nullptr;
}

AccessTree::AccessTree(AccessSource* source, TextWatch* watch)
	: fSource(source), fWatch(watch), fRoot(std::make_unique<Node>())
{
	fRoot->kind = NodeKind::Application;
	fRoot->object = NewAccessible(fRoot.get());
}

AccessTree::~AccessTree()
{
	// The timer's callback holds a bare pointer to this tree, so it must be gone before the tree
	// is. The windows go next, while the root's object can still send their removal.
	CancelStep();
	Clear();
	ForgetAccessible(fRoot->object);
	g_object_unref(fRoot->object);
}

Node* AccessTree::Find(AccessKey key) const
{
	auto found = fNodes.find(key);
	return found != fNodes.end() ? found->second : nullptr;
}

// Makes the node with everything under it but does not add it to the parent's children or signal
// it: that is the caller's part. The key is entered in fNodes before the children are made, so a
// key met again further down is not made twice.
std::unique_ptr<Node> AccessTree::MakeNode(AccessKey key, const AccessNode& description,
	Node* parent)
{
	auto node = std::make_unique<Node>();
	node->key = key;
	node->role = description.role;
	node->parent = parent;
	node->object = NewAccessible(node.get());
	atk_object_set_parent(node->object, parent->object);
	if (!description.id.empty())
		atk_object_set_accessible_id(node->object, description.id.c_str());
	fNodes[key] = node.get();
	if (description.role == AccessRole::Text) {
		MirrorDocument(node.get());
	} else if (HasText(description.role)) {
		node->text = std::make_unique<TextMirror>();
		if (description.role == AccessRole::StatusBar) {
			fWatch->Watch(key, true);
			// Without bytes the line starts as an empty text; StatusChanged fills it later.
			if (std::unique_ptr<AccessBytes> bytes = fSource->OpenBytes(key)) {
				ViewBytes line;
				bytes->Read(0, SIZE_MAX, &line.bytes, &line.total, &line.generation);
				node->text->Replace(0, Present(line.bytes.data(), line.bytes.size()));
			}
		} else if (description.role == AccessRole::Entry) {
			std::string text;
			AccessCaret caret;
			if (fSource->ReadEntry(key, &text, &caret))
				node->text->Replace(0, text);
		} else
			node->text->Replace(0, description.name);
	}
	// The views come first, so a combo box's menu stands after them in the list.
	AddChildren(node.get());
	if (description.role == AccessRole::ComboBox)
		node->children.push_back(MakeMenu(node.get()));
	return node;
}

// The menu gets no key, so Find cannot reach it; Node::Menu finds it by its kind. Nothing is
// signalled here: MakeNode adds it silently and MenuOpen goes through Adopt.
std::unique_ptr<Node> AccessTree::MakeMenu(Node* field)
{
	auto menu = std::make_unique<Node>();
	menu->kind = NodeKind::Menu;
	menu->parent = field;
	AccessMenu kitMenu;
	fSource->ReadMenu(field->key, &kitMenu);
	menu->menuName = kitMenu.name;
	menu->radio = kitMenu.radio;
	menu->object = NewAccessible(menu.get());
	atk_object_set_parent(menu->object, field->object);
	AddItems(menu.get(), kitMenu);
	return menu;
}

// Items are added without a signal. MenuChanged, which fills a menu already known outside, sends
// the signals itself once all rows are in place.
void AccessTree::AddItems(Node* menu, const AccessMenu& kitMenu)
{
	for (size_t i = 0; i < kitMenu.items.size(); i++) {
		auto item = std::make_unique<Node>();
		item->kind = NodeKind::MenuItem;
		item->parent = menu;
		item->item = kitMenu.items[i];
		item->itemIndex = int(i);
		item->radio = kitMenu.radio;
		item->object = NewAccessible(item.get());
		atk_object_set_parent(item->object, menu->object);
		menu->children.push_back(std::move(item));
	}
}

void AccessTree::AddChildren(Node* node)
{
	// Keys already in the tree and views that cannot be described are passed over.
	for (AccessKey key : fSource->Children(node->key)) {
		AccessNode description;
		if (Find(key) == nullptr && fSource->Describe(key, &description))
			node->children.push_back(MakeNode(key, description, node));
	}
}

void AccessTree::Adopt(Node* parent, std::unique_ptr<Node> child)
{
	// Taken before the child is moved away. The signal follows the insertion, so a listener that
	// asks for the child at that index finds it.
	AtkObject* object = child->object;
	parent->children.push_back(std::move(child));
	g_signal_emit_by_name(parent->object, "children-changed::add",
		gint(parent->children.size() - 1), object);
}

// Forgets a node and everything under it, without telling anyone.
void AccessTree::Forget(Node* node)
{
	for (std::unique_ptr<Node>& child : node->children)
		Forget(child.get());
	node->children.clear();
	// Only nodes with a key were entered in fNodes or watched.
	if (node->key != nullptr) {
		fNodes.erase(node->key);
		fWatch->Unwatch(node->key);
	}
	if (node->key == fFocusNode)
		fFocusNode = nullptr;
	// Others may hold references to the object, so it can outlive this unref. It must be cut from
	// the node first, or it would point to freed memory.
	ForgetAccessible(node->object);
	g_object_unref(node->object);
}

// Removes a node from its parent, telling assistive technology.
void AccessTree::Drop(Node* node)
{
	// The node must be in its parent's list, as the index is used unchecked. It is the index from
	// before the removal: dropping B from A, B, C tells 1 and leaves A, C. The signal goes out
	// when the list is already shorter but the object still answers for its node; Forget comes
	// after, and the node itself is freed on return.
	Node* parent = node->parent;
	int index = node->IndexInParent();
	AtkObject* object = ATK_OBJECT(g_object_ref(node->object));
	auto owned = std::move(parent->children[size_t(index)]);
	parent->children.erase(parent->children.begin() + index);
	g_signal_emit_by_name(parent->object, "children-changed::remove", index, object);
	Forget(owned.get());
	g_object_unref(object);
}

void AccessTree::AddWindows()
{
	for (AccessKey window : fSource->Windows())
		WindowShown(window);
}

void AccessTree::WindowShown(AccessKey window)
{
	AccessNode description;
	// A window already in the tree is ignored, so AddWindows may meet windows that were shown
	// before.
	if (Find(window) != nullptr || !fSource->Describe(window, &description))
		return;
	auto node = MakeNode(window, description, fRoot.get());
	AtkObject* object = node->object;
	Adopt(fRoot.get(), std::move(node));
	g_signal_emit_by_name(object, "create");
	// The window stands in for the focused view here, which makes it active without giving it the
	// focused state.
	if (description.active)
		FocusChanged(window, window);
}

// Only direct children of the root are taken. The signals are sent while the window is still in
// the tree, before Drop makes its object defunct.
void AccessTree::WindowClosing(AccessKey window)
{
	Node* node = Find(window);
	if (node == nullptr || node->parent != fRoot.get())
		return;
	if (fFocusWindow == window) {
		g_signal_emit_by_name(node->object, "deactivate");
		// Were this kept, a later window with the same key would be taken for the active one and
		// get no "activate".
		fFocusWindow = nullptr;
	}
	g_signal_emit_by_name(node->object, "destroy");
	Drop(node);
}

void AccessTree::Clear()
{
	// Each round removes the last window, which ends the loop and leaves the indexes of the others
	// as they are.
	while (!fRoot->children.empty())
		WindowClosing(fRoot->children.back()->key);
}

// Views added or removed: each window's views are compared with the kit's.
void AccessTree::ViewsChanged()
{
	for (const std::unique_ptr<Node>& window : fRoot->children)
		Refresh(window.get());
}

// Menus and notices are not among the source's children, so only views are compared. New views go
// to the end, whatever their place in the source's list: with A, B, C here and A, D, C there, B is
// dropped and the result is A, C, D.
void AccessTree::Refresh(Node* node)
{
	if (node->kind != NodeKind::Kit)
		return;
	std::vector<AccessKey> keys = fSource->Children(node->key);
	// Walked from the end because Drop erases from this same list.
	for (size_t i = node->children.size(); i-- > 0;) {
		Node* child = node->children[i].get();
		if (child->kind == NodeKind::Kit
			&& std::find(keys.begin(), keys.end(), child->key) == keys.end())
			Drop(child);
	}
	for (AccessKey key : keys) {
		AccessNode description;
		if (Find(key) == nullptr && fSource->Describe(key, &description))
			Adopt(node, MakeNode(key, description, node));
	}
	for (const std::unique_ptr<Node>& child : node->children)
		Refresh(child.get());
}

void AccessTree::MenuChanged(AccessKey field)
{
	Node* node = Find(field);
	Node* menu = node != nullptr ? node->Menu() : nullptr;
	AccessMenu kitMenu;
	if (menu == nullptr || !fSource->ReadMenu(field, &kitMenu))
		return;
	// With the same rows the objects stay, and so does what a reader knows of them; otherwise
	// every row is dropped and made anew.
	if (SameItems(menu->children, kitMenu)) {
		ApplyMarks(menu, kitMenu);
		return;
	}
	// Points to a row that is about to be freed.
	menu->chosen = nullptr;
	while (!menu->children.empty())
		Drop(menu->children.back().get());
	menu->radio = kitMenu.radio;
	AddItems(menu, kitMenu);
	for (size_t i = 0; i < menu->children.size(); i++)
		g_signal_emit_by_name(menu->object, "children-changed::add", gint(i),
			menu->children[i]->object);
	g_signal_emit_by_name(menu->object, "selection-changed");
	g_signal_emit_by_name(node->object, "selection-changed");
}

// The open pop-up's chosen row is the focused item of the field's menu; when it closes
// the field has the focus again. A text view's context menu is made as it opens, from
// the rows it has then, and dropped as it closes.
void AccessTree::MenuOpen(AccessKey field, bool open, int item)
{
	Node* node = Find(field);
	if (node == nullptr)
		return;
	Node* menu = node->Menu();
	bool context = node->role == AccessRole::Text;
	// A combo box has had its menu since MakeNode; only a text view comes here without one. A
	// closing that finds no menu ends just below.
	if (menu == nullptr && context && open) {
		std::unique_ptr<Node> made = MakeMenu(node);
		menu = made.get();
		Adopt(node, std::move(made));
	}
	if (menu == nullptr)
		return;
	// The closing states are told before the drop, while the menu and its rows still have live
	// objects.
	ShowMenuState(node, menu, open, item);
	if (context && !open)
		Drop(menu);
}

// Tells only what differs from the state kept in the menu, so repeated calls with the same values
// are silent.
void AccessTree::ShowMenuState(Node* node, Node* menu, bool open, int item)
{
	if (open != menu->open) {
		menu->open = open;
		if (node->role == AccessRole::ComboBox)
			atk_object_notify_state_change(node->object, ATK_STATE_EXPANDED, open);
		atk_object_notify_state_change(menu->object, ATK_STATE_SHOWING, open);
	}
	// An index outside the rows means no row: with three rows, both -1 and 3 give null.
	Node* chosen = open && item >= 0 && size_t(item) < menu->children.size()
		? menu->children[size_t(item)].get()
		: nullptr;
	// A context menu with no row chosen holds the focus itself; a combo box's menu does not.
	bool menuFocused = open && chosen == nullptr && IsContextMenu(*menu);
	if (menuFocused != menu->focused) {
		menu->focused = menuFocused;
		atk_object_notify_state_change(menu->object, ATK_STATE_FOCUSED, menuFocused);
	}
	if (chosen == menu->chosen)
		return;
	// The old row loses the focus before the new one gets it. On closing, the field is told
	// focused only if it is still the focus node, as the focus may have moved elsewhere meanwhile.
	if (menu->chosen != nullptr)
		atk_object_notify_state_change(menu->chosen->object, ATK_STATE_FOCUSED, FALSE);
	menu->chosen = chosen;
	if (chosen != nullptr)
		atk_object_notify_state_change(chosen->object, ATK_STATE_FOCUSED, TRUE);
	else if (!open && fFocusNode == node->key)
		atk_object_notify_state_change(node->object, ATK_STATE_FOCUSED, TRUE);
}

// Needs rows that SameItems found equal, since it indexes both lists alike. When a radio mark
// moves from row 0 to row 2, both rows tell their new states, but the menu and its field each tell
// one selection change.
void AccessTree::ApplyMarks(Node* menu, const AccessMenu& kitMenu)
{
	bool changed = false;
	for (size_t i = 0; i < menu->children.size(); i++) {
		Node* item = menu->children[i].get();
		if (item->item.marked == kitMenu.items[i].marked)
			continue;
		item->item.marked = kitMenu.items[i].marked;
		atk_object_notify_state_change(item->object, ATK_STATE_CHECKED, item->item.marked);
		atk_object_notify_state_change(item->object, ATK_STATE_SELECTED, item->item.marked);
		changed = true;
	}
	if (!changed)
		return;
	g_signal_emit_by_name(menu->object, "selection-changed");
	g_signal_emit_by_name(menu->parent->object, "selection-changed");
}

// The window is settled before the view. Both keys are remembered even if they are not in the
// tree, in which case nothing is told for them.
void AccessTree::FocusChanged(AccessKey node, AccessKey window)
{
	if (window != fFocusWindow) {
		if (Node* old = Find(fFocusWindow)) {
			atk_object_notify_state_change(old->object, ATK_STATE_ACTIVE, FALSE);
			g_signal_emit_by_name(old->object, "deactivate");
		}
		fFocusWindow = window;
		if (Node* now = Find(window)) {
			atk_object_notify_state_change(now->object, ATK_STATE_ACTIVE, TRUE);
			g_signal_emit_by_name(now->object, "activate");
		}
	}
	if (node == fFocusNode)
		return;
	if (Node* old = Find(fFocusNode))
		atk_object_notify_state_change(old->object, ATK_STATE_FOCUSED, FALSE);
	fFocusNode = node;
	Node* now = Find(node);
	// A window with the focus on none of its views has been told active above and gets no focused
	// state.
	if (now != nullptr && now->key != window)
		atk_object_notify_state_change(now->object, ATK_STATE_FOCUSED, TRUE);
}

// FocusChanged stays silent for keys it already holds, so they are cleared first to make it tell
// them as new.
void AccessTree::TellFocusAgain()
{
	AccessKey node = fFocusNode, window = fFocusWindow;
	fFocusNode = fFocusWindow = nullptr;
	FocusChanged(node, window);
}

void AccessTree::EntryChanged(AccessKey entry, const std::string& text, int caretByte)
{
	Node* node = Find(entry);
	if (node == nullptr || !node->text)
		return;
	// The text change goes out before the caret, so that the caret's offset fits the text a
	// listener knows by then.
	EmitTextChange(node->object, node->text->Replace(0, text));
	// ATK counts characters, the caller bytes: in "éa" the first letter takes two bytes of UTF-8,
	// so byte 2 is character 1. A negative byte counts as 0.
	int caret = int(node->text->CharOfByte(size_t(std::max(caretByte, 0))));
	if (caret != node->caret) {
		node->caret = caret;
		g_signal_emit_by_name(node->object, "text-caret-moved", caret);
	}
}

// Caret and selection are compared apart, so a move that leaves the selection as it was sends one
// signal. A text change still untold is sent first, through ReadTextCaret.
void AccessTree::CaretMoved(AccessKey view)
{
	Node* node = Find(view);
	int offset = 0, start = 0, end = 0;
	if (node == nullptr || !ReadTextCaret(node, &offset, &start, &end))
		return;
	if (offset != node->caret) {
		node->caret = offset;
		g_signal_emit_by_name(node->object, "text-caret-moved", offset);
	}
	if (start != node->selectionStart || end != node->selectionEnd) {
		node->selectionStart = start;
		node->selectionEnd = end;
		g_signal_emit_by_name(node->object, "text-selection-changed");
	}
}

bool AccessTree::ReadTextCaret(Node* node, int* caret, int* selectionStart, int* selectionEnd)
{
	AccessCaret where;
	// Readable must run before the caret is read: it brings the document up to date, and the byte
	// offsets are then turned into characters of the new text. On false the results are left
	// untouched.
	if (!node->document || Readable(node) == nullptr || !fSource->ReadCaret(node->key, &where))
		return false;
	*caret = int(node->document->CharOfByte(size_t(where.caret)));
	*selectionStart = int(node->document->CharOfByte(size_t(where.selectionStart)));
	*selectionEnd = int(node->document->CharOfByte(size_t(where.selectionEnd)));
	return true;
}

// Unlike ReadTextCaret, this does not bring the document up to date first; a node without a
// document gives 0.
size_t AccessTree::ViewByteOfChar(Node* node, size_t character)
{
	return node->document ? node->document->ByteOfChar(character) : 0;
}

void AccessTree::StatusChanged(AccessKey view, const std::string& bytes)
{
	Node* node = Find(view);
	if (node == nullptr || !node->text)
		return;
	TextChange change = node->text->Replace(0, Present(bytes.data(), bytes.size()));
	EmitTextChange(node->object, change);
	g_object_notify(G_OBJECT(node->object), "accessible-name");
	// A step added to the line is said alone; one that replaces the line, whole.
	bool added = change.removedChars == 0;
	// "Building" growing to "Building done" removes nothing, so only the added part is said;
	// "Building" becoming "Ready" is said whole.
	AnnounceStepLater(view, OneLine(added ? change.inserted : std::string(node->text->Text())));
}

// One step waits at a time for the whole tree. With steps of one line at 0, 100 and 200 ms, each
// cancels the one before, and only the third is said, at about 450 ms.
void AccessTree::AnnounceStepLater(AccessKey view, const std::string& step)
{
	if (fStepTimer != nullptr && fStepView != view)
		AnnounceStep(this);  // another line's step: said now
	CancelStep();  // replaced while it waited: unsaid
	if (step.empty())
		return;
	fStepView = view;
	fStep = step;
	fStepTimer = g_timeout_source_new(kStepMilliseconds);
	g_source_set_callback(fStepTimer, AnnounceStep, this, nullptr);
	// Attached to this thread's own context, so the callback runs in the loop that serves this
	// thread. The reference from g_timeout_source_new is kept until CancelStep.
	g_source_attach(fStepTimer, g_main_context_get_thread_default());
}

// Leaves fStepView and fStep as they are, because AnnounceStep reads them after calling this. A
// null timer is what marks that no step waits.
void AccessTree::CancelStep()
{
	if (fStepTimer == nullptr)
		return;
	g_source_destroy(fStepTimer);
	g_source_unref(fStepTimer);
	fStepTimer = nullptr;
}

// Runs as the timer's callback and is also called directly to say a waiting step early; cancelling
// first keeps the timer from saying it again. If the view has gone meanwhile, the step is dropped.
gboolean AccessTree::AnnounceStep(gpointer data)
{
	auto* self = static_cast<AccessTree*>(data);
	self->CancelStep();
	if (Node* node = self->Find(self->fStepView))
		self->Announce(node, self->fStep);
	return G_SOURCE_REMOVE;
}

// An announcement of the program's own comes after the step it follows.
void AccessTree::Announce(AccessKey view, const std::string& text)
{
	if (fStepTimer != nullptr)
		AnnounceStep(this);
	if (Node* node = Find(view))
		Announce(node, text);
}

// Does not look at the waiting step, unlike the overload that takes a key. The text becomes the
// notice's name before the notice is told as showing, so a reader that reacts to the state finds
// the new text.
void AccessTree::Announce(Node* node, const std::string& text)
{
	Node* notice = NoticeOf(node);
	notice->notice = text;
	g_object_notify(G_OBJECT(notice->object), "accessible-name");
	atk_object_notify_state_change(notice->object, ATK_STATE_SHOWING, TRUE);
}

// A node gets its notice with its first announcement and keeps it for later ones. Refresh leaves
// it alone, as it is not a view of the source's.
Node* AccessTree::NoticeOf(Node* node)
{
	for (const std::unique_ptr<Node>& child : node->children) {
		if (child->kind == NodeKind::Notice)
			return child.get();
	}
	auto notice = std::make_unique<Node>();
	notice->kind = NodeKind::Notice;
	notice->parent = node;
	notice->object = NewAccessible(notice.get());
	atk_object_set_parent(notice->object, node->object);
	// Stays valid when the children's list grows, since the list moves the owning pointers and not
	// the nodes.
	Node* made = notice.get();
	Adopt(node, std::move(notice));
	return made;
}

// A text view is read from the view itself, through bytes of its that stay readable
// while the node lives.
void AccessTree::MirrorDocument(Node* node)
{
	node->bytes = fSource->OpenBytes(node->key);
	AccessBytes* bytes = node->bytes.get();
	// The reader keeps a bare pointer to the bytes the node owns, so they must not be replaced or
	// freed while the document may still read. With no bytes it leaves the result as it was given.
	node->document =
		std::make_unique<DocumentMirror>([bytes](size_t from, size_t maximum, ViewBytes* read) {
			if (bytes != nullptr)
				bytes->Read(from, maximum, &read->bytes, &read->total, &read->generation);
		});
	fWatch->Watch(node->key, false);
	node->document->TakeOver();
}

// Every quarter megabyte or so is told as a change of its own.
bool AccessTree::SyncDocument(AccessKey view, size_t unchangedPrefix)
{
	// One call tells one piece at most; true asks the caller to call again for the rest. An
	// unknown key, or a node without a document, gives false.
	Node* node = Find(view);
	bool more = false;
	if (node != nullptr && node->document)
		EmitTextChange(node->object, node->document->Sync(unchangedPrefix, kPieceBytes, &more));
	return more;
}

// Offsets into a text view's old bytes would be wrong in its new ones: the change is told
// before anything is read.
const ReadableText* AccessTree::Readable(Node* node)
{
	if (node == nullptr)
		return nullptr;
	// Entries, labels and status lines answer from their text mirror; a node without text gives
	// null.
	if (!node->document)
		return node->text.get();
	if (node->document->Outdated())
		SyncDocument(node->key, fWatch->TakeChange(node->key));
	return node->document.get();
}
