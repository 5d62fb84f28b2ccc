/*
 * Holds the one definition of the timeouts tests may change.
 */
#include "LookupTestHooks.h"

WhoisTimeouts LookupTestHooks::timeouts;
