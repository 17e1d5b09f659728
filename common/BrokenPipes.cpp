/*
 * Ignores SIGPIPE for the whole process; programs it execs inherit that.
 */
#include "BrokenPipes.h"

#include <csignal>

void ignoreBrokenPipes()
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}
