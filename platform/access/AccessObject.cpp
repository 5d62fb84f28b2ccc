/*
 * Answers ATK's questions about the tree of nodes and carries out the actions, selections and
 * edits asked of them. An object holds just a pointer to its Node; the functions read that node or
 * its mirrored text, ask Tree().Source() for a kit node's current state, and send changes back
 * through the source. NewAccessible() picks the object's type by kind and role, which fixes the
 * interfaces it offers. ForgetAccessible() cuts the link, after which an object still held by ATK
 * answers as defunct or empty. Offsets are characters towards ATK and bytes towards the kit.
 */
#include "AccessObject.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "AccessTree.h"

// ---- The base type: name, role, state and children, for every node.

struct ZkAccessible {
	// Must come first, as GObject requires: the object, its AtkObject and its interfaces then
	// share one address, which the cast in NodeOf() relies on.
	AtkObject parent;
	// Not owned. Null before NewAccessible() sets it and after ForgetAccessible(), so whoever
	// reads it must allow for null.
	Node* node;
};
struct ZkAccessibleClass {
	AtkObjectClass parentClass;
};

G_DEFINE_TYPE(ZkAccessible, zk_accessible, ATK_TYPE_OBJECT)

namespace {

Node* NodeOf(gpointer object)
{
	return reinterpret_cast<ZkAccessible*>(object)->node;
}

bool Describe(const Node* node, AccessNode* description)
{
	// False for a null node, for a node of another kind than Kit, and when the source cannot
	// describe the key.
	return node != nullptr && node->kind == NodeKind::Kit
		&& Tree().Source().Describe(node->key, description);
}

// The name is kept by the object, so ATK's caller never holds a freed string.
const gchar* KeepName(AtkObject* object, const char* key, const std::string& text)
{
	gchar* copy = g_strdup(text.c_str());
	// Storing under a key frees the text kept there before, so a pointer handed out lasts until
	// the next request of its kind on this object. Separate keys keep a request for the name from
	// freeing the description.
	g_object_set_data_full(G_OBJECT(object), key, copy, g_free);
	return copy;
}

const gchar* GetName(AtkObject* object)
{
	Node* node = NodeOf(object);
	if (node == nullptr)
		return "";
	switch (node->kind) {
		case NodeKind::Application:
			return KeepName(object, "zk-name", Tree().Source().ApplicationName());
		case NodeKind::Menu:
			return KeepName(object, "zk-name", node->menuName);
		case NodeKind::MenuItem:
			return KeepName(object, "zk-name", node->item.label);
		case NodeKind::Notice:
			return KeepName(object, "zk-name", node->notice);
		case NodeKind::Kit:
			break;
	}
	AccessNode description;
	return KeepName(object, "zk-name", Describe(node, &description) ? description.name : "");
}

const gchar* GetDescription(AtkObject* object)
{
	AccessNode description;
	Describe(NodeOf(object), &description);
	return KeepName(object, "zk-description", description.description);
}

gint CountChildren(AtkObject* object)
{
	Node* node = NodeOf(object);
	return node != nullptr ? gint(node->children.size()) : 0;
}

AtkObject* RefChild(AtkObject* object, gint index)
{
	Node* node = NodeOf(object);
	if (node == nullptr || index < 0 || size_t(index) >= node->children.size())
		return nullptr;
	// The caller gets a reference of its own and has to drop it.
	return ATK_OBJECT(g_object_ref(node->children[size_t(index)]->object));
}

gint IndexInParent(AtkObject* object)
{
	Node* node = NodeOf(object);
	return node != nullptr ? node->IndexInParent() : -1;
}

void AddKitStates(const Node& node, AtkStateSet* states)
{
	AccessNode description;
	// The kit may have dropped the view while its node is still in the tree; it is then told as
	// defunct and nothing else.
	if (!Describe(&node, &description)) {
		atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
		return;
	}
	for (AtkStateType state :
		{ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING})
		atk_state_set_add_state(states, state);
	auto add = [&](bool when, AtkStateType state) {
		if (when)
			atk_state_set_add_state(states, state);
	};
	add(description.focusable, ATK_STATE_FOCUSABLE);
	add(description.focused, ATK_STATE_FOCUSED);
	add(description.editable, ATK_STATE_EDITABLE);
	add(description.isDefault, ATK_STATE_DEFAULT);
	add(description.active, ATK_STATE_ACTIVE);
	add(description.resizable, ATK_STATE_RESIZABLE);
	add(description.role == AccessRole::Entry, ATK_STATE_SINGLE_LINE);
	add(description.role == AccessRole::Text, ATK_STATE_MULTI_LINE);
	add(description.role == AccessRole::Text || description.role == AccessRole::StatusBar,
		ATK_STATE_SELECTABLE_TEXT);
	add(description.role == AccessRole::Alert, ATK_STATE_MODAL);
	add(description.role == AccessRole::ComboBox, ATK_STATE_EXPANDABLE);
	// A combo box is always expandable, but expanded only while its menu node is open; without a
	// menu node it counts as closed.
	add(description.role == AccessRole::ComboBox && node.Menu() != nullptr && node.Menu()->open,
		ATK_STATE_EXPANDED);
}

AtkStateSet* RefStateSet(AtkObject* object)
{
	// A new set for each call, which the caller owns.
	AtkStateSet* states = atk_state_set_new();
	Node* node = NodeOf(object);
	if (node == nullptr) {
		atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
		return states;
	}
	switch (node->kind) {
		case NodeKind::Application:
			break;
		case NodeKind::Kit:
			AddKitStates(*node, states);
			break;
		case NodeKind::Notice:
			atk_state_set_add_state(states, ATK_STATE_VISIBLE);
			atk_state_set_add_state(states, ATK_STATE_SHOWING);
			break;
		case NodeKind::Menu:
			atk_state_set_add_state(states, ATK_STATE_ENABLED);
			atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
			if (node->open) {
				atk_state_set_add_state(states, ATK_STATE_VISIBLE);
				atk_state_set_add_state(states, ATK_STATE_SHOWING);
			}
			if (IsContextMenu(*node))
				atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
			if (node->focused)
				atk_state_set_add_state(states, ATK_STATE_FOCUSED);
			break;
		case NodeKind::MenuItem:
			// A separator gets no states at all, not even visible in an open menu.
			if (node->item.separator)
				break;
			// A disabled item is shown, but can be neither focused nor chosen.
			if (node->item.enabled) {
				for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE,
						 ATK_STATE_SELECTABLE, ATK_STATE_FOCUSABLE})
					atk_state_set_add_state(states, state);
			}
			if (node->radio)
				atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
			// The menu keeps a single chosen item, so at most one of its items is told as focused.
			if (node->parent->chosen == node)
				atk_state_set_add_state(states, ATK_STATE_FOCUSED);
			if (node->parent->open) {
				atk_state_set_add_state(states, ATK_STATE_VISIBLE);
				atk_state_set_add_state(states, ATK_STATE_SHOWING);
			}
			// A marked item is told both ways: selected, to agree with AtkSelection, and checked,
			// as readers expect of a radio item.
			if (node->item.marked) {
				atk_state_set_add_state(states, ATK_STATE_SELECTED);
				atk_state_set_add_state(states, ATK_STATE_CHECKED);
			}
			break;
	}
	return states;
}

AtkAttributeSet* GetAttributes(AtkObject*)
{
	// Allocated with GLib throughout, because the caller frees the list with its names and values.
	auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
	attribute->name = g_strdup("toolkit");
	attribute->value = g_strdup("Zembrik-kit");
	return g_slist_append(nullptr, attribute);
}

}  // namespace

static void zk_accessible_init(ZkAccessible* self)
{
	self->node = nullptr;
}

static void zk_accessible_class_init(ZkAccessibleClass* klass)
{
	AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
	atk->get_name = GetName;
	atk->get_description = GetDescription;
	atk->get_n_children = CountChildren;
	atk->ref_child = RefChild;
	atk->get_index_in_parent = IndexInParent;
	atk->ref_state_set = RefStateSet;
	atk->get_attributes = GetAttributes;
}

// ---- Component: where a node is, and giving it the focus.

namespace {

const Node* WindowOf(const Node* node)
{
	// Climbs to the ancestor directly below the application, which is the window; a window gives
	// itself.
	while (
		node != nullptr && node->parent != nullptr && node->parent->kind != NodeKind::Application)
		node = node->parent;
	return node;
}

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
	AtkCoordType coordinates)
{
	*x = *y = *width = *height = 0;
	Node* node = NodeOf(component);
	AccessNode description, origin;
	if (!Describe(node, &description))
		return;
	*x = description.x;
	*y = description.y;
	*width = description.width;
	*height = description.height;
	// Positions start as screen coordinates and are made relative by taking off an origin: a
	// button at x 130 in a window at x 100 is at 30. The application cannot be described, so
	// parent coordinates leave a window at its screen position.
	const Node* relativeTo = coordinates == ATK_XY_WINDOW ? WindowOf(node)
		: coordinates == ATK_XY_PARENT                    ? node->parent
														  : nullptr;
	if (relativeTo != nullptr && Describe(relativeTo, &origin)) {
		*x -= origin.x;
		*y -= origin.y;
	}
}

gboolean GrabFocus(AtkComponent* component)
{
	Node* node = NodeOf(component);
	return node != nullptr && node->kind == NodeKind::Kit && Tree().Source().Focus(node->key);
}

void ComponentInit(AtkComponentIface* iface)
{
	iface->get_extents = GetExtents;
	iface->grab_focus = GrabFocus;
}

// AtkWindow has signals but no methods, so there is nothing to fill in; implementing it is what
// lets window signals be emitted on a frame.
void WindowInit(AtkWindowIface*)
{
}

// ---- Action: buttons click, combo boxes open, items are chosen.

const char* ActionName(Node* node)
{
	// Null stands for no action, and the other action functions go by it: separators and forgotten
	// nodes have none.
	if (node == nullptr || (node->kind == NodeKind::MenuItem && node->item.separator))
		return nullptr;
	return node->kind == NodeKind::Kit && node->role == AccessRole::ComboBox ? "press" : "click";
}

gint CountActions(AtkAction* action)
{
	return ActionName(NodeOf(action)) != nullptr ? 1 : 0;
}

const gchar* GetActionName(AtkAction* action, gint index)
{
	return index == 0 ? ActionName(NodeOf(action)) : nullptr;
}

const gchar* GetActionDescription(AtkAction* action, gint index)
{
	const char* name = GetActionName(action, index);
	if (name == nullptr)
		return nullptr;
	return std::strcmp(name, "press") == 0 ? "Opens the menu" : "Activates it";
}

// ATK's form, "mnemonic;path;accelerator": an item's shortcut ("Ctrl+C") as the
// accelerator "<Control>c".
const gchar* GetKeyBinding(AtkAction* action, gint index)
{
	Node* node = NodeOf(action);
	if (index != 0 || node == nullptr || node->kind != NodeKind::MenuItem
		|| node->item.shortcut.empty())
		return "";
	std::string accelerator;
	std::string rest = node->item.shortcut;
	// Each modifier is tried once, in this order, and only at the front of what is left:
	// Ctrl+Shift+S loses Ctrl+ and then Shift+, which leaves S to be put in lower case.
	for (const auto& [shown, atk] : {std::pair<const char*, const char*>{"Ctrl+", "<Control>"},
			 {"Shift+", "<Shift>"}, {"Alt+", "<Alt>"}}) {
		if (rest.rfind(shown, 0) == 0) {
			accelerator += atk;
			rest.erase(0, std::strlen(shown));
		}
	}
	for (char& c : rest)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return KeepName(ATK_OBJECT(action), "zk-keybinding", ";;" + accelerator + rest);
}

gboolean DoAction(AtkAction* action, gint index)
{
	Node* node = NodeOf(action);
	if (index != 0 || ActionName(node) == nullptr)
		return FALSE;
	// An item is chosen through its field, by the field's key and the item's index. An item
	// without a field, or a disabled one, is refused.
	if (node->kind == NodeKind::MenuItem) {
		Node* field = node->Field();
		return field != nullptr && node->item.enabled
			&& Tree().Source().Choose(field->key, node->itemIndex);
	}
	return node->kind == NodeKind::Kit && Tree().Source().Press(node->key);
}

void ActionInit(AtkActionIface* iface)
{
	iface->get_n_actions = CountActions;
	iface->get_name = GetActionName;
	iface->get_localized_name = GetActionName;
	iface->get_description = GetActionDescription;
	iface->get_keybinding = GetKeyBinding;
	iface->do_action = DoAction;
}

// ---- Text: the mirrored text, in characters.

const ReadableText* ReadableOf(AtkText* text)
{
	return Tree().Readable(NodeOf(text));
}

// Characters [start, end) clamped to the text; an end below 0 is the text's end.
gchar* Slice(const ReadableText& readable, gint start, gint end)
{
	size_t count = readable.CharCount();
	size_t from = std::min(size_t(std::max(start, 0)), count);
	size_t to = end < 0 ? count : std::min(size_t(end), count);
	// An end before the start gives an empty text: on ten characters, 8 and 4 become [8, 8). The
	// copy below is the caller's to free.
	std::string chars = readable.Chars(from, std::max(from, to));
	return g_strndup(chars.data(), chars.size());
}

gchar* GetText(AtkText* text, gint start, gint end)
{
	const ReadableText* readable = ReadableOf(text);
	return readable != nullptr ? Slice(*readable, start, end) : g_strdup("");
}

gint CountCharacters(AtkText* text)
{
	const ReadableText* readable = ReadableOf(text);
	return readable != nullptr ? gint(readable->CharCount()) : 0;
}

gunichar CharacterAt(AtkText* text, gint offset)
{
	const ReadableText* readable = ReadableOf(text);
	// Zero for an offset outside the text, and the end itself is outside.
	if (readable == nullptr || offset < 0 || size_t(offset) >= readable->CharCount())
		return 0;
	return g_utf8_get_char(readable->Chars(size_t(offset), size_t(offset) + 1).c_str());
}

bool IsSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n';
}

bool IsLineEnd(char c)
{
	return c == '\n';
}

bool IsNotSpace(char c)
{
	return !IsSpace(c);
}

bool IsLead(char c)
{
	// In UTF-8 the bytes after a character's first have the form 10xxxxxx, so counting the others
	// counts characters: é is C3 A9, and only C3 is a lead.
	return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// Pieces are found by reading outwards from the offset, a window of characters at a time,
// each twice the last: a line or a word takes one or two reads however long the text.
constexpr size_t kWindowChars = 256;

// The offset after the last character before `at` that `stop` matches, or 0. Line ends
// and spaces are ASCII, so the characters are searched as bytes.
size_t BackTo(const ReadableText& text, size_t at, bool (*stop)(char))
{
	for (size_t window = kWindowChars; at > 0; window *= 2) {
		size_t from = at > window ? at - window : 0;
		std::string chars = text.Chars(from, at);
		// The offset just after the character looked at. In "ab", a line end and "cd", searched
		// from 5, d takes it to 4 and c to 3; the line end then returns 3, where "cd" starts.
		size_t index = at;
		for (size_t i = chars.size(); i-- > 0;) {
			if (!IsLead(chars[i]))
				continue;
			if (stop(chars[i]))
				return index;
			index--;
		}
		at = from;
	}
	return 0;
}

// The offset of the first character from `at` on that `stop` matches, or the end.
size_t ForwardTo(const ReadableText& text, size_t at, bool (*stop)(char))
{
	size_t count = text.CharCount();
	for (size_t window = kWindowChars; at < count; window *= 2) {
		size_t to = std::min(count, at + window);
		std::string chars = text.Chars(at, to);
		// The offset of the character looked at, so a match gives that character itself, where
		// BackTo() gives the one after it.
		size_t index = at;
		for (char c : chars) {
			if (!IsLead(c))
				continue;
			if (stop(c))
				return index;
			index++;
		}
		if (chars.empty())
			break;
		at = to;
	}
	return count;
}

// Characters [start, end) of the piece of `granularity` around character `at`.
void PieceAround(const ReadableText& text, size_t at, AtkTextGranularity granularity, size_t* start,
	size_t* end)
{
	// A word takes the spaces after it, and a line its line end. In "one two three", offset 5
	// gives the word [4, 8), "two" with its space: back to 4, on to the space at 7, then to the
	// next character that is no space, at 8.
	size_t count = text.CharCount();
	// An offset past the end is taken as the end, where a caret after the last character stands.
	at = std::min(at, count);
	if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
		*start = at;
		*end = std::min(at + 1, count);
	} else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
		*start = BackTo(text, at, IsSpace);
		*end = ForwardTo(text, ForwardTo(text, at, IsSpace), IsNotSpace);
	} else {  // lines; sentences and paragraphs are taken as lines
		*start = BackTo(text, at, IsLineEnd);
		*end = std::min(ForwardTo(text, at, IsLineEnd) + 1, count);
	}
}

gchar* StringAt(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end)
{
	*start = *end = 0;
	const ReadableText* readable = ReadableOf(text);
	if (readable == nullptr)
		return g_strdup("");
	size_t from = 0, to = 0;
	PieceAround(*readable, size_t(std::max(offset, 0)), granularity, &from, &to);
	*start = gint(from);
	*end = gint(to);
	std::string chars = readable->Chars(from, to);
	return g_strndup(chars.data(), chars.size());
}

gchar* TextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end)
{
	// Older boundary kinds are mapped to the pieces PieceAround() knows: word starts and word ends
	// give the same word, and whatever is neither character nor word gives a line.
	AtkTextGranularity granularity = boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR
		: boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END
		? ATK_TEXT_GRANULARITY_WORD
		: ATK_TEXT_GRANULARITY_LINE;
	return StringAt(text, offset, granularity, start, end);
}

// Entries and text views tell where their caret is; other texts have it at the start.
void ReadCaret(Node* node)
{
	// Refreshes the caret and selection kept in the node, where the callers below then read them.
	// If an entry cannot be read, the values from last time stay.
	if (node->role == AccessRole::Text) {
		Tree().ReadTextCaret(node, &node->caret, &node->selectionStart, &node->selectionEnd);
		return;
	}
	AccessCaret caret;
	std::string shown;
	if (node->role != AccessRole::Entry || !Tree().Source().ReadEntry(node->key, &shown, &caret))
		return;
	// The source counts bytes and ATK characters: in "é1" a caret after the é is at byte 2 but
	// character 1.
	node->caret = gint(node->text->CharOfByte(size_t(caret.caret)));
	node->selectionStart = gint(node->text->CharOfByte(size_t(caret.selectionStart)));
	node->selectionEnd = gint(node->text->CharOfByte(size_t(caret.selectionEnd)));
}

gint CaretOffset(AtkText* text)
{
	Node* node = NodeOf(text);
	if (ReadableOf(text) == nullptr)
		return 0;
	ReadCaret(node);
	return node->caret;
}

gint CountSelections(AtkText* text)
{
	Node* node = NodeOf(text);
	if (ReadableOf(text) == nullptr)
		return 0;
	ReadCaret(node);
	// There is one selection at most; equal ends mean there is just a caret.
	return node->selectionStart != node->selectionEnd ? 1 : 0;
}

gchar* GetSelection(AtkText* text, gint index, gint* start, gint* end)
{
	*start = *end = 0;
	Node* node = NodeOf(text);
	const ReadableText* readable = ReadableOf(text);
	// CountSelections() also refreshes selectionStart and selectionEnd, so it has to run before
	// they are read below. Null tells the caller there is no such selection.
	if (index != 0 || readable == nullptr || CountSelections(text) == 0)
		return nullptr;
	*start = node->selectionStart;
	*end = node->selectionEnd;
	return Slice(*readable, *start, *end);
}

gboolean SelectChars(AtkText* text, gint start, gint end)
{
	Node* node = NodeOf(text);
	const ReadableText* readable = ReadableOf(text);
	if (readable == nullptr || node->kind != NodeKind::Kit)
		return FALSE;
	size_t count = readable->CharCount();
	size_t from = std::min(size_t(std::max(start, 0)), count);
	size_t to = end < 0 ? count : std::min(size_t(end), count);
	// A document's characters are turned into the view's bytes by the tree, those of other texts
	// by their own mirrored text.
	if (node->document)
		return Tree().Source().Select(node->key, int(Tree().ViewByteOfChar(node, from)),
			int(Tree().ViewByteOfChar(node, to)));
	return Tree().Source().Select(node->key, int(node->text->ByteOfChar(from)),
		int(node->text->ByteOfChar(to)));
}

gboolean SetSelection(AtkText* text, gint index, gint start, gint end)
{
	return index == 0 && SelectChars(text, start, end);
}

gboolean AddSelection(AtkText* text, gint start, gint end)
{
	// As no more than one selection is ever told, adding one goes the same way as setting it.
	return SelectChars(text, start, end);
}

gboolean RemoveSelection(AtkText* text, gint index)
{
	// Unselecting is selecting nothing at the caret: with the caret at 6, the characters [6, 6).
	return index == 0 && SelectChars(text, CaretOffset(text), CaretOffset(text));
}

gboolean SetCaret(AtkText* text, gint offset)
{
	return SelectChars(text, offset, offset);
}

// The text has no attributes: the whole of it is one run, so that a screen reader that
// splits a line by its runs (by language, say) reads it whole.
AtkAttributeSet* RunAttributes(AtkText* text, gint, gint* start, gint* end)
{
	*start = 0;
	*end = CountCharacters(text);
	return nullptr;
}

void TextInit(AtkTextIface* iface)
{
	iface->get_run_attributes = RunAttributes;
	iface->get_text = GetText;
	iface->get_character_count = CountCharacters;
	iface->get_character_at_offset = CharacterAt;
	iface->get_string_at_offset = StringAt;
	iface->get_text_at_offset = TextAtOffset;
	iface->get_caret_offset = CaretOffset;
	iface->set_caret_offset = SetCaret;
	iface->get_n_selections = CountSelections;
	iface->get_selection = GetSelection;
	iface->set_selection = SetSelection;
	iface->add_selection = AddSelection;
	iface->remove_selection = RemoveSelection;
}

// ---- Editable text: a text field's text, replaced as typing would.

bool Edit(AtkEditableText* editable, gint start, gint end, const std::string& replacement)
{
	Node* node = NodeOf(editable);
	// Labels, status bars and text views have text as well, but only an entry's may be changed.
	if (node == nullptr || !node->text || node->role != AccessRole::Entry)
		return false;
	size_t count = node->text->CharCount();
	size_t from = std::min(size_t(std::max(start, 0)), count);
	// An end before the start is raised to it, so the range is empty and the replacement is
	// inserted there: 5 and 2 give [5, 5). An end below 0 reaches to the end of the text.
	size_t to = end < 0 ? count : std::min(std::max(size_t(end), from), count);
	if (!Tree().Source().EditEntry(node->key, int(node->text->ByteOfChar(from)),
			int(node->text->ByteOfChar(to)), replacement))
		return false;
	// The field tells of its own changes only while it has the focus.
	std::string text;
	AccessCaret caret;
	// Read back from the field, so the mirror takes what the field holds now, even if that is not
	// simply the old text with the replacement put in.
	if (Tree().Source().ReadEntry(node->key, &text, &caret))
		Tree().EntryChanged(node->key, text, caret.caret);
	return true;
}

void SetContents(AtkEditableText* editable, const gchar* text)
{
	// From 0 to -1 is the whole text; a null text empties the field.
	Edit(editable, 0, -1, text != nullptr ? text : "");
}

void InsertText(AtkEditableText* editable, const gchar* text, gint length, gint* position)
{
	if (text == nullptr || position == nullptr)
		return;
	// The length counts bytes; below 0, the text runs up to its terminating zero.
	std::string inserted = length < 0 ? std::string(text) : std::string(text, size_t(length));
	// The position moves on by characters, and only if the edit went through: "né", three bytes
	// long, put in at 3 moves it to 5.
	if (Edit(editable, *position, *position, inserted))
		*position += gint(g_utf8_strlen(inserted.c_str(), -1));
}

void DeleteText(AtkEditableText* editable, gint start, gint end)
{
	Edit(editable, start, end, "");
}

void EditableInit(AtkEditableTextIface* iface)
{
	iface->set_text_contents = SetContents;
	iface->insert_text = InsertText;
	iface->delete_text = DeleteText;
}

// ---- Selection: a combo box's and its menu's items, the marked one selected.

Node* MenuOf(AtkSelection* selection)
{
	Node* node = NodeOf(selection);
	if (node == nullptr)
		return nullptr;
	// A combo box answers for its menu, so both give the same items under the same indexes.
	return node->kind == NodeKind::Menu ? node : node->Menu();
}

Node* ItemAt(AtkSelection* selection, gint index)
{
	Node* menu = MenuOf(selection);
	if (menu == nullptr || index < 0 || size_t(index) >= menu->children.size())
		return nullptr;
	return menu->children[size_t(index)].get();
}

gboolean SelectItem(AtkSelection* selection, gint index)
{
	Node* item = ItemAt(selection, index);
	Node* field = item != nullptr ? item->Field() : nullptr;
	// Separators take up indexes like other items, but neither they nor disabled items can be
	// chosen.
	return field != nullptr && !item->item.separator && item->item.enabled
		&& Tree().Source().Choose(field->key, item->itemIndex);
}

gboolean IsItemSelected(AtkSelection* selection, gint index)
{
	Node* item = ItemAt(selection, index);
	return item != nullptr && item->item.marked;
}

gint CountSelected(AtkSelection* selection)
{
	Node* menu = MenuOf(selection);
	if (menu == nullptr)
		return 0;
	return gint(std::count_if(menu->children.begin(), menu->children.end(),
		[](const std::unique_ptr<Node>& item) { return item->item.marked; }));
}

AtkObject* RefSelected(AtkSelection* selection, gint index)
{
	Node* menu = MenuOf(selection);
	if (menu == nullptr)
		return nullptr;
	for (const std::unique_ptr<Node>& item : menu->children) {
		// The index counts marked items only and goes down at each one passed: with children 2 and
		// 5 marked, index 1 gives child 5.
		if (item->item.marked && index-- == 0)
			return ATK_OBJECT(g_object_ref(item->object));
	}
	return nullptr;
}

gboolean RefuseSelection(AtkSelection*)
{
	// Clearing and selecting everything are refused; the selection changes only by choosing an
	// item.
	return FALSE;
}

gboolean RefuseRemoval(AtkSelection*, gint)
{
	return FALSE;
}

void SelectionInit(AtkSelectionIface* iface)
{
	iface->add_selection = SelectItem;
	iface->is_child_selected = IsItemSelected;
	iface->get_selection_count = CountSelected;
	iface->ref_selection = RefSelected;
	iface->clear_selection = RefuseSelection;
	iface->select_all_selection = RefuseSelection;
	iface->remove_selection = RefuseRemoval;
}

}  // namespace

// ---- One type per set of interfaces.

// Each subtype adds interfaces to the base type, nothing else.
#define ZK_STRUCTS(Name)                                                                           \
	struct Name {                                                                                  \
		ZkAccessible parent;                                                                       \
	};                                                                                             \
	struct Name##Class {                                                                           \
		ZkAccessibleClass parentClass;                                                             \
	};

// Serves panels, scroll panes and notices, with no interface beyond AtkComponent. The init
// functions are empty, here and in the types below, because names, states and children are
// inherited from the base class.
ZK_STRUCTS(ZkPlain)
G_DEFINE_TYPE_WITH_CODE(ZkPlain, zk_plain, zk_accessible_get_type(),
	G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit))
static void zk_plain_init(ZkPlain*)
{
}
static void zk_plain_class_init(ZkPlainClass*)
{
}

ZK_STRUCTS(ZkFrame)
G_DEFINE_TYPE_WITH_CODE(ZkFrame, zk_frame, zk_accessible_get_type(),
	G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit)
		G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, WindowInit))
static void zk_frame_init(ZkFrame*)
{
}
static void zk_frame_class_init(ZkFrameClass*)
{
}

ZK_STRUCTS(ZkButton)
G_DEFINE_TYPE_WITH_CODE(ZkButton, zk_button, zk_accessible_get_type(),
	G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit)
		G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))
static void zk_button_init(ZkButton*)
{
}
static void zk_button_class_init(ZkButtonClass*)
{
}

// For text views, status bars and labels: they can be read and selected in, but without
// AtkEditableText nothing can be changed through ATK.
ZK_STRUCTS(ZkText)
G_DEFINE_TYPE_WITH_CODE(ZkText, zk_text, zk_accessible_get_type(),
	G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit)
		G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, TextInit))
static void zk_text_init(ZkText*)
{
}
static void zk_text_class_init(ZkTextClass*)
{
}

ZK_STRUCTS(ZkEntry)
G_DEFINE_TYPE_WITH_CODE(ZkEntry, zk_entry, zk_accessible_get_type(),
	G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit) G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT,
		TextInit) G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, EditableInit))
static void zk_entry_init(ZkEntry*)
{
}
static void zk_entry_class_init(ZkEntryClass*)
{
}

// A combo box has no text interface; which item it has marked is read through AtkSelection.
ZK_STRUCTS(ZkCombo)
G_DEFINE_TYPE_WITH_CODE(ZkCombo, zk_combo, zk_accessible_get_type(),
	G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit) G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION,
		ActionInit) G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, SelectionInit))
static void zk_combo_init(ZkCombo*)
{
}
static void zk_combo_class_init(ZkComboClass*)
{
}

// Without AtkComponent, since a menu has no position to give: Describe() answers for kit nodes
// only.
ZK_STRUCTS(ZkMenu)
G_DEFINE_TYPE_WITH_CODE(ZkMenu, zk_menu, zk_accessible_get_type(),
	G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, SelectionInit))
static void zk_menu_init(ZkMenu*)
{
}
static void zk_menu_class_init(ZkMenuClass*)
{
}

ZK_STRUCTS(ZkItem)
G_DEFINE_TYPE_WITH_CODE(ZkItem, zk_item, zk_accessible_get_type(),
	G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))
static void zk_item_init(ZkItem*)
{
}
static void zk_item_class_init(ZkItemClass*)
{
}

namespace {

GType TypeFor(const Node& node)
{
	// An object keeps the type it is made with, so the node's kind and role must be set before
	// NewAccessible(). The kind decides first; the role counts for kit nodes only.
	switch (node.kind) {
		case NodeKind::Application:
			return zk_accessible_get_type();
		case NodeKind::Notice:
			return zk_plain_get_type();
		case NodeKind::Menu:
			return zk_menu_get_type();
		case NodeKind::MenuItem:
			return zk_item_get_type();
		case NodeKind::Kit:
			break;
	}
	switch (node.role) {
		case AccessRole::Frame:
		case AccessRole::Alert:
			return zk_frame_get_type();
		case AccessRole::PushButton:
			return zk_button_get_type();
		case AccessRole::Entry:
			return zk_entry_get_type();
		case AccessRole::Text:
		case AccessRole::StatusBar:
		case AccessRole::Label:
			return zk_text_get_type();
		case AccessRole::ComboBox:
			return zk_combo_get_type();
		case AccessRole::ScrollPane:
		case AccessRole::Panel:
			break;
	}
	return zk_plain_get_type();
}

}  // namespace

AtkRole AtkRoleOf(const Node& node)
{
	// Goes by kind and role just as TypeFor() does, so a new kind or role needs a case in both;
	// without one it ends as an unknown role here and as ZkPlain there.
	switch (node.kind) {
		case NodeKind::Application:
			return ATK_ROLE_APPLICATION;
		case NodeKind::Notice:
			return ATK_ROLE_NOTIFICATION;
		case NodeKind::Menu:
			return ATK_ROLE_MENU;
		case NodeKind::MenuItem:
			return node.item.separator ? ATK_ROLE_SEPARATOR
				: node.radio           ? ATK_ROLE_RADIO_MENU_ITEM
									   : ATK_ROLE_MENU_ITEM;
		case NodeKind::Kit:
			break;
	}
	switch (node.role) {
		case AccessRole::Frame:
			return ATK_ROLE_FRAME;
		case AccessRole::Alert:
			return ATK_ROLE_ALERT;
		case AccessRole::Label:
			return ATK_ROLE_LABEL;
		case AccessRole::Entry:
			return ATK_ROLE_ENTRY;
		case AccessRole::PushButton:
			return ATK_ROLE_PUSH_BUTTON;
		case AccessRole::ComboBox:
			return ATK_ROLE_COMBO_BOX;
		case AccessRole::Text:
			return ATK_ROLE_TEXT;
		case AccessRole::StatusBar:
			return ATK_ROLE_STATUSBAR;
		case AccessRole::ScrollPane:
			return ATK_ROLE_SCROLL_PANE;
		case AccessRole::Panel:
			return ATK_ROLE_PANEL;
	}
	return ATK_ROLE_UNKNOWN;
}

AtkObject* NewAccessible(Node* node)
{
	// The one reference made here passes to the caller.
	auto* object = static_cast<ZkAccessible*>(g_object_new(TypeFor(*node), nullptr));
	// Set before anything can ask about the object, which without a node would answer as defunct.
	object->node = node;
	AtkObject* atk = ATK_OBJECT(object);
	atk_object_set_role(atk, AtkRoleOf(*node));
	return atk;
}

void ForgetAccessible(AtkObject* object)
{
	// Cleared before the signal goes out, because a listener that asks for the states at once must
	// already be told defunct. No reference is dropped here.
	reinterpret_cast<ZkAccessible*>(object)->node = nullptr;
	atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}

void EmitTextChange(AtkObject* object, const TextChange& change)
{
	// The removal is told first, then the insertion, both at the same offset: for "cat" becoming
	// "cut", "a" is removed at 1 and "u" inserted at 1. The numbers are cast because a variadic
	// call passes them as they are and the signal reads gint. The object's type must implement
	// AtkText, which brings these signals.
	if (change.removedChars > 0)
		g_signal_emit_by_name(object, "text-remove", gint(change.offset), gint(change.removedChars),
			change.removed.c_str());
	if (change.insertedChars > 0)
		g_signal_emit_by_name(object, "text-insert", gint(change.offset),
			gint(change.insertedChars), change.inserted.c_str());
}
