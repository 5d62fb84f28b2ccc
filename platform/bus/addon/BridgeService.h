// The bridge on the session bus (BusBridge.h names its names and methods).
#pragma once

#include "BusAddOnCalls.h"

void ServeBridge(int stopFd, const BusBridgeSetup& setup);
