#include "AccessTree.h"

#include <algorithm>

#include "AccessObject.h"
#include "TextPresentation.h"

namespace {

// What the view shows of `bytes`, and how much of it more bytes can't change.
struct Presentation {
	std::string text;
	size_t stableBytes = 0;  // leading bytes whose showing is decided
	size_t stableLength = 0;  // their length within `text`
};

Presentation PresentSoFar(const char* bytes, size_t length)
{
	Presentation presented;
	const auto* p = reinterpret_cast<const unsigned char*>(bytes);
	size_t at = 0;
	while (at < length) {
		TextUnit unit = DecodeUnit(p + at, length - at, false);
		if (unit.bytes == 0)
			break;
		at += unit.bytes;
	}
	presented.stableBytes = at;
	presented.text = Present(bytes, at);
	presented.stableLength = presented.text.size();
	presented.text += Present(bytes + at, length - at);
	return presented;
}

}  // namespace

namespace {

AccessTree* sTree = nullptr;

// A text view is read in slices, so no lock of the kit is held long.
constexpr size_t kSliceBytes = 64 * 1024;
// What a text view's change tells at most, in bytes (and a little more).
constexpr size_t kPieceBytes = 1024 * 1024;
// A status step is said once it has stood this long, or when it is the last.
constexpr guint kStepMilliseconds = 250;

bool HasText(AccessRole role)
{
	return role == AccessRole::Entry || role == AccessRole::Text || role == AccessRole::StatusBar
		|| role == AccessRole::Label;
}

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

AccessTree& Tree()
{
	return *sTree;
}

void SetTree(AccessTree* tree)
{
	sTree = tree;
}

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

bool IsContextMenu(const Node& menu)
{
	return menu.kind == NodeKind::Menu && menu.parent != nullptr
		&& menu.parent->role == AccessRole::Text;
}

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
	if (HasText(description.role)) {
		node->text = std::make_unique<TextMirror>();
		if (description.role == AccessRole::Text || description.role == AccessRole::StatusBar) {
			fWatch->Watch(key, description.role == AccessRole::StatusBar);
			ReadDocument(
				node.get(), 0, [](const TextChange&) {}, nullptr);
		} else if (description.role == AccessRole::Entry) {
			std::string text;
			AccessCaret caret;
			if (fSource->ReadEntry(key, &text, &caret))
				node->text->Replace(0, text);
		} else
			node->text->Replace(0, description.name);
	}
	AddChildren(node.get());
	if (description.role == AccessRole::ComboBox)
		node->children.push_back(MakeMenu(node.get()));
	return node;
}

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
	for (AccessKey key : fSource->Children(node->key)) {
		AccessNode description;
		if (Find(key) == nullptr && fSource->Describe(key, &description))
			node->children.push_back(MakeNode(key, description, node));
	}
}

void AccessTree::Adopt(Node* parent, std::unique_ptr<Node> child)
{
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
	if (node->key != nullptr) {
		fNodes.erase(node->key);
		fWatch->Unwatch(node->key);
	}
	if (node->key == fFocusNode)
		fFocusNode = nullptr;
	ForgetAccessible(node->object);
	g_object_unref(node->object);
}

// Removes a node from its parent, telling assistive technology.
void AccessTree::Drop(Node* node)
{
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
	if (Find(window) != nullptr || !fSource->Describe(window, &description))
		return;
	auto node = MakeNode(window, description, fRoot.get());
	AtkObject* object = node->object;
	Adopt(fRoot.get(), std::move(node));
	g_signal_emit_by_name(object, "create");
	if (description.active)
		FocusChanged(window, window);
}

void AccessTree::WindowClosing(AccessKey window)
{
	Node* node = Find(window);
	if (node == nullptr || node->parent != fRoot.get())
		return;
	if (fFocusWindow == window) {
		g_signal_emit_by_name(node->object, "deactivate");
		fFocusWindow = nullptr;
	}
	g_signal_emit_by_name(node->object, "destroy");
	Drop(node);
}

void AccessTree::Clear()
{
	while (!fRoot->children.empty())
		WindowClosing(fRoot->children.back()->key);
}

// Views added or removed: each window's views are compared with the kit's.
void AccessTree::ViewsChanged()
{
	for (const std::unique_ptr<Node>& window : fRoot->children)
		Refresh(window.get());
}

void AccessTree::Refresh(Node* node)
{
	if (node->kind != NodeKind::Kit)
		return;
	std::vector<AccessKey> keys = fSource->Children(node->key);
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
	if (SameItems(menu->children, kitMenu)) {
		ApplyMarks(menu, kitMenu);
		return;
	}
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
	if (menu == nullptr && context && open) {
		std::unique_ptr<Node> made = MakeMenu(node);
		menu = made.get();
		Adopt(node, std::move(made));
	}
	if (menu == nullptr)
		return;
	ShowMenuState(node, menu, open, item);
	if (context && !open)
		Drop(menu);
}

void AccessTree::ShowMenuState(Node* node, Node* menu, bool open, int item)
{
	if (open != menu->open) {
		menu->open = open;
		if (node->role == AccessRole::ComboBox)
			atk_object_notify_state_change(node->object, ATK_STATE_EXPANDED, open);
		atk_object_notify_state_change(menu->object, ATK_STATE_SHOWING, open);
	}
	Node* chosen = open && item >= 0 && size_t(item) < menu->children.size()
		? menu->children[size_t(item)].get()
		: nullptr;
	bool menuFocused = open && chosen == nullptr && IsContextMenu(*menu);
	if (menuFocused != menu->focused) {
		menu->focused = menuFocused;
		atk_object_notify_state_change(menu->object, ATK_STATE_FOCUSED, menuFocused);
	}
	if (chosen == menu->chosen)
		return;
	if (menu->chosen != nullptr)
		atk_object_notify_state_change(menu->chosen->object, ATK_STATE_FOCUSED, FALSE);
	menu->chosen = chosen;
	if (chosen != nullptr)
		atk_object_notify_state_change(chosen->object, ATK_STATE_FOCUSED, TRUE);
	else if (!open && fFocusNode == node->key)
		atk_object_notify_state_change(node->object, ATK_STATE_FOCUSED, TRUE);
}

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
	if (now != nullptr && now->key != window)
		atk_object_notify_state_change(now->object, ATK_STATE_FOCUSED, TRUE);
}

void AccessTree::EntryChanged(AccessKey entry, const std::string& text, int caretByte)
{
	Node* node = Find(entry);
	if (node == nullptr || !node->text)
		return;
	EmitTextChange(node->object, node->text->Replace(0, text));
	int caret = int(node->text->CharOfByte(size_t(std::max(caretByte, 0))));
	if (caret != node->caret) {
		node->caret = caret;
		g_signal_emit_by_name(node->object, "text-caret-moved", caret);
	}
}

void AccessTree::CaretMoved(AccessKey view)
{
	Node* node = Find(view);
	int offset = 0, start = 0, end = 0;
	if (node == nullptr || !node->text || !ReadTextCaret(node, &offset, &start, &end))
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
	if (!fSource->ReadCaret(node->key, &where))
		return false;
	*caret = int(CharOfViewByte(node, size_t(where.caret)));
	*selectionStart = int(CharOfViewByte(node, size_t(where.selectionStart)));
	*selectionEnd = int(CharOfViewByte(node, size_t(where.selectionEnd)));
	return true;
}

// The slice taken over last that starts at or before `offset`, of the view's bytes or
// (`shown`) of the mirror's.
const std::pair<size_t, size_t>* AccessTree::SliceOf(const Node* node, size_t offset,
	bool shown) const
{
	auto after = std::upper_bound(node->slices.begin(), node->slices.end(), offset,
		[shown](size_t value, const std::pair<size_t, size_t>& slice) {
			return value < (shown ? slice.second : slice.first);
		});
	return after == node->slices.begin() ? nullptr : &*(after - 1);
}

size_t AccessTree::CharOfViewByte(Node* node, size_t byte)
{
	const std::pair<size_t, size_t>* slice = SliceOf(node, byte, false);
	std::string bytes;
	size_t total = 0;
	if (slice == nullptr || byte - slice->first > 2 * kSliceBytes
		|| !fSource->ReadBytes(node->key, slice->first, byte - slice->first, &bytes, &total))
		return node->text->CharCount();
	return node->text->CharOfByte(slice->second + Present(bytes.data(), bytes.size()).size());
}

size_t AccessTree::ViewByteOfChar(Node* node, size_t character)
{
	size_t target = node->text->ByteOfChar(character);
	const std::pair<size_t, size_t>* slice = SliceOf(node, target, true);
	std::string bytes;
	size_t total = 0;
	if (slice == nullptr
		|| !fSource->ReadBytes(node->key, slice->first, 2 * kSliceBytes, &bytes, &total))
		return 0;
	const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
	size_t at = 0;
	for (size_t shown = slice->second; shown < target && at < bytes.size();) {
		TextUnit unit = DecodeUnit(p + at, bytes.size() - at, true);
		shown += Present(bytes.data() + at, unit.bytes).size();
		at += unit.bytes;
	}
	return slice->first + at;
}

void AccessTree::StatusChanged(AccessKey view, const std::string& bytes)
{
	Node* node = Find(view);
	if (node == nullptr || !node->text)
		return;
	TextChange change = node->text->Replace(0, Present(bytes.data(), bytes.size()));
	node->inputStable = node->shownStable = 0;
	EmitTextChange(node->object, change);
	g_object_notify(G_OBJECT(node->object), "accessible-name");
	// A step added to the line is said alone; one that replaces the line, whole.
	bool added = change.removedChars == 0;
	AnnounceStepLater(view, OneLine(added ? change.inserted : std::string(node->text->Text())));
}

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
	g_source_attach(fStepTimer, g_main_context_get_thread_default());
}

void AccessTree::CancelStep()
{
	if (fStepTimer == nullptr)
		return;
	g_source_destroy(fStepTimer);
	g_source_unref(fStepTimer);
	fStepTimer = nullptr;
}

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

void AccessTree::Announce(Node* node, const std::string& text)
{
	Node* notice = NoticeOf(node);
	notice->notice = text;
	g_object_notify(G_OBJECT(notice->object), "accessible-name");
	atk_object_notify_state_change(notice->object, ATK_STATE_SHOWING, TRUE);
}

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
	Node* made = notice.get();
	Adopt(node, std::move(notice));
	return made;
}

bool AccessTree::SyncDocument(AccessKey view, size_t unchangedPrefix)
{
	Node* node = Find(view);
	bool more = false;
	if (node != nullptr && node->text)
		ReadDocument(
			node, unchangedPrefix,
			[node](const TextChange& change) { EmitTextChange(node->object, change); }, &more);
	return more;
}

// Takes over the view's bytes from the last stable one on, as the view shows them, in
// slices; every megabyte or so is told as a change of its own, so that what is copied
// for a change stays small however long the text has grown meanwhile. Read again from
// further back (a change the view told of after its bytes were read), a piece that is
// as the mirror has it already changes nothing.
bool AccessTree::ReadDocument(Node* node, size_t unchangedPrefix, const TellChange& tell,
	bool* more)
{
	// Set anew: told as all of it gone and all of it new, even when it is the same.
	bool anew = unchangedPrefix == 0 && node->inputStable > 0;
	if (unchangedPrefix < node->inputStable) {
		// From the last slice that the change leaves as it was.
		const std::pair<size_t, size_t>* kept = SliceOf(node, unchangedPrefix, false);
		node->inputStable = kept != nullptr ? kept->first : 0;
		node->shownStable = kept != nullptr ? kept->second : 0;
		node->slices.resize(kept != nullptr ? size_t(kept - node->slices.data()) : 0);
	}
	bool first = true, same = !anew;
	std::string piece;
	size_t pieceFrom = node->shownStable;
	for (;;) {
		size_t from = node->inputStable;
		if (node->slices.empty() || node->slices.back().first < from)
			node->slices.emplace_back(from, node->shownStable);
		std::string slice;
		size_t total = 0;
		if (!fSource->ReadBytes(node->key, from, kSliceBytes, &slice, &total))
			return !first;
		Presentation presented = PresentSoFar(slice.data(), slice.size());
		bool last = from + slice.size() >= total || presented.stableBytes == 0;
		piece.append(presented.text, 0, last ? std::string::npos : presented.stableLength);
		node->inputStable = from + presented.stableBytes;
		node->shownStable += presented.stableLength;
		if (!last && piece.size() < kPieceBytes)
			continue;
		std::string_view mirrored = node->text->Text();
		same = same && !last && pieceFrom <= mirrored.size()
			&& mirrored.substr(pieceFrom, piece.size()) == piece;
		// The first piece that differs replaces what follows (or, set anew, all of it).
		if (!same)
			tell(node->text->Replace(pieceFrom, piece, first && anew));
		first = false;
		piece.clear();
		pieceFrom = node->shownStable;
		if (last || (more != nullptr && !same)) {
			if (more != nullptr)
				*more = !last;
			return true;
		}
	}
}
