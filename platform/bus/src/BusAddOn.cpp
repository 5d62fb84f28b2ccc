#include "BusAddOn.h"

#include <image.h>

#include <cstdio>
#include <mutex>

const BusAddOnCalls* BusAddOn::Calls()
{
	static std::once_flag once;
	static const BusAddOnCalls* calls = nullptr;
	std::call_once(once, [] {
		image_id image = load_add_on(ZEMBRIK_BUS_ADD_ON_FILE);
		void* entry = nullptr;
		if (image >= 0
			&& get_image_symbol(image, ZEMBRIK_BUS_ADD_ON_ENTRY, B_SYMBOL_TYPE_TEXT, &entry)
				== B_OK)
			calls = reinterpret_cast<const BusAddOnCalls* (*)()>(entry)();
		if (calls != nullptr)
			return;
		// The program runs on, unreachable from outside and unseen by screen readers.
		std::fprintf(stderr,
			"zembrik: no messages from outside and no accessibility without the bus add-on: "
			"%s\n",
			image < 0 ? add_on_load_error() : ZEMBRIK_BUS_ADD_ON_FILE " has no entry");
	});
	return calls;
}
