// The GObject types through which ATK and its bridge see the tree's nodes: one type per
// set of interfaces (a window, a button, a text field, a text, a combo box, a menu, an
// item, a plain view). Each object points to its node while the node lives; after that
// it answers as defunct. GLib thread only.
#pragma once

#include <atk/atk.h>

#include "TextMirror.h"

struct Node;

// A new object for the node, with one reference for the caller.
AtkObject* NewAccessible(Node* node);
// The node is gone: the object answers as defunct from now on.
void ForgetAccessible(AtkObject* object);
AtkRole AtkRoleOf(const Node& node);
void EmitTextChange(AtkObject* object, const TextChange& change);
