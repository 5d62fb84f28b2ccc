// The loop of a client of the session bus on a kit bus thread: process what arrives,
// wait while there is nothing, until told to stop.
#pragma once

#include <functional>

#include <systemd/sd-bus.h>

// Processes what arrives on `bus`, waiting while there is nothing, until done() (asked
// after every step) says so: true. False once stopFd becomes readable or the connection
// fails.
bool ProcessUntil(sd_bus* bus, int stopFd, const std::function<bool()>& done);
