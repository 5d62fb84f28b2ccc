/*
 * Inherits everything from BNode, including that it cannot be copied.
 */
#pragma once

#include "Node.h"

class BFile : public BNode {};
