// Zembrik: a WHOIS client. Start reading here, then app/ZembrikApp.cpp and
// windows/ZembrikWindow.cpp.
#include "ZembrikApp.h"

int main()
{
	CZembrikApp app;
	app.Run();
	return 0;
}
