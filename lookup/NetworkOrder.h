// A 16-bit value in network byte order (big-endian), on a processor of either order.
#pragma once

#include <Network.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ || __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__,
	"a processor of mixed byte order");

inline uint16 NetworkOrder(uint16 value)
{
	if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
		return __swap_int16(value);
	return value;
}
