#include "Network.h"

#include <unistd.h>

int closesocket(int socket)
{
	return close(socket);
}
