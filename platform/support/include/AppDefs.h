// Message codes the kit itself defines.
#pragma once

#include "SupportDefs.h"

enum : uint32 {
	B_QUIT_REQUESTED = 0x5F515251,  // '_QRQ'
};
